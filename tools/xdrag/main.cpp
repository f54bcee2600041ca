// woc_xdrag [--steps N] [--timeout SECONDS] X0 Y0 X1 Y1 FILE...: drags files into a window of
// $DISPLAY as a file manager does, over the X drag-and-drop protocol (XDND): the files are offered
// as "text/uri-list", the pointer moves in N steps (16 by default) from the screen point (X0, Y0)
// to (X1, Y1), every position waits for the target's status before the next one, and at the end
// the files are dropped when the target accepted the last position. The data is handed out
// whenever the target asks for it.
//
// Exit code: 0 when the target reported the drop as accepted, 3 when it refused the drag or the
// drop, 1 on another failure (no display, no answer in time), 2 on wrong arguments.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sent in the top byte of the XdndEnter message's second word: 5 << 24 is 0x05000000. The low bit
// stays clear, which tells the target that the offered types are in the message itself.
constexpr uint32_t kXdndVersion = 5;

// The atom ids are given by the server, so they hold for one connection. TDragSource's constructor
// fills them before anything else uses them.
struct TAtoms {
    xcb_atom_t Aware = 0, Proxy = 0, Enter = 0, Position = 0, Status = 0, Leave = 0, Drop = 0, Finished = 0,
               Selection = 0, ActionCopy = 0, TypeList = 0, UriList = 0, Targets = 0, Stamp = 0;
};

// The files as the uri list's lines: "file://" and the path with every byte outside the
// unreserved set written as %XX.
std::string UriList(const std::vector<std::string>& files)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::string& file : files) {
        list += "file://";
        for (unsigned char c : file) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || std::strchr("/-_.~", c) != nullptr) {
                list += char(c);
            } else {
                list += '%';
                list += hex[c >> 4];
                list += hex[c & 15];
            }
        }
        // The uri-list format ends each line with CR LF, the last one included.
        list += "\r\n";
    }
    return list;
}

// The whole text has to be a number: "12px" is rejected because stoi stops after two characters.
// The value may already have been overwritten when false is returned, so callers must not use it
// then.
bool ParseInt(const char* text, int& value)
{
    try {
        size_t used = 0;
        value = std::stoi(text, &used);
        return used == std::strlen(text);
    } catch (...) {
        return false;
    }
}

