/*
 * Drives plug-in editor windows against a real X server that the fixture owns, and checks what
 * other X clients would see of them. A second connection, the observer, reads window properties
 * and sizes, plays the window manager and presses keys, while the window under test talks over its
 * own connection. The server orders requests within one connection but not between two, so tests
 * poll or pause wherever one side depends on the other. Forwarded keys and the host window id are
 * global settings: a test sets them before it opens a window or raises the host, and the fixture
 * clears them before and after.
 */
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_window.hpp"

#include "support/xvfb.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvella::plugins {
namespace {

using namespace std::chrono_literals;

// xcb hands out replies, events and errors as malloc memory that the caller must free. The deleter
// is a plain function pointer, so it has to be given along with the pointer.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* raw) {
    // A null reply is fine here: unique_ptr does not call its deleter on null, and callers can
    // test the result.
    return Reply<T>(raw, &std::free);
}

/** The test's own connection: reads properties, plays the window manager
    and presses keys through XTest. */
class Observer {
public:
    explicit Observer(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Observer() { xcb_disconnect(c_); }

    // xcb_connect reports failure through the connection's error state and not through a null
    // pointer.
    bool ok() const { return xcb_connection_has_error(c_) == 0; }

    xcb_atom_t atom(const std::string& name) {
        // The 0 means "create the atom if it does not exist yet", so a name that no client has
        // used so far still gets a valid atom to compare with.
        auto r = reply(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
        return r ? r->atom : xcb_atom_t{ XCB_ATOM_NONE };
    }

    struct Property {
        xcb_atom_t type;
        int format;
        std::string bytes;
    };
    // An absent property comes back as type NONE and gives nullopt, which keeps it apart from a
    // property that exists but is empty.
    std::optional<Property> property(xcb_window_t w, xcb_atom_t name) {
        // The length limit counts 32-bit units, so 1024 reads up to 4096 bytes. The first 0 leaves
        // the property in place after reading.
        auto r = reply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (!r || r->type == XCB_ATOM_NONE)
            return std::nullopt;
        const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
        // The value length is in bytes whatever the format: one atom of format 32 gives 4. The
        // bytes are copied because the reply is freed on return.
        return Property{ r->type, r->format, std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get()))) };
    }

    std::pair<int, int> size(xcb_window_t w) {
        sync();
        auto r = reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        // No window can have the size -1 by -1, so a failed query cannot pass for a real answer.
        return r ? std::pair<int, int>{ r->width, r->height } : std::pair<int, int>{ -1, -1 };
    }

    bool viewable(xcb_window_t w) {
        auto r = reply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        // Viewable means that the window and all its ancestors are mapped, which is what the
        // server demands before a window may take the focus.
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // A round trip: once the reply is here, the server has handled everything sent earlier on this
    // connection. It tells nothing about requests still under way from the window's own
    // connection.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    /** The first keycode whose first or second keysym is `keysym`. */
    xcb_keycode_t keycode(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        // The reply is one flat table with n keysyms per keycode. With a smallest keycode of 8 and
        // n = 7, a match at index 14 is row 2 and so keycode 10. The second column is the shifted
        // symbol, which is why '1' and '!' can give the same keycode.
        auto r = reply(xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)), nullptr));
        const int n = r->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
        const int count = xcb_get_keyboard_mapping_keysyms_length(r.get());
        for (int i = 0; i * n < count; ++i)
            if (syms[i * n] == keysym || (n > 1 && syms[i * n + 1] == keysym))
                return static_cast<xcb_keycode_t>(setup->min_keycode + i);
        // Real keycodes start at 8, so 0 can stand for "on no key".
        return 0;
    }

    void key(xcb_keycode_t code, bool press) {
        // XTest input passes through the server like that of a real keyboard, so it sets modifiers
        // and triggers key grabs. Events from xcb_send_event would do neither.
        xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void tap(xcb_keycode_t code) {
        key(code, true);
        key(code, false);
    }

    /** Requests of another connection are read when the server gets to
        them: the map comes after the window's properties. */
    void wait_viewable(xcb_window_t w) {
        // Sleeps for up to 400 times 5 ms, about 2 s, then returns whether or not the window is
        // viewable. The caller's own checks have to notice a window that did not appear.
        for (int i = 0; i < 400 && !viewable(w); ++i)
            std::this_thread::sleep_for(5ms);
    }

    void focus(xcb_window_t w) {
        wait_viewable(w);
        // The server refuses the focus to a window that is not viewable, and this unchecked
        // request would not report that, hence the wait before it.
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        sync();
    }

    bool become_window_manager() {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // The server lets one client at a time select substructure redirect on the root and
        // answers a second one with an error. The checked request brings that error back here;
        // null means the role was granted.
        auto error = reply(xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask)));
        return !error;
    }

    /** The next client message of type `type` sent to the root, within `wait`. */
    std::optional<xcb_client_message_event_t> client_message(xcb_atom_t type, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            // Takes events off the queue for good. Those of another kind or type are dropped, so a
            // later call cannot find them.
            while (auto* raw = xcb_poll_for_event(c_)) {
                auto event = reply(raw);
                // The server sets the top bit of response_type on events sent by a client. Without
                // the mask, no such message would compare equal.
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    auto m = *reinterpret_cast<xcb_client_message_event_t*>(raw);
                    if (m.type == type)
                        return m;
                }
            }
            std::this_thread::sleep_for(2ms);
        }
        return std::nullopt;
    }

    void send_client_message(xcb_window_t to, xcb_atom_t first_word) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = to;
        m.type = atom("WM_PROTOCOLS");
        m.data.data32[0] = first_word;
        // With an empty event mask the server delivers the event to the client that created the
        // window, here the connection of the window under test.
        xcb_send_event(c_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        sync();
    }

    void send_destroy_notify(xcb_window_t to, xcb_window_t destroyed) {
        xcb_destroy_notify_event_t d{};
        d.response_type = XCB_DESTROY_NOTIFY;
        d.event = to;
        d.window = destroyed;
        xcb_send_event(c_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&d));
        sync();
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

