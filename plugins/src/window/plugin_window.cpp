/*
 * Opens a top-level X11 window on an XCB connection of its own and watches it for close requests
 * and grabbed key presses. open() creates the window, sets its properties, grabs the keys and
 * flushes; after that the caller keeps calling poll_events(), which records closing and queues
 * keys for take_keys(). The process-wide host window id links the windows to the host: open()
 * reads it for the transient hint, so it has to be set earlier, and raise_host_window() reads it
 * at each call.
 */
#include "orvella/plugins/plugin_window.hpp"

#include "orvella/plugins/crash_guard.hpp"

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace orvella::plugins {

namespace {

// 0 means no host window. Relaxed order is enough because the id publishes no other data.
std::atomic<std::uint64_t> g_host_window_id{ 0 };

// The state of a key event also carries lock and pointer button bits; this mask drops them from
// what is reported.
constexpr std::uint16_t k_reported_modifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Messages to the window manager go to the root window with this mask, since the manager is the
// client that selects these events there.
constexpr std::uint32_t k_wm_event_mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;

/** 0 becomes 1; sizes above what the requests carry become the largest. */
std::uint16_t window_side(std::uint32_t v) {
    // A bare cast would wrap 70000 to 4464, and the server rejects a zero side with BadValue.
    return static_cast<std::uint16_t>(std::clamp<std::uint32_t>(v, 1, std::numeric_limits<std::uint16_t>::max()));
}

std::string connection_error_text(int code) {
    switch (code) {
    case XCB_CONN_ERROR: return "the connection to the X server failed or broke";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an X11 extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "an X11 request was too long";
    case XCB_CONN_CLOSED_PARSE_ERR: return "DISPLAY is not set or cannot be read";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the X server has no such screen";
    case XCB_CONN_CLOSED_FDPASSING_FAILED: return "passing a file descriptor to the X server failed";
    default: return "X11 connection error " + std::to_string(code);
    }
}

// The index is the core protocol's error code, so the order of the names is fixed. Codes from 18
// up, such as those of extensions, give "Unknown".
const char* error_kind(std::uint8_t code) {
    static const char* const names[] = { "Success",  "BadRequest", "BadValue",  "BadWindow",         "BadPixmap",
                                         "BadAtom",  "BadCursor",  "BadFont",   "BadMatch",          "BadDrawable",
                                         "BadAccess", "BadAlloc",  "BadColormap", "BadGC",           "BadIDChoice",
                                         "BadName",  "BadLength",  "BadImplementation" };
    return code < std::size(names) ? names[code] : "Unknown";
}

std::string error_details(const xcb_generic_error_t& e, const char* request) {
    return std::string("X11 error ") + error_kind(e.error_code) + " (error code " + std::to_string(e.error_code) +
           ", sequence " + std::to_string(e.sequence) + ", bad value " + std::to_string(e.resource_id) +
           ", minor opcode " + std::to_string(e.minor_code) + ", major opcode " + std::to_string(e.major_code) +
           ", no extension, request " + request + ")";
}

// XCB hands out replies, errors and events from malloc, so they need free, not delete.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

/** Waits for the atom; the error text of a broken connection or an error
    reply otherwise. */
Result<xcb_atom_t> wait_atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    // Exactly one of three things happens: an error reply, a null reply from a broken connection,
    // or the atom. Both pointers get owners before the first test, so every return frees them.
    xcb_generic_error_t* raw_error = nullptr;
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, &raw_error));
    Reply<xcb_generic_error_t> error(raw_error);
    if (error)
        return fail(error_details(*error, "InternAtom"));
    if (!reply) {
        // If the connection reports no error of its own, the general code stands in, so the text
        // still describes a failure.
        int code = xcb_connection_has_error(c);
        return fail(connection_error_text(code != 0 ? code : XCB_CONN_ERROR));
    }
    return reply->atom;
}

// Only sends the request, so several can be under way before the first wait. The 0 makes the
// server create an atom that does not exist yet. The name needs no terminating zero because its
// length is sent.
xcb_intern_atom_cookie_t ask_atom(xcb_connection_t* c, std::string_view name) {
    return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
}

// XCB gives the screens only as an iterator, so the number is reached by counting. A number past
// the last screen gives null.
xcb_screen_t* screen_of(xcb_connection_t* c, int number) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
        if (i == number)
            return it.data;
    return nullptr;
}

// Asks the window manager to activate a window, as EWMH describes: the event goes to the root,
// while its window field names the window meant. Source 1 stands for a normal application, 2 for a
// direct user action.
void send_active_window(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t atom,
                        std::uint32_t source) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom;
    message.data.data32[0] = source;
    xcb_send_event(c, 0, root, k_wm_event_mask, reinterpret_cast<const char*>(&message));
}

} // namespace

