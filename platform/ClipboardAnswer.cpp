/*
 * Reads the CLIPBOARD selection's UTF-8 text from its X11 owner on an xcb connection and a
 * detached thread of its own, so the window's event loop runs while the owner answers. readText
 * goes straight to the toolkit's read when the platform is not xcb, when the clipboard is ours, or
 * when the connection fails. Otherwise it builds a shared State, a TextRead and a ReadHolder that
 * is a child of the context. The thread fills State under its mutex, sets done, wakes finish, and
 * queues deliver on the application object through a weak pointer. deliver calls the function once
 * and schedules the holder's deletion, which drops the holder's reference to the read.
 */
#include "platform/ClipboardAnswer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPointer>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace ClipboardAnswer {
namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    // With only_if_exists at 0 the server creates a missing atom; a failed request gives
    // XCB_ATOM_NONE.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

// What the read of the clipboard's owner found: filled in by its thread.
struct TextRead::State
{
    // Text means `text` holds the owner's answer (empty when nobody owns the clipboard); NoAnswer
    // is a time-out or a failed transfer; AskToolkit means the owner gave no UTF-8 form.
    enum class Result { Text, NoAnswer, AskToolkit };
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    Result result = Result::AskToolkit;
    QString text;
    // Weak, so the thread's copy of the state does not keep the read alive.
    std::weak_ptr<TextRead> read; // to wake on the window's thread
};

namespace {

// The clipboard's text as the toolkit reads it.
QString toolkitText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

// Waits for an event that `wanted` takes, for at most `ms`; whether one came.
template <typename Wanted>
bool waitForEvent(xcb_connection_t *connection, int ms, Wanted wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Events already queued are handled before the socket is polled, and each one is freed
        // whether taken or not, so the events it does not want are dropped.
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const bool taken = wanted(event);
            std::free(event);
            if (taken)
                return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        // The time left is measured again each round, so events it does not want never stretch the
        // wait past the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        // Whatever poll returns, the loop checks the queue and the deadline again.
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&readable, 1, int(left));
    }
}

// Appends the property's value to `bytes` and deletes the property (which,
// in a transfer in pieces, asks for the next one). Its length, or -1.
qsizetype takeProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, QByteArray &bytes)
{
    qsizetype taken = 0;
    // Each request asks for up to 1 << 20 units (4 MiB). A 5 MiB value comes as 4194304 bytes,
    // which moves the offset by 1048576; bytes_after is then above 0, and a second request reads
    // the rest.
    uint32_t offset = 0; // in 32-bit units
    for (;;) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, 1 << 20),
            nullptr);
        if (!reply)
            return -1;
        const int length = xcb_get_property_value_length(reply);
        bytes.append(static_cast<const char *>(xcb_get_property_value(reply)), length);
        taken += length;
        offset += uint32_t(length / 4);
        const bool more = reply->bytes_after > 0;
        std::free(reply);
        if (!more)
            break;
    }
    // Deleted only after the whole value is read, because in a transfer in pieces the deletion is
    // the owner's cue to send the next one.
    xcb_delete_property(connection, window, property);
    xcb_flush(connection);
    return taken;
}

// Reads CLIPBOARD as UTF-8 text from its owner, on a connection of its own.
TextRead::State::Result readFromOwner(xcb_connection_t *connection, int screenNumber, QByteArray &bytes)
{
    using Result = TextRead::State::Result;
    const xcb_atom_t clipboard = internAtom(connection, "CLIPBOARD");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    const xcb_atom_t incr = internAtom(connection, "INCR");
    const xcb_atom_t property = internAtom(connection, "LEXORVIA_CLIPBOARD_TEXT");
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (!owned)
        return Result::Text; // empty
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the connection's default screen, whose root becomes the parent of the requestor
    // window.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t requestor = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The owner writes the answer into a property of this window; it is input-only and listens for
    // property changes so that each piece of a transfer in pieces is seen.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, requestor, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_convert_selection(connection, requestor, clipboard, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    xcb_atom_t answered = XCB_ATOM_NONE;
    const bool answer = waitForEvent(connection, TimeoutMs, [&](xcb_generic_event_t *event) {
        // The mask clears the high bit X11 sets on events sent by another client, which is how the
        // owner's notification arrives.
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            return false;
        answered = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property;
        return true;
    });
    if (!answer)
        return Result::NoAnswer;
    if (answered == XCB_ATOM_NONE)
        return Result::AskToolkit; // no UTF-8 text: the toolkit asks for the other kinds
    // Only one 32-bit unit is read, enough to learn the property's type; an INCR value holds the
    // size the owner expects, which is reserved in advance.
    xcb_get_property_reply_t *kind = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, requestor, answered, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool inPieces = kind && kind->type == incr;
    if (inPieces && xcb_get_property_value_length(kind) >= 4)
        bytes.reserve(qsizetype(*static_cast<const uint32_t *>(xcb_get_property_value(kind))));
    std::free(kind);
    if (!inPieces)
        return takeProperty(connection, requestor, answered, bytes) >= 0 ? Result::Text : Result::NoAnswer;
    // In pieces: each one deleted asks for the next; an empty one ends it.
    QByteArray start;
    // Deleting the INCR property starts the transfer; its value, already used for the reserve, is
    // left in `start`.
    if (takeProperty(connection, requestor, answered, start) < 0)
        return Result::NoAnswer;
    for (;;) {
        const bool piece = waitForEvent(connection, PieceTimeoutMs, [&](xcb_generic_event_t *event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            return change->window == requestor && change->atom == answered && change->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!piece)
            return Result::NoAnswer;
        const qsizetype length = takeProperty(connection, requestor, answered, bytes);
        if (length < 0)
            return Result::NoAnswer;
        // An empty piece is the end of the transfer.
        if (length == 0)
            return Result::Text;
    }
}

// Keeps a read alive while it goes on, as a child of its context.
class ReadHolder : public QObject
{
public:
    // Destroying the context destroys the holder and with it the holder's reference to the read.
    explicit ReadHolder(QObject *context) : QObject(context) {}
    std::shared_ptr<TextRead> read;
};

} // namespace

