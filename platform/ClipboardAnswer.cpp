#include "platform/ClipboardAnswer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ClipboardAnswer {
namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// One question to the owner of CLIPBOARD: which kinds of data it holds. Lives
// until the answer or the time-out, as a child of the caller's context.
class Question : public QObject
{
public:
    Question(QObject *context, xcb_connection_t *connection, std::function<void(bool)> then)
        : QObject(context), m_connection(connection), m_then(std::move(then)),
          m_readable(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this)
    {
        connect(&m_readable, &QSocketNotifier::activated, this, [this] { readEvents(); });
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, [this] { finish(false); });
        m_timeout.start(TimeoutMs);
        // The answer may already have arrived with the replies read so far.
        QTimer::singleShot(0, this, [this] { readEvents(); });
    }
    ~Question() override { xcb_disconnect(m_connection); }

private:
    void readEvents()
    {
        if (m_done)
            return;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const bool answer = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            std::free(event);
            if (answer) {
                finish(true);
                return;
            }
        }
        // A connection the server closed asks no more: the toolkit's own
        // read then has its say.
        if (xcb_connection_has_error(m_connection))
            finish(true);
    }
    void finish(bool answered)
    {
        if (m_done)
            return;
        m_done = true;
        m_readable.setEnabled(false);
        m_timeout.stop();
        deleteLater();
        m_then(answered);
    }

    xcb_connection_t *m_connection;
    std::function<void(bool)> m_then;
    QSocketNotifier m_readable;
    QTimer m_timeout;
    bool m_done = false;
};

} // namespace

void whenReadable(QObject *context, std::function<void(bool answered)> then)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QGuiApplication::clipboard()->ownsClipboard()) {
        then(true);
        return;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        then(true);
        return;
    }
    const xcb_atom_t clipboard = internAtom(connection, "CLIPBOARD");
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (!owned) {
        xcb_disconnect(connection);
        then(true); // an empty clipboard answers at once
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t requestor = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, requestor, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(connection, requestor, clipboard, internAtom(connection, "TARGETS"),
                          internAtom(connection, "LEXORVIA_CLIPBOARD_TARGETS"), XCB_CURRENT_TIME);
    xcb_flush(connection);
    new Question(context, connection, std::move(then));
}

} // namespace ClipboardAnswer
