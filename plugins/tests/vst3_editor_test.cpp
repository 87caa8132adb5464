/*
 * Drives a VST3 instance from both ends: the tests call the component handler and plug frame that
 * the test module stored in the shared record, as a plug-in would, and then check what the
 * instance gives back from its poll. The first fixture works without a window; the second puts a
 * virtual X server under it and opens real editor windows. Requests made by the plug-in's side are
 * queued or deferred, so a test has to poll before it can see their effect. The record outlives
 * each test and is reset before the instance is created.
 */
#include "orvella/plugins/vst3_host.hpp"

#include "support/xvfb.hpp"
#include "vst3/module_access.hpp"
#include "vst3/vst3_abi.hpp"

#include "orvella/testing/log_capture.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <thread>

namespace orvella::plugins {
namespace {

using namespace vst3;
using namespace std::chrono_literals;
using testing::Vst3TestRecord;

using Requests = std::vector<PluginRequest>;

/** A handler of the plug-in's side that counts its calls and references. */
struct Handler final : ITimerHandler, IEventHandler {
    // Starts at 1 for the test's own reference. Handlers live on the stack and release() deletes
    // nothing, so a count of 2 means the run loop holds one and 1 means it has given it back.
    int refs = 1;
    int timer_calls = 0;
    std::vector<int> fds_set;
    tresult queryInterface(TUIDPtr, void**) override { return kNoInterface; }
    std::uint32_t addRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t release() override { return static_cast<std::uint32_t>(--refs); }
    void onTimer() override { ++timer_calls; }
    void onFDIsSet(int fd) override { fds_set.push_back(fd); }
};

class Vst3ServiceTest : public ::testing::Test {
protected:
    // The record is cleared before creation, because creation is what fills in the handler.
    // Clearing it afterwards would wipe the pointer that the tests call through.
    void SetUp() override {
        record = Vst3TestRecord {};
        auto made = Vst3Instance::create(testing::vst3_descriptor(testing::component_class));
        ASSERT_TRUE(made.ok()) << made.error().message;
        instance = std::move(*made);
        ASSERT_NE(record.handler, nullptr);
    }

