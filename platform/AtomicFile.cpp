#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Reads what is left of an open file, but keeps no more than `most` bytes in
// all (when `most` is not negative) and stops there; 0 or the errno of the
// failure. Each read asks for a whole buffer: some of the system's files
// refuse reads of odd sizes.
int readRest(int fd, QByteArray &out, qint64 most = -1)
{
    char buffer[65536];
    while (most < 0 || out.size() < most) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        out.append(buffer, most < 0 ? got : qsizetype(std::min<qint64>(got, most - out.size())));
    }
    return 0;
}

// Rewrites an existing file through its own inode: the room for the new
// content is reserved first, so that a full disk fails before any byte
// changes. When writing fails half-way all the same (an I/O error), the former
// bytes are put back; `incomplete` tells when even that failed. Returns 0 or
// the errno of the failure.
int rewriteInPlace(const QByteArray &path, const QByteArray &content, bool ownerOnly, bool &incomplete)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    auto fail = [fd](int error) {
        ::close(fd);
        return error;
    };
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return fail(errno);
    QByteArray former;
    if (const int error = readRest(fd, former); error != 0)
        return fail(error);
    if (content.size() > former.size() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(content.size())) != 0
        && errno != EOPNOTSUPP)
        return fail(errno);
    // Only its owner (or root) may narrow a file's permissions; a file that
    // must end owner-only is left alone when that cannot be done.
    const mode_t formerMode = status.st_mode & 07777;
    if (ownerOnly && formerMode != 0600 && ::fchmod(fd, 0600) != 0)
        return fail(errno);

    auto put = [fd](const QByteArray &bytes) {
        if (::lseek(fd, 0, SEEK_SET) != 0 || !writeAll(fd, bytes.constData(), bytes.size())
            || ::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0)
            return errno ? errno : EIO;
        return 0;
    };
    errno = 0;
    const int error = put(content);
    if (error != 0) {
        errno = 0;
        incomplete = put(former) != 0;
        if (ownerOnly)
            (void)::fchmod(fd, formerMode);
    }
    ::close(fd);
    return error;
}

} // namespace

int ReadFileBytes(const QString &path, QByteArray &out, qint64 limit)
{
    return ReadFileBytes(QFile::encodeName(path), out, limit);
}

int ReadFileBytes(const QByteArray &nativePath, QByteArray &out, qint64 limit)
{
    // Without blocking, so that a named pipe cannot hold the caller at open.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat status = {};
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL; // a pipe, a socket or a device: no end to wait for
    else if (limit >= 0 && status.st_size > limit)
        error = EFBIG;
    if (error == 0) {
        if (status.st_size > 0)
            out.reserve(qsizetype(status.st_size));
        // The size is only what the file said at open: it may have grown
        // since, and the system's own files (in /proc) say 0 however much
        // they hold. One byte past the limit tells that it is too large.
        error = readRest(fd, out, limit >= 0 ? limit + 1 : -1);
        if (error == 0 && limit >= 0 && out.size() > limit) {
            error = EFBIG;
            out.clear();
            out.squeeze();
        }
    }
    ::close(fd);
    return error;
}

unsigned DefaultNewFileMode()
{
    static const unsigned mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return unsigned(0666 & ~mask);
    }();
    return mode;
}

int WriteFileAtomically(const QString &path, const QByteArray &content, unsigned newFileMode, unsigned flags,
                        bool *incomplete)
{
    bool damaged = false;
    if (incomplete)
        *incomplete = false;
    const bool ownerOnly = flags & WriteOwnerOnly;
    const QFileInfo info(path);
    // A link is followed, so that the file it names is replaced and the link stays.
    QString target = info.absoluteFilePath();
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
    const QByteArray targetPath = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());

    struct stat existing = {};
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    // A file its owner made read-only is not replaced behind its back.
    if (exists && ::faccessat(AT_FDCWD, targetPath.constData(), W_OK, AT_EACCESS) != 0)
        return errno;

    // A short name of its own, so that a file name near the length limit
    // still leaves room for it.
    QByteArray tempPath = folder + "/.lexorvia-XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        const int error = errno;
        // A writable file in a folder that takes no new files can only be
        // rewritten where it stands.
        if ((flags & WriteInPlaceWhenNeeded) && exists && (error == EACCES || error == EPERM)) {
            const int inPlace = rewriteInPlace(targetPath, content, ownerOnly, damaged);
            if (incomplete)
                *incomplete = damaged;
            return inPlace;
        }
        return error;
    }

    bool ok = true;
    if (ownerOnly) {
        ok = ::fchmod(fd, 0600) == 0;
        if (ok && exists && ::geteuid() == 0)
            (void)!::fchown(fd, existing.st_uid, existing.st_gid);
    } else if (exists) {
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
        if (ok && ::geteuid() == 0) // keep the owner when root writes someone's file
            (void)!::fchown(fd, existing.st_uid, existing.st_gid);
    } else {
        ok = ::fchmod(fd, newFileMode & 07777) == 0;
    }
    ok = ok && writeAll(fd, content.constData(), content.size());
    ok = ok && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tempPath.constData(), targetPath.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempPath.constData());
        return error ? error : EIO;
    }
    return 0;
}
