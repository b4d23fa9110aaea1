#pragma once

#include <QString>

#include <memory>

class HttpConnection;

// The loader of the connection module (modules/http/HttpModuleEntry.h): the
// HTTP client's own code, with libcurl, the TLS libraries it brings and the
// cookie store, built as a shared object of its own beside the program. The
// program loads it at the first request and keeps it until it ends
// (platform/Modules.h), so that a start that sends nothing neither loads
// those libraries nor sets them up.
namespace HttpModule {

// Where the module is loaded from: HttpModuleFile in the program's folder, unless a
// test has set another path (an empty path: the program's folder again).
QString path();
// Sets the path path() returns; returns the path that was set before.
QString setPath(QString path);

// Loads the module at path() unless it is loaded already (see
// Modules::function): throws AppError "Cannot load PATH: REASON" when the file
// is missing or no shared object for this program, or lacks the entry point,
// and a later call tries again. Any thread.
void load();

// A new connection of the module's; loads the module first (as load()).
std::unique_ptr<HttpConnection> connect();

} // namespace HttpModule
