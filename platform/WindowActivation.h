#pragma once

#include <QByteArray>

class QWidget;

// Brings a shown window to the front with the keyboard focus because the user
// asked for it from outside (a start of the program from a launcher or a key
// of the desktop's). The launcher's proof of that request goes with it: under
// Wayland the activation token (XDG_ACTIVATION_TOKEN), which the compositor
// asks for before it moves the focus (where it supports activation at all);
// under X11 the time of the user's action, from the startup notification id
// (DESKTOP_STARTUP_ID, "..._TIME<time>"), else the present time, given to the
// window manager as a request of the user's (not of the program's own, which
// focus-stealing prevention would refuse), or straight to the X server when
// no window manager runs.
void ActivateFromOutside(QWidget *window, const QByteArray &activationToken, const QByteArray &startupId);

// Whether the window system has given the window the keyboard focus, though
// the toolkit may not have heard of it yet (under X11 the server is asked);
// elsewhere whether the window is the active one.
bool HasFocusFromWindowSystem(QWidget *window);
