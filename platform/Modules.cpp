#include "platform/Modules.h"

#include "platform/AppError.h"
#include "platform/PlatformTexts.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

// The ELF header of the program itself, which the linker places at the start
// of its first loadable segment.
extern "C" const ElfW(Ehdr) __ehdr_start; // NOLINT(bugprone-reserved-identifier): the linker's name

namespace Modules {
namespace {

AppError cannotLoad(const QString &path, QString reason)
{
    // The system's loader names the file first; it is named once.
    const QString prefix = path + QLatin1String(": ");
    if (reason.startsWith(prefix))
        reason.remove(0, prefix.size());
    return AppError(Text(PlatformText::CannotLoad).arg(path, reason));
}

// Reads `size` bytes at `offset`; false when the file holds fewer.
bool readAt(int fd, void *data, size_t size, off_t offset)
{
    auto *bytes = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

// Whether an ELF header is that of a shared object the system's loader takes
// for this program: a shared object of the program's own class, byte order
// and architecture (read from the program's header, which the linker maps
// with it), of the current version, with program headers of the size the
// loader reads.
bool nativeSharedObject(const ElfW(Ehdr) & header)
{
    const ElfW(Ehdr) &own = __ehdr_start;
    return header.e_ident[EI_CLASS] == own.e_ident[EI_CLASS] && header.e_ident[EI_DATA] == own.e_ident[EI_DATA]
           && header.e_ident[EI_VERSION] == EV_CURRENT && header.e_version == EV_CURRENT && header.e_type == ET_DYN
           && header.e_machine == own.e_machine && header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum > 0;
}

// Why the module file cannot be opened safely, or nothing. The system's loader
// maps a shared object's loadable segments from the file as its program
// headers describe them and reads a FIFO or a device as it comes: a segment
// that reaches past the end of a truncated file ends the program with SIGBUS
// the first time its code or data is touched, and a FIFO blocks until some
// other program writes to it. So the file must be a regular one whose
// segments lie within it. A file that starts as an ELF file does but whose
// header is no shared object's for this system is no valid module (the
// loader reports some of those as files that do not exist). Whatever is no
// ELF file at all (a missing file, a text file) is left to the loader, which
// says why in its own words.
std::optional<QString> unsafeToOpen(const QByteArray &file)
{
    struct stat info = {};
    if (::stat(file.constData(), &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode))
        return Text(PlatformText::NotRegularFile);

    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Text(PlatformText::NotRegularFile);
    const auto size = quint64(info.st_size);

    ElfW(Ehdr) header = {};
    char magic[SELFMAG] = {};
    if (!readAt(fd, magic, sizeof magic, 0) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    if (!readAt(fd, &header, sizeof header, 0) || !nativeSharedObject(header))
        return Text(PlatformText::NotModule);
    const quint64 tableEnd = quint64(header.e_phoff) + quint64(header.e_phnum) * sizeof(ElfW(Phdr));
    const QString truncated = Text(PlatformText::ModuleTruncated);
    if (tableEnd > size)
        return truncated;
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!segments.empty() && !readAt(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), off_t(header.e_phoff)))
        return truncated;
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type != PT_LOAD)
            continue;
        const quint64 end = quint64(segment.p_offset) + quint64(segment.p_filesz);
        if (end < quint64(segment.p_offset) || end > size)
            return truncated;
    }
    return std::nullopt;
}

} // namespace

QString besideProgram(const char *fileName)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(fileName);
}

void *function(const QString &path, const char *symbol)
{
    const QByteArray file = QFile::encodeName(path);
    if (const std::optional<QString> reason = unsafeToOpen(file))
        throw cannotLoad(path, *reason);
    // A module loaded before is found again (and counted once more: it is
    // never unloaded anyway). Every symbol a module needs is resolved as it
    // loads: one that nothing defines refuses the module here, where a lazy
    // binding would end the program at the module's first call of it.
    void *handle = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw cannotLoad(path, QString::fromLocal8Bit(::dlerror()));
    void *address = ::dlsym(handle, symbol);
    if (!address) {
        ::dlclose(handle);
        throw cannotLoad(path, Text(PlatformText::NoFunction).arg(QLatin1String(symbol)));
    }
    return address;
}

} // namespace Modules