TextRead::TextRead(Then then, std::shared_ptr<State> state, QObject *holder)
    : m_then(std::move(then)), m_state(std::move(state)), m_holder(holder)
{}

TextRead::~TextRead() = default;

void TextRead::finish()
{
    {
        std::unique_lock lock(m_state->mutex);
        // Blocks the calling thread until the reader thread sets done.
        m_state->ended.wait(lock, [this] { return m_state->done; });
    }
    deliver();
}

void TextRead::deliver()
{
    // m_then is emptied by the first delivery, so a later call from finish or from the queued call
    // does nothing.
    if (!m_then)
        return;
    State::Result result;
    QString text;
    {
        const std::lock_guard lock(m_state->mutex);
        // Called before the thread is done, there is nothing to deliver yet.
        if (!m_state->done)
            return;
        result = m_state->result;
        text = std::move(m_state->text);
    }
    // Taken before calling, so that a deliver or finish reached from inside `then` finds it empty.
    const Then then = std::exchange(m_then, {});
    // Let go of this read once the call is over.
    if (m_holder)
        m_holder->deleteLater();
    switch (result) {
    case State::Result::Text:
        then(true, text);
        break;
    case State::Result::NoAnswer:
        then(false, QString());
        break;
    // The toolkit then asks the owner for the other kinds of text itself, with the event loop
    // held.
    case State::Result::AskToolkit:
        then(true, toolkitText());
        break;
    }
}

std::shared_ptr<TextRead> readText(QObject *context, TextRead::Then then)
{
    // On our own clipboard the toolkit answers from its own data, without asking across the
    // display.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QGuiApplication::clipboard()->ownsClipboard()) {
        then(true, toolkitText());
        return nullptr;
    }
    int screenNumber = 0;
    // A null display name makes xcb use the DISPLAY environment variable; screenNumber receives
    // that display's default screen.
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns a connection object even when it fails, and it must still be
        // disconnected.
        xcb_disconnect(connection);
        then(true, toolkitText());
        return nullptr;
    }
    auto state = std::make_shared<TextRead::State>();
    auto *holder = new ReadHolder(context);
    auto read = std::make_shared<TextRead>(std::move(then), state, holder);
    holder->read = read;
    state->read = read;
    // The thread ends on its own within the owner's time-outs; what it found
    // waits in the state, which it shares.
    std::thread([connection, screenNumber, state] {
        QByteArray bytes;
        const TextRead::State::Result result = readFromOwner(connection, screenNumber, bytes);
        xcb_disconnect(connection);
        QString text = result == TextRead::State::Result::Text ? QString::fromUtf8(bytes) : QString();
        // The raw bytes are freed before the lock is taken; only the decoded text is kept.
        bytes = QByteArray();
        std::weak_ptr<TextRead> wake;
        {
            const std::lock_guard lock(state->mutex);
            state->result = result;
            state->text = std::move(text);
            state->done = true;
            // The weak pointer is copied under the lock, since readText writes it before the
            // thread starts.
            wake = state->read;
        }
        state->ended.notify_all();
        // Queued on the application object, the call runs on the event loop's thread; once the
        // read is gone the lock fails and nothing is called.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [wake] {
                    if (const std::shared_ptr<TextRead> read = wake.lock())
                        read->deliver();
                },
                Qt::QueuedConnection);
    }).detach();
    return read;
}

} // namespace ClipboardAnswer