// Gives each test a server of its own, with an observer connected to it. Windows are locals of the
// test bodies, so they close before TearDown runs and before the server goes away with the
// fixture.
class PluginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.error().empty()) << server_.error();
        display_.emplace(server_.display());
        set_forwarded_keys({});
        set_host_window_id(0);
        observer_.emplace(server_.display());
        ASSERT_TRUE(observer_->ok());
    }
    // Runs even when an assertion in SetUp stopped it halfway; resetting an empty optional does
    // nothing.
    void TearDown() override {
        observer_.reset();
        set_forwarded_keys({});
        set_host_window_id(0);
        display_.reset();
    }

    /** Polls until `done` or two seconds have passed. */
    template <class F>
    static void poll_until(PluginWindow& w, F done, int rounds = 1000) {
        // `done` is asked before each poll but not after the last one, so callers check the
        // outcome themselves. The default of 1000 rounds of 2 ms makes the two seconds; 25 rounds
        // make 50 ms.
        for (int i = 0; i < rounds && !done(); ++i) {
            w.poll_events();
            std::this_thread::sleep_for(2ms);
        }
    }

    /** Grabs of another connection take effect when the server gets to
        them; a press before that is lost, never late. Taps `code` until the
        window reports it, and gives what was reported. */
    std::vector<PendingKey> tap_until_reported(PluginWindow& w, xcb_keycode_t code) {
        std::vector<PendingKey> keys;
        // At most 40 taps with about 50 ms of polling after each, so roughly 2 s. An empty result
        // means that no press was reported.
        for (int attempt = 0; attempt < 40 && keys.empty(); ++attempt) {
            observer_->tap(code);
            poll_until(w, [&] {
                auto more = w.take_keys();
                keys.insert(keys.end(), more.begin(), more.end());
                return !keys.empty();
            }, 25);
        }
        return keys;
    }

    testing::Xvfb server_;
    std::optional<Observer> observer_;
    std::optional<testing::DisplayOverride> display_;
};