Result<PluginWindow> PluginWindow::open(std::string_view title, std::uint32_t width, std::uint32_t height) {
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (int code = xcb_connection_has_error(c); code != 0) {
        // xcb_connect returns an object even when it fails, and that object has to be released
        // too.
        xcb_disconnect(c);
        return fail("no X11 display: " + connection_error_text(code));
    }
    PluginWindow w;
    w.connection_ = c;  // from here on, dropping `w` is the whole clean-up
    xcb_screen_t* screen = screen_of(c, screen_number);
    if (screen == nullptr)
        return fail("no X11 display: the X server has no screen " + std::to_string(screen_number));
    w.root_ = screen->root;

    // XCB reports failure to get an id as all bits set.
    std::uint32_t id = xcb_generate_id(c);
    if (id == std::numeric_limits<std::uint32_t>::max())
        return fail("X11 IDs have been exhausted");
    // The values must follow the order of the mask bits: background pixel, then event mask.
    // Structure events bring the destroy notice that poll_events() looks for.
    const std::uint32_t attributes[] = { screen->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    xcb_create_window(c, screen->root_depth, id, screen->root, 0, 0,
                      window_side(width), window_side(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      attributes);
    w.window_ = id;

    // All four requests leave before the first wait, so they share a round trip instead of taking
    // one each.
    const auto protocols_cookie = ask_atom(c, "WM_PROTOCOLS");
    const auto delete_cookie = ask_atom(c, "WM_DELETE_WINDOW");
    const auto utf8_cookie = ask_atom(c, "UTF8_STRING");
    const auto net_name_cookie = ask_atom(c, "_NET_WM_NAME");
    auto protocols = wait_atom(c, protocols_cookie);
    auto wm_delete = wait_atom(c, delete_cookie);
    auto utf8 = wait_atom(c, utf8_cookie);
    auto net_name = wait_atom(c, net_name_cookie);
    for (auto* atom : { &protocols, &wm_delete, &utf8, &net_name })
        if (!*atom)
            return fail(atom->error());
    w.wm_delete_window_ = *wm_delete;

    // Tells the window manager that this window understands the delete message. Without it, a
    // manager would usually cut the connection to close the window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, *protocols, XCB_ATOM_ATOM, 32, 1, &w.wm_delete_window_);
    const auto title_length = static_cast<std::uint32_t>(title.size());
    // The title is set twice: _NET_WM_NAME holds it as UTF-8 text, WM_NAME serves managers that
    // read only the older property.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title_length, title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, *net_name, *utf8, 8, title_length, title.data());
    // X11 window ids have 32 bits, so 0 or a wider value means there is no usable host and the
    // hint is left out. Like the other properties, it is set before mapping, so that the manager
    // finds it when it first handles the window.
    const std::uint64_t host = host_window_id();
    if (host >= 1 && host <= std::numeric_limits<std::uint32_t>::max()) {
        const auto transient_for = static_cast<std::uint32_t>(host);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &transient_for);
    }
    xcb_map_window(c, id);
    w.grab_forwarded_keys();
    if (xcb_flush(c) <= 0 || xcb_connection_has_error(c) != 0)
        return fail(connection_error_text(xcb_connection_has_error(c)));
    return w;
}

// Passive grabs bring these keys to this window even while a window inside it has the focus.
// Failure here is not reported: open() still succeeds, but no keys are forwarded.
void PluginWindow::grab_forwarded_keys() {
    const std::vector<ForwardedKey> keys = forwarded_keys();
    if (keys.empty())
        return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_keycode_t min = setup->min_keycode;
    const xcb_keycode_t max = setup->max_keycode;
    if (max < min)
        return;
    // Both ends are included: keycodes 8 to 255 make 248, which fits the 8-bit count.
    auto cookie = xcb_get_keyboard_mapping(connection_, min, static_cast<std::uint8_t>(max - min + 1));
    xcb_generic_error_t* raw_error = nullptr;
    Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(connection_, cookie, &raw_error));
    Reply<xcb_generic_error_t> error(raw_error);
    if (!reply || error)
        return;
    // A width of 0 would hold the loop below at index 0 for ever if there were any keysyms.
    const std::size_t per_keycode = reply->keysyms_per_keycode == 0 ? 1 : reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const std::size_t count = static_cast<std::size_t>(xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    // A grab matches its modifiers exactly. Each shortcut is therefore grabbed four times, so that
    // Caps Lock and Mod2, usually Num Lock, do not disable it.
    constexpr std::uint16_t lock_variants[] = { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };
    // The table is flat, with per_keycode entries for each keycode. With 4 per keycode and a
    // lowest keycode of 8, group 2 starts at entry 8 and belongs to keycode 10.
    for (std::size_t group = 0; group * per_keycode < count; ++group) {
        const std::size_t code = std::min<std::size_t>(min + group, 255);
        const auto keycode = static_cast<xcb_keycode_t>(code);
        const std::size_t first = group * per_keycode;
        // The last group may be short. The loop condition guarantees its first entry, but the
        // second has to be checked.
        const std::size_t in_group = std::min(per_keycode, count - first);
        for (const auto& [keysym, modifiers] : keys) {
            // The first two columns are the plain and the shifted symbol, so a key counts if
            // either matches.
            const bool on_key = syms[first] == keysym || (in_group >= 2 && syms[first + 1] == keysym);
            if (!on_key)
                continue;
            // Asynchronous modes keep keyboard and pointer events flowing; a synchronous grab
            // would freeze them until released.
            for (std::uint16_t variant : lock_variants)
                xcb_grab_key(connection_, 0, window_, static_cast<std::uint16_t>(modifiers | variant), keycode,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            grabbed_keys_.push_back(GrabbedKey{ keycode, keysym });
        }
    }
}

// The null connection left in the source turns its later close() into a no-op, so connection and
// window keep a single owner. The ids can be copied because they are used only with the
// connection.
PluginWindow::PluginWindow(PluginWindow&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      grabbed_keys_(std::move(other.grabbed_keys_)),
      pending_keys_(std::move(other.pending_keys_)),
      window_(other.window_),
      root_(other.root_),
      wm_delete_window_(other.wm_delete_window_),
      closed_(other.closed_) {}

PluginWindow& PluginWindow::operator=(PluginWindow&& other) noexcept {
    if (this != &other) {
        // The window held so far has to go first, or its connection would leak. The self-check
        // above keeps this from closing the very window being assigned.
        close();
        connection_ = std::exchange(other.connection_, nullptr);
        grabbed_keys_ = std::move(other.grabbed_keys_);
        pending_keys_ = std::move(other.pending_keys_);
        window_ = other.window_;
        root_ = other.root_;
        wm_delete_window_ = other.wm_delete_window_;
        closed_ = other.closed_;
    }
    return *this;
}

PluginWindow::~PluginWindow() { close(); }

// A second call, or one on a moved-from object, ends at the null check. Key presses not yet taken
// are dropped.
void PluginWindow::close() noexcept {
    if (connection_ == nullptr)
        return;
    if (window_ != 0)
        xcb_destroy_window(connection_, window_);
    // Disconnecting does not send what is still queued, so the destroy request is flushed first.
    xcb_flush(connection_);
    xcb_disconnect(connection_);
    connection_ = nullptr;
    grabbed_keys_.clear();
    pending_keys_.clear();
}

// True means the request was sent, not that the window manager granted the size.
bool PluginWindow::resize(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t values[] = { window_side(width), window_side(height) };
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    return xcb_flush(connection_) > 0;
}

// Drains the events that have arrived without waiting for more. The result is sticky: once the
// window counts as closed, later calls return true as well.
bool PluginWindow::poll_events() {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        Reply<xcb_generic_event_t> event(raw);
        // The top bit marks events made with SendEvent, as close requests are. Without the mask,
        // 161 would not match client message 33.
        switch (event->response_type & 0x7F) {
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(raw);
            if (message->data.data32[0] == wm_delete_window_)
                closed_ = true;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(raw)->window == window_)
                closed_ = true;
            break;
        case XCB_KEY_PRESS: {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(raw);
            // The event carries a keycode, which is turned back into the keysym it was grabbed
            // for. Stopping at the first match queues a press once even if the key was grabbed
            // under several modifier sets.
            for (const auto& grabbed : grabbed_keys_) {
                if (grabbed.keycode == press->detail) {
                    pending_keys_.push_back(
                        PendingKey{ grabbed.keysym, static_cast<std::uint16_t>(press->state & k_reported_modifiers) });
                    break;
                }
            }
            break;
        }
        default: break;  // errors of unchecked requests included
        }
    }
    return closed_;
}

// The exchange leaves an empty queue, so each press is handed out once.
std::vector<PendingKey> PluginWindow::take_keys() { return std::exchange(pending_keys_, {}); }

// Restacks the window and also asks for activation, since a manager may handle the two
// differently. If the atom cannot be had, the restacking is still sent.
void PluginWindow::raise() {
    const std::uint32_t above[] = { XCB_STACK_MODE_ABOVE };
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, above);
    if (auto atom = wait_atom(connection_, ask_atom(connection_, "_NET_ACTIVE_WINDOW")))
        send_active_window(connection_, root_, window_, *atom, 1);
    xcb_flush(connection_);
}

void set_host_window_id(std::uint64_t id) noexcept { g_host_window_id.store(id, std::memory_order_relaxed); }

std::uint64_t host_window_id() noexcept { return g_host_window_id.load(std::memory_order_relaxed); }

// Uses a short-lived connection of its own, so it works without any open PluginWindow. Every
// failure ends it silently.
void raise_host_window() {
    const std::uint64_t id = host_window_id();
    if (id == 0 || id > std::numeric_limits<std::uint32_t>::max())
        return;
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    // Owned before the error check, because a failed connection needs the disconnect as well.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(c, xcb_disconnect);
    if (xcb_connection_has_error(c) != 0)
        return;
    xcb_screen_t* screen = screen_of(c, screen_number);
    if (screen == nullptr)
        return;
    auto atom = wait_atom(c, ask_atom(c, "_NET_ACTIVE_WINDOW"));
    if (!atom)
        return;
    send_active_window(c, screen->root, static_cast<xcb_window_t>(id), *atom, 2);
    // A connection closed right behind its last request may have that
    // request dropped by the server; one round trip makes sure it was read.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace orvella::plugins
