/*
 * Finds and loads the connection module: path() gives a test's override or the module file beside
 * the program, and connect() gets the module's entry point from Modules::function at that path,
 * calls it and owns the connection it returns.
 */
#include "platform/HttpModule.h"

#include "modules/http/HttpModuleEntry.h"
#include "platform/HttpConnection.h"
#include "platform/Modules.h"
#include "platform/Seam.h"

#include <mutex>
#include <utility>

namespace {

std::mutex &pathLock()
{
    static std::mutex lock;
    return lock;
}

Seam<QString> &pathOverride()
{
    static Seam<QString> path;
    return path;
}

HttpEntry *loadedEntry()
{
    return reinterpret_cast<HttpEntry *>(Modules::function(HttpModule::path(), HttpEntryName));
}

} // namespace

namespace HttpModule {

QString path()
{
    // The lock keeps a test's setPath from racing path() on a request's thread.
    std::lock_guard<std::mutex> guard(pathLock());
    const QString &path = pathOverride().get();
    return path.isEmpty() ? Modules::besideProgram(HttpModuleFile) : path;
}

QString setPath(QString path)
{
    std::lock_guard<std::mutex> guard(pathLock());
    return pathOverride().set(std::move(path));
}

void load()
{
    loadedEntry();
}

std::unique_ptr<HttpConnection> connect()
{
    return std::unique_ptr<HttpConnection>(loadedEntry()());
}

} // namespace HttpModule
