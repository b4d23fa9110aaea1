#pragma once

class HttpConnection;

// The connection module, lexorvia-http.so beside the program: the HTTP
// client's own code (libcurl with the TLS libraries it brings, and the cookie
// store). The program knows it by this header alone: the loader
// (platform/HttpModule.h) looks the entry up by name and calls it as the type
// below, and the module defines it against the same declaration, so a change
// to either side that the other does not follow stops the build.

// The module's file in the program's folder.
inline constexpr const char *HttpModuleFile = "lexorvia-http.so";
// The one function the program looks up in the module.
inline constexpr const char *HttpEntryName = "LexorviaHttpConnection";

// The entry: no arguments, gives a new connection that the caller owns.
using HttpEntry = HttpConnection *();
extern "C" HttpEntry LexorviaHttpConnection;
