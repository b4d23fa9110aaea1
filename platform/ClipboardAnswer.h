#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QObject;

// The clipboard's text, read without holding the window.
//
// On X11 the clipboard's text comes from the program that copied it, and the
// toolkit waits for its answer with the event loop held: 5 s for each of its
// two questions (which kinds of data, then the text) when the program never
// answers, and as long as a large text takes to come. The owner is asked on a
// connection of our own instead (readText).
namespace ClipboardAnswer {

// How long the owner may take to answer. A program that is running answers
// within milliseconds; one that is stopped or hung never does.
constexpr int TimeoutMs = 1000;

// What a read of the clipboard says when its owner does not answer.

// A read of the clipboard's text going on (see readText).
class TextRead
{
public:
    struct State;
    using Then = std::function<void(bool answered, const QString &text)>;
    TextRead(Then then, std::shared_ptr<State> state, QObject *holder);
    ~TextRead();
    TextRead(const TextRead &) = delete;
    TextRead &operator=(const TextRead &) = delete;

    // Waits until the text is read (the owner's time-outs bound the wait)
    // and has the read call its function now, unless it has already.
    void finish();
    // Calls the function once the text is read; only once.
    void deliver();

private:
    Then m_then;
    std::shared_ptr<State> m_state;
    QPointer<QObject> m_holder; // keeps this alive while the read goes on
};

// Reads the clipboard's text without holding the window. On X11 the text of
// another program's clipboard comes over the display in one piece or many
// (a large one): the toolkit reads it with the event loop held, some 800 ms
// for 50 MB. readText reads it on a thread and a connection of its own and
// calls then(true, text) from the event loop once it is all there, or
// then(false, {}) when the owner did not answer within TimeoutMs (or stopped
// sending for PieceTimeoutMs). A clipboard that is ours, empty, or that has no
// owner to ask (Wayland, offscreen) is read at once: then is called before
// this returns, which then returns null. The call goes with `context`: once
// that is destroyed, `then` is never called.
std::shared_ptr<TextRead> readText(QObject *context, TextRead::Then then);

// How long an owner that has begun sending a large text may take for each
// further piece.
constexpr int PieceTimeoutMs = 5000;

} // namespace ClipboardAnswer
