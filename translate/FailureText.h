#pragma once

#include <QString>

// A failure of the connection as the user reads it in a box: the
// connection's own texts (platform/HttpFailures.h, the socket errors "Socket
// Error # 10061" CR LF "Connection refused.") in the interface language; any
// other text (a status line, a library's message) as it is.
QString ShownFailure(const QString &failure);
