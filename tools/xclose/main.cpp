// woc_xclose WINDOW: asks the top-level window of $DISPLAY (its id, decimal or 0x hexadecimal)
// to close, as a window manager does when the customer clicks the close button of the window's
// frame: a WM_PROTOCOLS client message with WM_DELETE_WINDOW. The window decides what follows
// (a program asks its questions first). The GUI tests run without a window manager.
//
// Exit code: 0 when the request was sent, 3 when the window does not take it (no
// WM_DELETE_WINDOW among its protocols), 1 on another failure, 2 on wrong arguments.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                               &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// Whether the window lists the atom among its WM_PROTOCOLS.
bool TakesProtocol(xcb_connection_t* c, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t wanted)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 64);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: woc_xclose WINDOW\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0 || id > 0xFFFFFFFFUL) {
        std::fprintf(stderr, "woc_xclose: not a window id: %s\n", argv[1]);
        return 2;
    }
    const auto window = xcb_window_t(id);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "woc_xclose: no X display\n");
        xcb_disconnect(c);
        return 1;
    }
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) {
        std::fprintf(stderr, "woc_xclose: the display has no WM_PROTOCOLS atoms\n");
        xcb_disconnect(c);
        return 1;
    }
    if (!TakesProtocol(c, window, protocols, deleteWindow)) {
        std::fprintf(stderr, "woc_xclose: window 0x%lx does not take WM_DELETE_WINDOW\n", id);
        xcb_disconnect(c);
        return 3;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    const int failed = xcb_flush(c) <= 0;
    xcb_disconnect(c);
    return failed ? 1 : 0;
}
