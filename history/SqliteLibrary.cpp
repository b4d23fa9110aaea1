/*
 * Loads the system SQLite library at run time with dlopen and fills one process-wide table of its
 * functions. load() holds a lock while it works; the first call that succeeds fills the table, and
 * later calls then return at once. A file name set through setFileName is tried first on every
 * call, and if it fails to load or lacks a function, that error is returned. Sqlite() returns the
 * table without taking the lock.
 */
#include "history/SqliteLibrary.h"

#include "platform/Seam.h"

#include <QFile>

#include <dlfcn.h>
#include <mutex>

const char *const SqliteLibrary::FileName = "libsqlite3.so.0";
const char *const SqliteLibrary::Package = "libsqlite3-0";

namespace {

std::mutex &sqliteLock()
{
    static std::mutex lock;
    return lock;
}

Seam<QString> &sqliteFileNameSeam()
{
    static Seam<QString> seam;
    return seam;
}

// Written once under sqliteLock(), before `sqliteReady` is set.
SqliteLibrary sqliteTable;
bool sqliteReady = false;

QString sqliteLoaderError()
{
    const char *reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QString();
}

// Names the library by its own name whatever file was tried.
QString sqliteCannotLoad(const QString &reason)
{
    return QStringLiteral("%1 cannot be loaded (%2); it comes with the package %3.")
        .arg(QString::fromLatin1(SqliteLibrary::FileName), reason, QString::fromLatin1(SqliteLibrary::Package));
}

// Fills `table` from the library at `file`; empty or what went wrong. The
// library stays loaded on success and is let go on failure.
QString resolveSqlite(const QString &file, SqliteLibrary &table)
{
    // Clears any earlier loader error, so the message read after a failing dlopen is its own.
    dlerror();
    void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return sqliteCannotLoad(sqliteLoaderError());
    SqliteLibrary found;
    QString missing;
// Once one name is missing, the later names are not looked up, so the first missing function is
// the one reported.
#define LEXORVIA_SQLITE_RESOLVE(name)                                                                                  \
    if (missing.isEmpty()) {                                                                                           \
        found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, "sqlite3_" #name));                          \
        if (!found.name)                                                                                               \
            missing = QStringLiteral("sqlite3_" #name);                                                                \
    }
    LEXORVIA_SQLITE_FUNCTIONS(LEXORVIA_SQLITE_RESOLVE)
#undef LEXORVIA_SQLITE_RESOLVE
    if (!missing.isEmpty()) {
        dlclose(handle);
        return sqliteCannotLoad(QStringLiteral("it has no function %1").arg(missing));
    }
    // The table is written only when every function was found, so a failure leaves it as it was.
    table = found;
    return QString();
}

} // namespace

QString SqliteLibrary::load()
{
    std::lock_guard<std::mutex> guard(sqliteLock());
    const QString other = sqliteFileNameSeam().get();
    if (!other.isEmpty()) {
        // This file's functions are only checked, never kept: the table always comes from
        // FileName.
        SqliteLibrary unused;
        if (QString error = resolveSqlite(other, unused); !error.isEmpty())
            return error;
    }
    if (sqliteReady)
        return QString();
    QString error = resolveSqlite(QString::fromLatin1(FileName), sqliteTable);
    // A failure leaves sqliteReady false, so the next call tries again.
    sqliteReady = error.isEmpty();
    return error;
}

QString SqliteLibrary::setFileName(QString fileName)
{
    std::lock_guard<std::mutex> guard(sqliteLock());
    return sqliteFileNameSeam().set(std::move(fileName));
}

const SqliteLibrary &Sqlite()
{
    return sqliteTable;
}