// The source side of one drag. The constructor takes the XDND selection, Run moves the pointer and
// talks to the target, and WaitFor reads the answers while serving data requests. The connection
// is borrowed and has to outlive the object, since the destructor still sends requests on it.
class TDragSource {
public:
    TDragSource(xcb_connection_t* c, xcb_screen_t* screen, std::string data, int timeoutSeconds)
        : m_c(c), m_root(screen->root), m_data(std::move(data)), m_timeout(timeoutSeconds)
    {
        // The atoms come first because the window's properties, the time stamp and the selection
        // below are all named by them.
        m_atoms.Aware = Atom("XdndAware");
        m_atoms.Proxy = Atom("XdndProxy");
        m_atoms.Enter = Atom("XdndEnter");
        m_atoms.Position = Atom("XdndPosition");
        m_atoms.Status = Atom("XdndStatus");
        m_atoms.Leave = Atom("XdndLeave");
        m_atoms.Drop = Atom("XdndDrop");
        m_atoms.Finished = Atom("XdndFinished");
        m_atoms.Selection = Atom("XdndSelection");
        m_atoms.ActionCopy = Atom("XdndActionCopy");
        m_atoms.TypeList = Atom("XdndTypeList");
        m_atoms.UriList = Atom("text/uri-list");
        m_atoms.Targets = Atom("TARGETS");
        m_atoms.Stamp = Atom("_WOC_XDRAG_STAMP");

        // An unmapped window of our own owns the selection and receives the target's answers.
        m_window = xcb_generate_id(m_c);
        // Property changes must be selected at creation: ServerTime waits for such an event on
        // this window and would otherwise block.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_atoms.TypeList, XCB_ATOM_ATOM, 32, 1,
                            &m_atoms.UriList);
        // The time is fetched once and reused for the selection, the positions and the drop, so
        // the target can ask for the data as of the moment the selection was taken.
        m_time = ServerTime();
        xcb_set_selection_owner(m_c, m_window, m_atoms.Selection, m_time);
        xcb_flush(m_c);
    }

    ~TDragSource()
    {
        // Destroying the window also gives up the selection it owns.
        xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
    }

    // Moves from start to end and drops there; the exit code of the program.
    int Run(int x0, int y0, int x1, int y1, int steps)
    {
        // Both ends are included, so 16 steps visit 17 positions. From x 0 to 100, i = 1 gives 100
        // / 16 = 6 and i = 16 gives exactly 100. The division needs steps of at least 1, which
        // main ensures.
        for (int i = 0; i <= steps; ++i) {
            const int x = x0 + (x1 - x0) * i / steps;
            const int y = y0 + (y1 - y0) * i / steps;
            xcb_warp_pointer(m_c, XCB_NONE, m_root, 0, 0, 0, 0, int16_t(x), int16_t(y));
            // The server handles requests in order, so this query already sees the pointer at the
            // warped position.
            const xcb_window_t target = TargetAt();
            // A target sees Enter, then positions, then Leave or Drop. When the pointer crosses to
            // another window, the old one gets its Leave before the new one gets Enter, and the
            // old answer is forgotten.
            if (target != m_target) {
                if (m_target != XCB_NONE)
                    Send(m_target, m_atoms.Leave, {m_window, 0, 0, 0, 0});
                m_target = target;
                m_accepted = false;
                if (m_target != XCB_NONE)
                    Send(m_target, m_atoms.Enter, {m_window, kXdndVersion << 24, m_atoms.UriList, 0, 0});
            }
            // Positions over windows that take no drops are passed silently; only the end point
            // needs a target.
            if (m_target == XCB_NONE)
                continue;
            // The root coordinates share one word, x in the high half: (300, 200) is sent as
            // 0x012C00C8.
            Send(m_target, m_atoms.Position,
                 {m_window, 0, (uint32_t(x) << 16) | uint32_t(y), m_time, m_atoms.ActionCopy});
            if (!WaitFor(m_atoms.Status))
                return Fail("no status from the target for the position (%d, %d)", x, y);
        }
        if (m_target == XCB_NONE)
            return Refused("no window that takes drops at the end point");
        // m_accepted holds the answer to the last position. A refusing target gets Leave in place
        // of Drop, so that it can end its drag state.
        if (!m_accepted) {
            Send(m_target, m_atoms.Leave, {m_window, 0, 0, 0, 0});
            xcb_flush(m_c);
            return Refused("the target refused the drag at the end point");
        }
        // The target usually requests the data between Drop and Finished; WaitFor answers those
        // requests while it waits.
        Send(m_target, m_atoms.Drop, {m_window, 0, m_time, 0, 0});
        if (!WaitFor(m_atoms.Finished))
            return Fail("the target did not finish the drop in %d s", m_timeout);
        if (!m_finishedAccepted)
            return Refused("the target refused the drop");
        std::printf("woc_xdrag: dropped\n");
        return 0;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_c, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The server's time, read from the property change it stamps: the selection and the
    // positions carry it.
    xcb_timestamp_t ServerTime()
    {
        // Appending zero bytes changes no content but still makes the server send a PropertyNotify
        // with its current time.
        xcb_change_property(m_c, XCB_PROP_MODE_APPEND, m_window, m_atoms.Stamp, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(m_c);
        // Other events read here are discarded. The loop ends without a match only when the
        // connection breaks, and XCB_CURRENT_TIME is then the fallback.
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_c)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notify->window == m_window && notify->atom == m_atoms.Stamp)
                    return notify->time;
            }
        }
        return XCB_CURRENT_TIME;
    }

    // Reads the first 32-bit item of a property of any type. A missing property, another format or
    // an empty value gives false and leaves value untouched.
    bool Property(xcb_window_t window, xcb_atom_t property, uint32_t& value)
    {
        const xcb_get_property_cookie_t cookie = xcb_get_property(m_c, 0, window, property, XCB_ATOM_ANY, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_c, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return false;
        std::memcpy(&value, xcb_get_property_value(reply.get()), 4);
        return true;
    }

    // The outermost window under the pointer that takes part in XDND (a version we speak), or
    // the window its proxy names.
    xcb_window_t TargetAt()
    {
        xcb_window_t window = m_root;
        // Each query yields the direct child under the pointer, so the walk goes one level down
        // per turn. A window manager's frame without XdndAware is passed and the client window
        // inside it is found. The limit of 32 levels bounds the walk.
        for (int depth = 0; depth < 32; ++depth) {
            const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(m_c, window);
            std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
                xcb_query_pointer_reply(m_c, cookie, nullptr), &std::free);
            if (!reply || reply->child == XCB_NONE)
                return XCB_NONE;
            window = reply->child;
            uint32_t version = 0;
            if (Property(window, m_atoms.Aware, version) && version >= 3) {
                uint32_t proxy = 0;
                return Property(window, m_atoms.Proxy, proxy) && proxy != XCB_NONE ? proxy : window;
            }
        }
        return XCB_NONE;
    }

    // Fills up to five 32-bit words, the size of a client message's data; the memset leaves the
    // rest zero. The empty event mask makes the server deliver the message to the client that
    // created the target window.
    void Send(xcb_window_t target, xcb_atom_t type, const std::vector<uint32_t>& data)
    {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = type;
        for (size_t i = 0; i < data.size() && i < 5; ++i)
            message.data.data32[i] = data[i];
        xcb_send_event(m_c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
    }

    void AnswerSelectionRequest(const xcb_selection_request_event_t& request)
    {
        xcb_selection_notify_event_t notify;
        std::memset(&notify, 0, sizeof notify);
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        // None tells the requestor that the conversion was refused. It stays so for another
        // selection or an unsupported type, so every request gets an answer.
        notify.property = XCB_ATOM_NONE;
        // Older clients may leave the property out; by the X conventions the target atom then
        // names it.
        const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        if (request.selection == m_atoms.Selection && request.target == m_atoms.UriList) {
            // The data has to be in the requestor's property before the notify goes out, because
            // the requestor reads it on that event.
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, m_atoms.UriList, 8,
                                uint32_t(m_data.size()), m_data.data());
            notify.property = property;
        } else if (request.selection == m_atoms.Selection && request.target == m_atoms.Targets) {
            const xcb_atom_t targets[] = {m_atoms.Targets, m_atoms.UriList};
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                targets);
            notify.property = property;
        }
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(m_c);
    }

    // Serves the target's data requests until its message of the type arrives; false when none
    // came in time or the connection broke.
    bool WaitFor(xcb_atom_t type)
    {
        // The deadline counts from this call, so each position and the drop get the full timeout
        // of their own.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(m_timeout);
        for (;;) {
            // The queue is drained before poll: xcb may already have read events from the socket
            // while fetching a reply, and poll would not report those.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                // The top bit marks events sent by another client, as the target's messages are;
                // it is masked off to compare the kind.
                const uint8_t kind = event->response_type & 0x7f;
                if (kind == XCB_SELECTION_REQUEST) {
                    AnswerSelectionRequest(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
                } else if (kind == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    if (message->type != type)
                        continue;
                    // Bit 0 of the second word is the target's yes or no in both messages. Run
                    // reads it from the members after the wait.
                    if (type == m_atoms.Status)
                        m_accepted = (message->data.data32[1] & 1) != 0;
                    else if (type == m_atoms.Finished)
                        m_finishedAccepted = (message->data.data32[1] & 1) != 0;
                    return true;
                }
            }
            if (xcb_connection_has_error(m_c))
                return false;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            // The result is not needed: after data, a timeout or a signal the loop checks the
            // queue, the connection and the time left again.
            poll(&fd, 1, int(left.count()));
        }
    }

    // For failures that exit with 1, where Refused stands for the target's no and gives 3. A
    // format may use only the first number; printf ignores the surplus one.
    int Fail(const char* format, int a, int b = 0)
    {
        std::fprintf(stderr, "woc_xdrag: ");
        std::fprintf(stderr, format, a, b);
        std::fprintf(stderr, "\n");
        return 1;
    }

    int Refused(const char* why)
    {
        std::fprintf(stderr, "woc_xdrag: %s\n", why);
        return 3;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    std::string m_data;
    int m_timeout;
    TAtoms m_atoms;
    xcb_window_t m_window = XCB_NONE;
    // The window that last got Enter, or none while the pointer is over windows that take no
    // drops.
    xcb_window_t m_target = XCB_NONE;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    bool m_accepted = false;
    bool m_finishedAccepted = false;
};

} // namespace