    Vst3TestRecord& record = testing::vst3_record();
    std::unique_ptr<Vst3Instance> instance;
};

// Three edits of two parameters stay three requests: the two for parameter 2 are not merged, since
// the processor must get them in the order of the window. Only known_values() folds them, so
// parameter 2 ends at 0.4 and not at 0.3.
TEST_F(Vst3ServiceTest, WindowEditsComeInCallOrderBeforeTheRestart) {
    log::testing::LogCapture log("orvella_plugins::vst3");
    record.handler->performEdit(2, 0.3);
    record.handler->performEdit(1, 0.9);
    record.handler->performEdit(2, 0.4);
    record.handler->restartComponent(restart::kLatencyChanged);
    const Requests expected { request::ParamChanged { 2, 0.3 }, request::ParamChanged { 1, 0.9 },
                              request::ParamChanged { 2, 0.4 }, request::Restart {} };
    EXPECT_EQ(instance->poll(), expected);
    EXPECT_EQ(instance->known_values().at(2), 0.4);
    EXPECT_TRUE(instance->poll().empty()) << "taken once";
    EXPECT_TRUE(log.contains("VST3 plugin: values set in its window, for its processor plugin=Test edits=3"));
    EXPECT_TRUE(log.contains("VST3 plugin: to deactivate and activate again plugin=Test flags=8"));
}

TEST_F(Vst3ServiceTest, RestartFlagsBecomeTheirNotices) {
    struct Case {
        std::int32_t flags;
        Requests expected;
    };
    // Several flags can lead to one request: reload and I/O change together give a single Restart.
    // Where both kinds are present, Restart comes before RescanParams. The parameter rows yield no
    // ParamChanged, as the controller's values still equal the known ones.
    const Case cases[] = {
        { restart::kLatencyChanged, { request::Restart {} } },
        { restart::kReloadComponent | restart::kIoChanged, { request::Restart {} } },
        { restart::kParamValuesChanged, { request::RescanParams {} } },
        { restart::kLatencyChanged | restart::kParamValuesChanged, { request::Restart {}, request::RescanParams {} } },
        { 0x10 | 0x20 | 0x200, {} },  // titles, MIDI assignment, routing: taken and dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        record.handler->restartComponent(c.flags);
        EXPECT_EQ(instance->poll(), c.expected);
    }
}

// Entries 0 and 2 of the controller's values belong to parameters 1 and 3. Parameter 2 stays at
// 0.0 and is not sent, so the first poll holds two changes and the rescan.
TEST_F(Vst3ServiceTest, ValuesTheControllerMovedAreSentEvenWhenNaN) {
    log::testing::LogCapture log("orvella_plugins::vst3");
    record.controller_values[0] = std::nan("");
    record.controller_values[2] = 0.5;
    record.handler->restartComponent(restart::kParamValuesChanged);
    auto first = instance->poll();
    ASSERT_EQ(first.size(), 3u);
    // The NaN change is taken apart by hand because comparing it with an expected request would
    // fail: NaN is unequal to itself.
    const auto* nan_change = std::get_if<request::ParamChanged>(&first[0]);
    ASSERT_NE(nan_change, nullptr);
    EXPECT_EQ(nan_change->id, 1u);
    EXPECT_TRUE(std::isnan(nan_change->value));
    EXPECT_EQ(first[1], PluginRequest(request::ParamChanged { 3, 0.5 }));
    EXPECT_EQ(first[2], PluginRequest(request::RescanParams {}));
    EXPECT_TRUE(log.contains("values changed in the controller, sent to the processor plugin=Test moved=2"));

    // Nothing moved since the last poll. Parameter 3 now matches its known 0.5 and drops out,
    // while the NaN of parameter 1 compares unequal again and is sent a second time.
    record.handler->restartComponent(restart::kParamValuesChanged);
    auto second = instance->poll();
    ASSERT_EQ(second.size(), 2u) << "NaN never equals what was known";
    EXPECT_EQ(std::get<request::ParamChanged>(second[0]).id, 1u);
    EXPECT_EQ(second[1], PluginRequest(request::RescanParams {}));
}

TEST_F(Vst3ServiceTest, WithoutAControllerThereIsNoEditorEvenAfterLoadingState) {
    auto made = Vst3Instance::create(testing::vst3_descriptor(testing::no_controller_class));
    ASSERT_TRUE(made.ok());
    auto& lonely = **made;
    EXPECT_FALSE(lonely.has_gui());
    // Saving and loading back a valid state shows that a successful load does not change the
    // answer about the editor.
    auto blob = lonely.save_state();
    ASSERT_TRUE(blob);
    EXPECT_TRUE(lonely.load_state(*blob));
    EXPECT_FALSE(lonely.has_gui());
    auto opened = lonely.open_gui("x");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "this plugin has no editor for this system");
    EXPECT_TRUE(lonely.poll().empty());
}

TEST_F(Vst3ServiceTest, EditorSupportIsAskedOnceAndTheViewReleased) {
    record.x11_supported = false;
    EXPECT_FALSE(instance->has_gui());
    EXPECT_EQ(record.views_alive, 0);
    record.x11_supported = true;
    EXPECT_FALSE(instance->has_gui()) << "the first answer is kept";
    // Refusing again makes the expected error hold whether open_gui relies on the kept answer or
    // asks a view anew.
    record.x11_supported = false;
    auto opened = instance->open_gui("x");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "this plugin has no editor for this system") << "x11 refused";
}

class Vst3EditorTest : public Vst3ServiceTest {
protected:
    // The server check comes first, so that a failed start is reported with its own text. The
    // display override and the host window id are set before the base fixture creates the
    // instance.
    void SetUp() override {
        ASSERT_TRUE(server_.error().empty()) << server_.error();
        display_.emplace(server_.display());
        set_host_window_id(0);
        Vst3ServiceTest::SetUp();
    }
    // The instance has to go while the server still runs. Left to the destructors, the members of
    // this class, server included, would be destroyed before the instance held by the base class.
    void TearDown() override {
        instance.reset();
        display_.reset();
    }

    std::pair<int, int> size_of(std::uintptr_t window) {
        return testing::window_size(server_.display(), static_cast<std::uint32_t>(window));
    }