TEST_F(PluginWindowTest, OpensTitledTransientOnlyForAUsableHostId) {
    const std::string title = "Égaliseur — Ωmega 音";
    struct Case {
        std::uint64_t host;
        std::optional<std::uint32_t> transient_for;
    };
    // The edges of a 32-bit X window id: 0 stands for no host, 1 and 4294967295 are the smallest
    // and largest usable values, and 4294967296 would be cut to 0 if it were narrowed.
    const Case cases[] = {
        { 0, std::nullopt }, { 1, 1u }, { 4294967295ull, 4294967295u }, { 4294967296ull, std::nullopt } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        set_host_window_id(c.host);
        // X does not allow a window with a side of 0, so a request for 0 by 0 is expected to open
        // as 1 by 1.
        auto window = PluginWindow::open(title, 0, 0);
        ASSERT_TRUE(window) << window.error().message;
        const xcb_window_t id = window->window();
        observer_->wait_viewable(id);
        EXPECT_EQ(observer_->size(id), (std::pair{ 1, 1 }));
        auto name = observer_->property(id, XCB_ATOM_WM_NAME);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->type, XCB_ATOM_STRING);
        EXPECT_EQ(name->bytes, title);
        auto net_name = observer_->property(id, observer_->atom("_NET_WM_NAME"));
        ASSERT_TRUE(net_name);
        EXPECT_EQ(net_name->type, observer_->atom("UTF8_STRING"));
        EXPECT_EQ(net_name->bytes, title);
        auto protocols = observer_->property(id, observer_->atom("WM_PROTOCOLS"));
        ASSERT_TRUE(protocols);
        ASSERT_EQ(protocols->bytes.size(), 4u);
        std::uint32_t atom = 0;
        // Copied out because bytes in a string carry no alignment promise for a 32-bit read.
        std::memcpy(&atom, protocols->bytes.data(), 4);
        EXPECT_EQ(atom, observer_->atom("WM_DELETE_WINDOW"));
        auto transient = observer_->property(id, XCB_ATOM_WM_TRANSIENT_FOR);
        EXPECT_EQ(transient.has_value(), c.transient_for.has_value());
        if (transient && c.transient_for) {
            std::uint32_t value = 0;
            std::memcpy(&value, transient->bytes.data(), 4);
            EXPECT_EQ(value, *c.transient_for);
        }
        EXPECT_TRUE(window->resize(0, 600));
        // The resize travels on the window's connection, so the observer may still see the old
        // size for a while. The comparison after the loop reports a size that did not arrive.
        for (int i = 0; i < 500 && observer_->size(id) != std::pair{ 1, 600 }; ++i)
            std::this_thread::sleep_for(2ms);
        EXPECT_EQ(observer_->size(id), (std::pair{ 1, 600 }));
    }
}

TEST_F(PluginWindowTest, CloseRequestIsRememberedAndOtherEventsAreNot) {
    auto window = PluginWindow::open("Editor", 300, 200);
    ASSERT_TRUE(window) << window.error().message;
    const xcb_window_t id = window->window();
    // A destroy notice that names a different window, followed by a protocol message other than
    // the close request. Neither may count as closing.
    observer_->send_destroy_notify(id, id + 1000);
    observer_->send_client_message(id, observer_->atom("WM_TAKE_FOCUS"));
    // Gives both events time to arrive; without the pause, the checks for false could pass on an
    // empty queue.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(window->poll_events());
    EXPECT_FALSE(window->poll_events());

    observer_->send_client_message(id, observer_->atom("WM_DELETE_WINDOW"));
    bool closed = false;
    // poll_until also calls poll_events and drops its result, so the close request may be read
    // there. The lambda then sees it because the answer stays true.
    poll_until(*window, [&] { return closed = window->poll_events(); });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(window->poll_events()) << "closed stays closed";
}

TEST_F(PluginWindowTest, ForwardedKeysComeBackWithLockAndNumLockMasked) {
    const xcb_keycode_t one = observer_->keycode('1');
    ASSERT_NE(one, 0);
    set_forwarded_keys({
        { 0x20, 0 },              // space
        { 's', 4 },               // Control+s
        { '!', 1 },               // Shift+1, the second keysym of its key
        { 0x0100263a, 0 },        // on no key
    });
    auto window = PluginWindow::open("Keys", 100, 100);
    ASSERT_TRUE(window) << window.error().message;
    // Grabs come in keycode order; the keysym on no key is not grabbed.
    std::vector<std::uint32_t> grabbed_syms;
    for (const auto& g : window->grabbed_keys())
        grabbed_syms.push_back(g.keysym);
    std::sort(grabbed_syms.begin(), grabbed_syms.end());
    EXPECT_EQ(grabbed_syms, (std::vector<std::uint32_t>{ 0x20, '!', 's' }));
    for (const auto& g : window->grabbed_keys())
        EXPECT_EQ(g.keycode, observer_->keycode(g.keysym));

    observer_->focus(window->window());
    // Requests of one connection are handled in order. Once a tap of the key grabbed last has been
    // reported, the grabs before it are in force too, and the single taps below cannot be lost.
    ASSERT_EQ(window->grabbed_keys().back().keysym, 0x20u) << "grabbed last, in keycode order";
    ASSERT_EQ(tap_until_reported(*window, observer_->keycode(0x20)), (std::vector<PendingKey>{ { 0x20, 0 } }));
    // Both locks stay on for the rest of the test, so every later press carries their modifier
    // bits. The expected modifiers are still 0, 4 and 1.
    observer_->tap(observer_->keycode(0xffe5));  // Caps_Lock on
    observer_->tap(observer_->keycode(0xff7f));  // Num_Lock on
    observer_->tap(observer_->keycode(0x20));
    const xcb_keycode_t control = observer_->keycode(0xffe3), shift = observer_->keycode(0xffe1);
    observer_->key(control, true);
    observer_->tap(observer_->keycode('s'));
    observer_->key(control, false);
    observer_->key(shift, true);
    observer_->tap(one);
    observer_->key(shift, false);
    observer_->tap(observer_->keycode('a'));  // not forwarded: the editor's own

    std::vector<PendingKey> keys;
    poll_until(*window, [&] {
        auto more = window->take_keys();
        keys.insert(keys.end(), more.begin(), more.end());
        return keys.size() >= 3;
    });
    // The loop stops at three keys. This extra wait lets an unwanted fourth, such as the 'a', show
    // up and fail the comparison.
    std::this_thread::sleep_for(20ms);
    window->poll_events();
    auto rest = window->take_keys();
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(keys, (std::vector<PendingKey>{ { 0x20, 0 }, { 's', 4 }, { '!', 1 } }));
}

