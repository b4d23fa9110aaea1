// Another X11 program beside the one under test, for the desktop tests.
//
//   x11peer window             maps a window of its own, which the window
//                              manager gives the focus, and waits
//   x11peer silent-clipboard   takes CLIPBOARD (and PRIMARY) and never answers
//                              a request for them
//
// It prints "ready" once the window is mapped or the selection is owned, and
// runs until it is killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

int main(int argc, char **argv)
{
    if (argc != 2 || (strcmp(argv[1], "window") != 0 && strcmp(argv[1], "silent-clipboard") != 0)) {
        fprintf(stderr, "usage: x11peer window | silent-clipboard\n");
        return 2;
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
    // Every request for the selection goes unanswered.
    xcb_generic_event_t *e;
    while ((e = xcb_wait_for_event(c)))
        free(e);
    xcb_disconnect(c);
    return 0;
}