    // Asks over a connection of its own, as the X server tells any client about any window. A
    // window that is gone gives a null reply and so an empty list.
    std::vector<xcb_window_t> children_of(std::uintptr_t window) {
        xcb_connection_t* c = xcb_connect(server_.display().c_str(), nullptr);
        std::vector<xcb_window_t> children;
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(window)), nullptr)) {
            const xcb_window_t* first = xcb_query_tree_children(tree);
            // The child ids lie inside the reply's memory, so they are copied out before it is
            // freed.
            children.assign(first, first + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        xcb_disconnect(c);
        return children;
    }

    // Sends the message a window manager sends when the user closes a window. With an empty event
    // mask the server delivers it to the client that created the window, here the host's own
    // connection.
    void close_by_window_manager(std::uintptr_t window) {
        xcb_connection_t* c = xcb_connect(server_.display().c_str(), nullptr);
        const auto atom = [&](const char* name) {
            auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
            const xcb_atom_t a = reply != nullptr ? reply->atom : 0;
            std::free(reply);
            return a;
        };
        xcb_client_message_event_t m {};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = static_cast<xcb_window_t>(window);
        m.type = atom("WM_PROTOCOLS");
        m.data.data32[0] = atom("WM_DELETE_WINDOW");
        xcb_send_event(c, 0, m.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        // Waiting for any reply flushes the request and proves that the server has handled it.
        // Without this round trip, disconnecting could drop the event while it is still buffered.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }

    // Finds the run loop the way a plug-in does, through the frame. It needs an open editor, since
    // the frame is null otherwise, and the returned pointer is borrowed and must not be used after
    // closing.
    IRunLoop* run_loop() {
        void* out = nullptr;
        EXPECT_EQ(record.frame->queryInterface(iid::IRunLoop.data(), &out), kResultOk);
        auto* loop = static_cast<IRunLoop*>(out);
        loop->release();  // the frame itself keeps it alive
        return loop;
    }

    testing::Xvfb server_;
    std::optional<testing::DisplayOverride> display_;
};

TEST_F(Vst3EditorTest, WindowTakesTheViewSizeWithOneHundredPixelsAtLeast) {
    struct Case {
        std::int32_t width, height;
        bool size_fails;
        std::pair<int, int> window;
    };
    // The minimum applies to each side alone: 80 by 600 becomes 100 by 600, while a height of
    // exactly 100 is kept. When the view cannot tell its size, 640 by 480 is used and the zeros
    // are ignored.
    const Case cases[] = {
        { 80, 600, false, { 100, 600 } },
        { 320, 100, false, { 320, 100 } },
        { 320, 101, false, { 320, 101 } },
        { 0, 0, true, { 640, 480 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        record.view_width = c.width;
        record.view_height = c.height;
        record.size_fails = c.size_fails;
        ASSERT_TRUE(instance->open_gui("Editor").ok());
        EXPECT_EQ(size_of(record.attached_parent), c.window);
        // Closing lets the next case create a new window; a second open on an open editor would
        // keep the first one and its size.
        instance->close_gui();
    }
}

TEST_F(Vst3EditorTest, OpeningTwiceKeepsOneEmbeddedEditor) {
    EXPECT_TRUE(instance->has_gui());
    ASSERT_TRUE(instance->open_gui("Editor").ok());
    ASSERT_TRUE(instance->open_gui("Editor").ok());
    EXPECT_EQ(record.attached_calls, 1);
    EXPECT_EQ(record.views_alive, 1);
    EXPECT_TRUE(instance->is_gui_open());
    const auto parent = record.attached_parent;
    EXPECT_EQ(children_of(parent), std::vector<xcb_window_t> { record.child_window });

    instance->close_gui();
    EXPECT_FALSE(instance->is_gui_open());
    EXPECT_EQ(record.removed_calls, 1);
    EXPECT_EQ(record.views_alive, 0);
    EXPECT_EQ(record.frame, nullptr) << "the view was told to drop its frame";
    EXPECT_EQ(size_of(parent), (std::pair { -1, -1 })) << "window gone";
}

TEST_F(Vst3EditorTest, FailedAttachLeavesNoWindowNoFrameNoView) {
    record.attached_fails = true;
    auto opened = instance->open_gui("Editor");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "the plugin could not open its editor");
    EXPECT_FALSE(instance->is_gui_open());
    EXPECT_EQ(record.views_alive, 0);
    EXPECT_EQ(record.frame, nullptr);
    EXPECT_EQ(size_of(record.attached_parent), (std::pair { -1, -1 }));
}

TEST_F(Vst3EditorTest, ClosedByTheWindowManagerGivesOneNotice) {
    ASSERT_TRUE(instance->open_gui("Editor").ok());
    close_by_window_manager(record.attached_parent);
    Requests seen;
    // The event travels through the X server, so it may not be there at the first poll. The loop
    // stops at the first notice and gives up after 200 tries of 5 ms, about a second.
    for (int attempt = 0; attempt < 200 && seen.empty(); ++attempt) {
        seen = instance->poll();
        if (seen.empty())
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(seen, Requests { request::GuiClosed {} });
    EXPECT_FALSE(instance->is_gui_open());
    EXPECT_EQ(record.views_alive, 0);
    EXPECT_TRUE(instance->poll().empty());
}

TEST_F(Vst3EditorTest, TimersFireOncePerPollAndOnlyWhileOpen) {
    Handler timer;
    ASSERT_TRUE(instance->open_gui("Editor").ok());
    ASSERT_EQ(run_loop()->registerTimer(&timer, 10), kResultOk);
    EXPECT_TRUE(instance->poll().empty());
    EXPECT_EQ(timer.timer_calls, 0) << "not due yet";
    // Each 50 ms sleep spans five periods of the 10 ms timer, yet one poll makes one call, so the
    // count equals the number of polls.
    for (int k = 1; k <= 3; ++k) {
        std::this_thread::sleep_for(50ms);
        instance->poll();
        EXPECT_EQ(timer.timer_calls, k) << "a late timer is not caught up";
    }
    EXPECT_EQ(timer.refs, 2);
    instance->close_gui();
    EXPECT_EQ(timer.refs, 1) << "a closed editor's timers go with it";
    // Two periods pass, so a timer still registered would be due at the next poll.
    std::this_thread::sleep_for(20ms);
    instance->poll();
    EXPECT_EQ(timer.timer_calls, 3);
}

TEST_F(Vst3EditorTest, DescriptorHandlersRunOnlyWhenReady) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Handler handler;
    ASSERT_TRUE(instance->open_gui("Editor").ok());
    ASSERT_EQ(run_loop()->registerEventHandler(&handler, fds[0]), kResultOk);
    instance->poll();
    EXPECT_TRUE(handler.fds_set.empty());
    // The byte makes the read end ready. The earlier poll found the pipe empty and made no call.
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    instance->poll();
    EXPECT_EQ(handler.fds_set, std::vector<int> { fds[0] });
    EXPECT_EQ(handler.refs, 2);
    instance->close_gui();
    EXPECT_EQ(handler.refs, 1);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(Vst3EditorTest, ResizeAskedByTheViewIsCarriedOutAtThePoll) {
    ASSERT_TRUE(instance->open_gui("Editor").ok());
    // A rectangle away from the origin shows that only its size counts: 405 - 5 = 400 and 255 - 5
    // = 250. The view is then told a rectangle ending at 400 and 250.
    ViewRect rect { 5, 5, 405, 255 };
    ASSERT_EQ(record.frame->resizeView(nullptr, &rect), kResultOk);
    EXPECT_EQ(record.on_size_calls, 0);
    instance->poll();
    EXPECT_EQ(record.on_size_calls, 1);
    EXPECT_EQ(record.last_size.right, 400);
    EXPECT_EQ(record.last_size.bottom, 250);
    std::pair<int, int> size;
    // The window's new size is read over another connection and may lag behind the poll. The last
    // reading stays in size, so a timeout reports what the window had reached.
    for (int attempt = 0; attempt < 200 && (size = size_of(record.attached_parent)) != std::pair { 400, 250 };
         ++attempt)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(size, (std::pair { 400, 250 }));
}

} // namespace
} // namespace orvella::plugins
