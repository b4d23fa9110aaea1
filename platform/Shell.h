#pragma once

#include <QString>

#include <functional>

// The desktop's "open" for a web address, a mail link or a file: the program
// registered for it takes over, and nothing waits for it.
namespace Shell {

enum class Window { Normal, Maximized };

// Opens the target. A bare "www." address is opened as "http://" followed by
// it and a bare "ftp." address as "ftp://" followed by it; everything else
// goes to the desktop unchanged. The window state is a wish the desktop may
// not be able to honour. Nothing waits for the program that opens it; when
// the desktop has no program for the target (no web browser or mail program
// installed or chosen), a box says so (PlatformText::NoProgram) once the desktop's
// opener (xdg-open) has told.
void open(const QString &target, Window window);

// How many of the desktop's openers started by open() have not ended yet.
int openersRunning();

// Tests record the calls instead of starting programs.
using Sink = std::function<void(const QString &target, Window window)>;
Sink setSink(Sink sink);

} // namespace Shell
