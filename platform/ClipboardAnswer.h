#pragma once

#include <functional>

class QObject;

// Whether the clipboard can be read, asked without holding the window.
//
// On X11 the clipboard's text comes from the program that copied it, and the
// toolkit waits for its answer with the event loop held: 5 s for each of its
// two questions (which kinds of data, then the text) when the program never
// answers. Before the toolkit reads, the owner is asked once on a connection
// of our own, without holding the event loop; only an owner that answers is
// read from.
namespace ClipboardAnswer {

// How long the owner may take to answer. A program that is running answers
// within milliseconds; one that is stopped or hung never does.
constexpr int TimeoutMs = 1000;

// Calls then(true) when the clipboard can be read at once: it is ours, it is
// empty, its owner answered, or the platform gives the clipboard no owner to
// ask (Wayland, offscreen: then(true) before this returns). Calls
// then(false) when the owner did not answer within TimeoutMs. The call goes
// with `context`: once that is destroyed, `then` is never called.
void whenReadable(QObject *context, std::function<void(bool answered)> then);

} // namespace ClipboardAnswer
