#include "platform/Modules.h"

#include "platform/AppError.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

namespace Modules {
namespace {

AppError cannotLoad(const QString &path, QString reason)
{
    // The system's loader names the file first; it is named once.
    const QString prefix = path + QLatin1String(": ");
    if (reason.startsWith(prefix))
        reason.remove(0, prefix.size());
    return AppError(QStringLiteral("Cannot load %1: %2").arg(path, reason));
}

} // namespace

QString besideProgram(const char *fileName)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(fileName);
}

void *function(const QString &path, const char *symbol)
{
    const QByteArray file = QFile::encodeName(path);
    // A module loaded before is found again (and counted once more: it is
    // never unloaded anyway).
    void *handle = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw cannotLoad(path, QString::fromLocal8Bit(::dlerror()));
    void *address = ::dlsym(handle, symbol);
    if (!address) {
        ::dlclose(handle);
        throw cannotLoad(path, QStringLiteral("it has no function %1").arg(QLatin1String(symbol)));
    }
    return address;
}

} // namespace Modules
