// Another X11 program beside the one under test (a clipboard owner, a window that takes the focus).
//
// Another X11 program beside the one under test, for the desktop tests.
//
//   x11peer window             maps a window of its own, which the window
//                              manager gives the focus, and waits
//   x11peer silent-clipboard   takes CLIPBOARD (and PRIMARY) and never answers
//                              a request for them
//   x11peer clipboard FILE     takes CLIPBOARD and gives the file's bytes as its
//                              UTF-8 text, in pieces (INCR) when it is large
//   x11peer held-clipboard FILE  the same, but holds back the pieces after the
//                              first until a line comes on its standard input
//
// It prints "ready" once the window is mapped or the selection is owned, and
// runs until it is killed.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Sends the requestor the answer to its request (property none: refused).
static void notify(xcb_connection_t *c, const xcb_selection_request_event_t &request, xcb_atom_t property)
{
    xcb_selection_notify_event_t answer{};
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = request.time;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&answer));
    xcb_flush(c);
}

// Serves CLIPBOARD with the text until killed: TARGETS and UTF8_STRING, the
// text in pieces of Piece bytes once it is larger than that. With `held`, the
// pieces after the first wait for a line on standard input.
static int serveText(xcb_connection_t *c, const std::string &text, bool held)
{
    const size_t Piece = 1 << 20;
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t incr = atom(c, "INCR");
    // The transfer in pieces going on: to whom, into which property, how far.
    xcb_window_t to = XCB_WINDOW_NONE;
    xcb_atom_t into = XCB_ATOM_NONE;
    size_t sent = 0;
    bool release = !held;
    bool waiting = false; // a piece is due but held back
    const auto sendPiece = [&] {
        const size_t n = sent < text.size() ? std::min(Piece, text.size() - sent) : 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, to, into, utf8, 8, static_cast<uint32_t>(n), text.data() + sent);
        xcb_flush(c);
        if (n == 0)
            to = XCB_WINDOW_NONE; // the empty piece ends it
        sent += n;
    };
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                const auto &request = *reinterpret_cast<xcb_selection_request_event_t *>(e);
                const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
                if (request.target == targets) {
                    const xcb_atom_t offered[] = {targets, utf8};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                        offered);
                    notify(c, request, property);
                } else if (request.target != utf8 || to != XCB_WINDOW_NONE) {
                    notify(c, request, XCB_ATOM_NONE);
                } else if (text.size() <= Piece) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                        static_cast<uint32_t>(text.size()), text.data());
                    notify(c, request, property);
                } else {
                    to = request.requestor;
                    into = property;
                    sent = 0;
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, to, XCB_CW_EVENT_MASK, &mask);
                    const uint32_t size = static_cast<uint32_t>(text.size());
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, to, into, incr, 32, 1, &size);
                    notify(c, request, into);
                }
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto &change = *reinterpret_cast<xcb_property_notify_event_t *>(e);
                // The requestor took the last piece: the next one.
                if (to != XCB_WINDOW_NONE && change.window == to && change.atom == into
                    && change.state == XCB_PROPERTY_DELETE) {
                    if (sent > 0 && !release)
                        waiting = true;
                    else
                        sendPiece();
                }
            }
            free(e);
        }
        if (xcb_connection_has_error(c))
            return 1;
        if (poll(fds, release ? 1 : 2, -1) < 0)
            return 1;
        if (!release && (fds[1].revents & (POLLIN | POLLHUP))) {
            char line[64];
            (void)!read(0, line, sizeof line);
            release = true;
            if (waiting && to != XCB_WINDOW_NONE)
                sendPiece();
            waiting = false;
        }
    }
}

int main(int argc, char **argv)
{
    const bool serving = argc == 3 && (strcmp(argv[1], "clipboard") == 0 || strcmp(argv[1], "held-clipboard") == 0);
    if (!serving && (argc != 2 || (strcmp(argv[1], "window") != 0 && strcmp(argv[1], "silent-clipboard") != 0))) {
        fprintf(stderr, "usage: x11peer window | silent-clipboard | clipboard FILE | held-clipboard FILE\n");
        return 2;
    }
    std::string text;
    if (serving) {
        FILE *file = fopen(argv[2], "rb");
        if (!file) {
            fprintf(stderr, "x11peer: cannot read %s\n", argv[2]);
            return 1;
        }
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        fclose(file);
    }
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "x11peer: cannot connect to the display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    xcb_screen_t *screen = it.data;

    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 7, "x11peer");

    if (strcmp(argv[1], "window") == 0) {
        xcb_map_window(c, w);
        xcb_flush(c);
        xcb_generic_event_t *e;
        while ((e = xcb_wait_for_event(c))) {
            const int type = e->response_type & 0x7f;
            free(e);
            if (type == XCB_EXPOSE)
                break;
        }
    } else {
        // A selection wants a real timestamp: one from a property change.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(c);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        xcb_generic_event_t *e;
        while ((e = xcb_wait_for_event(c))) {
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                time = reinterpret_cast<xcb_property_notify_event_t *>(e)->time;
            free(e);
            if (time != XCB_CURRENT_TIME)
                break;
        }
        xcb_set_selection_owner(c, w, atom(c, "CLIPBOARD"), time);
        if (!serving)
            xcb_set_selection_owner(c, w, XCB_ATOM_PRIMARY, time);
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, "CLIPBOARD")), nullptr);
        if (!owner || owner->owner != w) {
            fprintf(stderr, "x11peer: cannot own CLIPBOARD\n");
            return 1;
        }
        free(owner);
    }
    printf("ready\n");
    fflush(stdout);
    if (serving)
        return serveText(c, text, strcmp(argv[1], "held-clipboard") == 0);
    // Every request for the selection goes unanswered.
    xcb_generic_event_t *e;
    while ((e = xcb_wait_for_event(c)))
        free(e);
    xcb_disconnect(c);
    return 0;
}
