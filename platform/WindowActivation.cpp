/*
 * Brings the program's window to the front when a request arrives from outside. On X11 it asks the
 * window manager through _NET_ACTIVE_WINDOW when the root window lists that atom in
 * _NET_SUPPORTED, and otherwise raises and focuses the window itself, with the user's action time
 * taken from the startup id. On Wayland it hands Qt the activation token through
 * XDG_ACTIVATION_TOKEN before activating. HasFocusFromWindowSystem falls back to asking the X
 * server for the input focus when Qt does not think the window active.
 */
#include "platform/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// The time of the user's action from a startup notification id; 0 (the
// present time) when it names none.
xcb_timestamp_t startupTime(const QByteArray &startupId)
{
    // For "abc_TIME1234" the digits after "_TIME" give 1234. A non-numeric tail such as "_TIMEx"
    // gives the present time.
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return XCB_CURRENT_TIME;
    bool ok = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : XCB_CURRENT_TIME;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

void activateOnX11(QWidget *window, const QByteArray &startupId)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without a native window handle there is no X window to activate yet.
    if (!x11 || !window->windowHandle())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_timestamp_t time = startupTime(startupId);
    const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Whether a window manager runs that takes activation requests.
    bool managed = false;
    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    if (screen && supported != XCB_ATOM_NONE && active != XCB_ATOM_NONE) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen->root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
        if (reply) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            // The value length is in bytes, so it is divided by the atom size to count entries.
            const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
            managed = std::find(atoms, atoms + count, active) != atoms + count;
            std::free(reply);
        }
    }
    if (managed) {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = active;
        event.data.data32[0] = 2; // the request of the user's, through a tool (the desktop's key)
        event.data.data32[1] = time;
        event.data.data32[2] = XCB_NONE;
        // Sent to the root with the substructure masks, so the window manager, not the window
        // itself, receives the request.
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&event));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, time);
    }
    // xcb buffers requests, so they are flushed to reach the server now.
    xcb_flush(connection);
}

} // namespace

void ActivateFromOutside(QWidget *window, const QByteArray &activationToken, const QByteArray &startupId)
{
    // Clears only the minimized bit, so a maximized or full-screen state survives.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        activateOnX11(window, startupId);
        // X11 was handled in full above, so Qt's activateWindow() is not called again.
        return;
    }
    // Qt's Wayland integration hands the compositor the token it finds here
    // with the next activation, and clears it.
    if (platform.startsWith(QLatin1String("wayland")) && !activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    window->activateWindow();
}

bool HasFocusFromWindowSystem(QWidget *window)
{
    if (window->isActiveWindow())
        return true;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    xcb_connection_t *connection = x11->connection();
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    // True only when the focus is exactly this top-level window, not a window inside it.
    const bool ours = reply && reply->focus == xcb_window_t(window->winId());
    std::free(reply);
    return ours;
}