TEST_F(PluginWindowTest, TwoKeysOnOneKeycodeAreReportedOnceAsTheFirst) {
    const xcb_keycode_t one = observer_->keycode('1');
    // Both symbols sit on one key and ask for no modifiers, so a single press matches both
    // entries. Both are listed as grabbed, but the press is reported once, as '1'.
    set_forwarded_keys({ { '1', 0 }, { '!', 0 } });
    auto window = PluginWindow::open("Keys", 100, 100);
    ASSERT_TRUE(window) << window.error().message;
    EXPECT_EQ(window->grabbed_keys(), (std::vector<GrabbedKey>{ { one, '1' }, { one, '!' } }));
    observer_->focus(window->window());
    std::vector<PendingKey> keys = tap_until_reported(*window, one);
    std::this_thread::sleep_for(20ms);
    window->poll_events();
    auto rest = window->take_keys();
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(keys, (std::vector<PendingKey>{ { '1', 0 } }));
}

TEST_F(PluginWindowTest, NoForwardedKeysGrabNothing) {
    auto window = PluginWindow::open("Keys", 100, 100);
    ASSERT_TRUE(window) << window.error().message;
    EXPECT_TRUE(window->grabbed_keys().empty());
    // With the focus on the window, the press does reach it, so an empty list shows that an
    // ungrabbed key is not reported.
    observer_->focus(window->window());
    observer_->tap(observer_->keycode(0x20));
    std::this_thread::sleep_for(20ms);
    window->poll_events();
    EXPECT_TRUE(window->take_keys().empty());
}

TEST_F(PluginWindowTest, RaiseAsksTheWindowManager) {
    // Has to come before raise, because messages to the root reach the clients that selected these
    // events on it. From here on, map requests may be redirected to the observer, so this test
    // does not wait for the window to become viewable.
    ASSERT_TRUE(observer_->become_window_manager());
    const xcb_atom_t active = observer_->atom("_NET_ACTIVE_WINDOW");
    auto window = PluginWindow::open("Raise", 100, 100);
    ASSERT_TRUE(window) << window.error().message;

    window->raise();
    auto own = observer_->client_message(active, 2s);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->window, window->window());
    EXPECT_EQ(own->format, 32);
    EXPECT_EQ(own->data.data32[0], 1u) << "an application asks";

    // No window needs to have this id: the message goes to the root and merely names it.
    set_host_window_id(0x00abcdef);
    raise_host_window();
    auto host = observer_->client_message(active, 2s);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->window, 0x00abcdefu);
    EXPECT_EQ(host->data.data32[0], 2u) << "the user asks";

    for (std::uint64_t none : { std::uint64_t{ 0 }, std::uint64_t{ 4294967296ull } }) {
        SCOPED_TRACE(none);
        set_host_window_id(none);
        raise_host_window();
        // Waits the full 100 ms when nothing comes, which is the expected outcome for both ids.
        EXPECT_FALSE(observer_->client_message(active, 100ms));
    }
}

TEST_F(PluginWindowTest, WithoutDisplayNothingOpens) {
    ::unsetenv("DISPLAY");
    // A usable id, so that the missing display is what keeps raise_host_window from sending.
    set_host_window_id(0x1234);
    auto window = PluginWindow::open("None", 10, 10);
    ASSERT_FALSE(window);
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(window.error().message.rfind("no X11 display: ", 0), 0u) << window.error().message;
    raise_host_window();  // no display: silently nothing
}

} // namespace
} // namespace orvella::plugins