int main(int argc, char** argv)
{
    int steps = 16;
    int timeout = 120;
    int arg = 1;
    // Only a double dash starts an option, so a negative coordinate such as -5 ends the loop and
    // is read as X0.
    for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        int* value = std::strcmp(argv[arg], "--steps") == 0 ? &steps
                     : std::strcmp(argv[arg], "--timeout") == 0 ? &timeout
                                                                : nullptr;
        // Values below 1 are refused, as Run divides by the steps. With arg set to argc, the
        // loop's += 2 leaves argc - arg at -2, which fails the count check below.
        if (value == nullptr || !ParseInt(argv[arg + 1], *value) || *value < 1)
            arg = argc; // wrong: the usage below
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Five is the least that can remain: four coordinates and one file.
    if (argc - arg < 5 || !ParseInt(argv[arg], x0) || !ParseInt(argv[arg + 1], y0) || !ParseInt(argv[arg + 2], x1)
        || !ParseInt(argv[arg + 3], y1)) {
        std::fprintf(stderr, "usage: woc_xdrag [--steps N] [--timeout SECONDS] X0 Y0 X1 Y1 FILE...\n");
        return 2;
    }
    std::vector<std::string> files(argv + arg + 4, argv + argc);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "woc_xdrag: no X display\n");
        xcb_disconnect(c);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The screen number comes from $DISPLAY; the iterator starts at screen 0 and is advanced that
    // many times.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    int result = 1;
    {
        // The inner block ends the source before xcb_disconnect, because its destructor still uses
        // the connection.
        TDragSource source(c, screens.data, UriList(files), timeout);
        result = source.Run(x0, y0, x1, y1, steps);
    }
    xcb_disconnect(c);
    return result;
}
