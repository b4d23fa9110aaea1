#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Message boxes captioned "Lexorvia", shown from any thread. Tests put a
// recorder in their place.
namespace MessageBoxes {

// The kinds of box; any other value gives a box with no icon and an OK button.
enum Kind : int {
    Warning = 0,     // warning icon, OK
    Error = 1,       // stop icon, OK
    Information = 2, // information icon, OK
    Question = 3,    // question icon, OK and Cancel
};

// What show() returns: the button the user pressed.
enum Answer : int {
    Ok = 1,
    Cancel = 2, // also: Esc or the close button on a box with Cancel, and a wait that was given up
};

// Shows the text in a box of that kind and returns the button pressed. On the
// GUI thread the box is modal. From any other thread (a worker reporting a
// failure) the GUI thread shows the box without modality, so the windows stay
// usable, and the calling thread waits for the user to close it; when
// `cancel` becomes true the box is closed and the wait ends with Cancel, as it
// does when the application is shutting down. Without a QApplication, or once
// it is closing down, nothing is shown and the answer is Cancel.
int show(const QString &text, int kind, const std::atomic<bool> *cancel = nullptr);

// Called on the GUI thread in place of a box (also for calls made on other
// threads); its result is show()'s result.
using Sink = std::function<int(const QString &text, int kind)>;

// Replaces the sink; an empty function restores the message boxes. Returns
// the sink that was in force. Call it on the GUI thread.
Sink setSink(Sink sink);

} // namespace MessageBoxes
