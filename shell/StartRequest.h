#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// What a start of the program asks of the window: come to the front, open
// files, or translate the clipboard or the primary selection. A later start
// hands it to the running program as the payload of a message on the
// single-instance socket (platform/SingleInstance.h).
struct StartRequest
{
    enum class Kind : quint8 { Show = 0, TranslateClipboard = 1, TranslateSelection = 2 };

    Kind kind = Kind::Show;
    // Absolute paths as the system has them (any bytes but NUL), in the order
    // given; only with Show.
    QList<QByteArray> files;
    // What the launcher gave the start for bringing a window to the front:
    // the Wayland activation token (XDG_ACTIVATION_TOKEN) and the X11 startup
    // notification id (DESKTOP_STARTUP_ID).
    QByteArray activationToken;
    QByteArray startupId;

    // The payload that carries a request over the socket, and back. decode()
    // takes a whole payload and refuses anything that is not exactly one
    // well-formed request: the kind, the number of files (4 bytes,
    // big-endian), each file, the activation token and the startup id, each
    // of these four as its length (4 bytes) and its bytes, none holding a NUL,
    // a token or id at most 4,096 bytes.
    QByteArray encode() const;
    static std::optional<StartRequest> decode(const QByteArray &payload);
};
