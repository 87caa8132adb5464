// Windows beside the main one, with real windows on a private X server: asked
// for in a frame they open, are drawn after it and close when no frame asks
// for them; without a layer, switched off or refused by the window system,
// the same body is drawn in a floating window of the main context.
#include "orvella/editors/window/secondary_windows.hpp"
#include "orvella/editors/window/window_loop.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>

namespace orvella::editors {
namespace {

using namespace std::chrono_literals;

/** The main window's program: asks for the windows `windows` names in every
    frame. */
class Asker final : public FrameworkApp {
public:
    // The id names the window from frame to frame, while description and body are handed over anew
    // each time. Tests change them between frames to see what the open window follows.
    struct Wanted {
        std::string id;
        SecondaryWindowDescription description;
        SecondaryBody body;
    };
    std::vector<Wanted> windows;
    int frames = 0;
    std::vector<std::uint64_t> hooked; ///< the windows whose input the hook saw

    // Ids are added on every call and so repeat; tests look for an id in the list and do not count
    // entries.
    void raw_input_hook(std::uint64_t window, bool, std::vector<InputEvent>&) override { hooked.push_back(window); }
    void ui(Ui& ui, NativeWindow&) override {
        // Counted before any window is asked for, so a body that runs during or after the first
        // main frame reads 1.
        ++frames;
        for (const auto& w : windows)
            secondary_window(ui, w.id, w.description, w.body);
    }
};

/** What a body saw, frame by frame. */
struct Seen {
    int frames = 0;
    // Counts frames that reported a close, not whether one was ever seen, so a close reported
    // twice shows up as 2.
    int closes = 0;
    bool embedded = false;
    Rect area{};
    std::optional<SecondaryPlacement> placement{};
    // Grows over all frames until a test clears it, so an event is not lost when several frames
    // pass before the test looks.
    std::vector<InputEvent> events{};
};

// Builds a body that records each frame in `seen` and then runs `also`. It holds `seen` by
// reference, so `seen` must outlive every frame that calls the body.
SecondaryBody watching(Seen& seen, std::function<void(SecondaryFrame&)> also = {}) {
    return [&seen, also = std::move(also)](SecondaryFrame& frame) {
        ++seen.frames;
        seen.closes += frame.close_requested() ? 1 : 0;
        seen.embedded = frame.embedded();
        seen.area = frame.area();
        seen.placement = frame.placement();
        for (const auto& e : frame.ui().input().events)
            seen.events.push_back(e);
        // A mark to find in the window's picture.
        ImGui::GetWindowDrawList()->AddRectFilled({ frame.area().min.x, frame.area().min.y },
                                                  { frame.area().min.x + 40, frame.area().min.y + 30 },
                                                  IM_COL32(200, 40, 10, 255));
        // Runs last, so it finds the present frame already counted in `seen.frames`. The test for
        // emptiness is needed because calling an empty std::function throws.
        if (also)
            also(frame);
    };
}

NativeWindowOptions main_options() {
    NativeWindowOptions o;
    o.title = "main";
    o.app_id = "orvella-test";
    o.size = { 640, 480 };
    return o;
}

SecondaryWindowDescription described(std::string title, Vec2 size, Vec2 min = { 0, 0 }) {
    SecondaryWindowDescription d;
    d.title = std::move(title);
    d.inner_size = size;
    d.min_inner_size = min;
    return d;
}

using testing::ask_window_to_close;
using testing::look_at_window;

// Keeps one server for the whole test, but a session that can be replaced: some tests call
// TearDown() and SetUp() by hand to start each case with a fresh one. The session is reset in
// TearDown(), while `server_` still lives, so its windows close on a running server.
class SecondaryWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.running())
            GTEST_SKIP() << "no private X server: " << server_.error();
        auto opened = WindowSession::open(main_options());
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        session_ = std::move(*opened);
    }
    void TearDown() override { session_.reset(); }

    // Asks the session each time, since a reference kept across a new SetUp() would point into the
    // old session.
    SecondaryWindows& layer() { return session_->secondary_windows(); }
    /** Main frames, the window system's events handled in between, until
        `done` holds (bounded: the server answers when it can). */
    bool frames_until(const std::function<bool()>& done, int limit = 200) {
        // A frame comes before the first look at `done`, so every call with a positive limit draws
        // at least once. With the default limit the waits add up to at most 200 x 20 ms = 4 s.
        for (int i = 0; i < limit; ++i) {
            session_->frame(app_);
            if (done())
                return true;
            // The list is built anew in each pass because the frame just drawn may have opened or
            // closed windows. It does not contain the main window, which is added so that its
            // events end the wait too.
            std::vector<NativeWindow*> all = layer().native_windows();
            all.push_back(&session_->window());
            NativeWindow::wait_for_any_activity(all, 20ms);
        }
        return false;
    }

    testing::XServer server_;
    std::unique_ptr<WindowSession> session_;
    Asker app_;
};

TEST_F(SecondaryWindowsTest, AWindowAskedForOpensDrawsAfterTheMainFrameKeepsItsIdAndClosesWhenNotAsked) {
    Seen seen;
    // Stays at -1 if the body never runs, which no frame count can equal.
    int main_frames_at_body = -1;
    app_.windows.push_back({ "one", described("One", { 300, 200 }, { 200, 150 }),
                             watching(seen, [&](SecondaryFrame&) { main_frames_at_body = app_.frames; }) });
    session_->frame(app_);
    ASSERT_EQ(seen.frames, 1) << "drawn in the frame that asked for it";
    EXPECT_EQ(main_frames_at_body, 1) << "after the main window's frame";
    EXPECT_FALSE(seen.embedded);
    NativeWindow* window = layer().native_window("one");
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->host_window_id(), session_->window().host_window_id());

    // The layer has its window at once, but the size is read from the X server, which may need
    // some frames to reach it.
    ASSERT_TRUE(frames_until([&] { return look_at_window(window->host_window_id()).width == 300; }));
    testing::WindowLook x = look_at_window(window->host_window_id());
    EXPECT_EQ(x.title, "One");
    EXPECT_EQ(x.height, 200);
    EXPECT_EQ(x.min_width, 200);
    EXPECT_EQ(x.min_height, 150);
    ASSERT_TRUE(seen.placement.has_value());
    EXPECT_EQ(seen.placement->inner_size, (Vec2{ 300, 200 }));
    EXPECT_TRUE(seen.area.width() > 250 && seen.area.width() <= 300) << "the inner area less the panel's margin";

    // Its own picture shows what its body drew, with the main window's look.
    window->request_picture();
    // Events gathered so far are dropped, so the picture found below comes from a frame drawn
    // after the request.
    seen.events.clear();
    ASSERT_TRUE(frames_until([&] {
        return std::any_of(seen.events.begin(), seen.events.end(),
                           [](const InputEvent& e) { return e.kind == InputEvent::Kind::Picture; });
    }));
    const auto picture = std::find_if(seen.events.begin(), seen.events.end(), [](const InputEvent& e) {
                             return e.kind == InputEvent::Kind::Picture;
                         })->picture;
    // The index below takes 300 pixels as the length of a row, so another width would make it read
    // the wrong place.
    ASSERT_EQ(picture->width, 300);
    // Ten pixels inside the 40 x 30 mark, at four bytes a pixel. With the area starting at (8, 8),
    // this is row 18 and column 18: (18 * 300 + 18) * 4 = 21672, where the red byte lies, with
    // green after it.
    const auto at = (static_cast<std::size_t>(seen.area.min.y + 10) * 300 + static_cast<std::size_t>(seen.area.min.x + 10)) * 4;
    EXPECT_EQ(picture->pixels[at], 200);
    EXPECT_EQ(picture->pixels[at + 1], 40);
    EXPECT_NE(std::find(app_.hooked.begin(), app_.hooked.end(), window->host_window_id()), app_.hooked.end())
        << "the program edits its input as the main window's";

    // The same id keeps its one window; the title and the limits follow.
    app_.windows[0].description = described("One more", { 500, 500 }, { 220, 160 });
    ASSERT_TRUE(frames_until([&] { return look_at_window(window->host_window_id()).title == "One more"; }));
    EXPECT_EQ(layer().native_window("one"), window);
    EXPECT_EQ(layer().native_windows().size(), 1u);
    x = look_at_window(window->host_window_id());
    EXPECT_EQ(x.width, 300) << "the size is the user's after the first frame";
    EXPECT_EQ(x.min_width, 220);

    // Nothing is asked for from here on, so the next frame closes the window and `window` may no
    // longer be used. The body's count is noted to show that closing does not draw it once more.
    app_.windows.clear();
    const int drawn = seen.frames;
    session_->frame(app_);
    EXPECT_EQ(layer().native_window("one"), nullptr) << "a frame without it closes it";
    EXPECT_TRUE(layer().native_windows().empty());
    EXPECT_EQ(seen.frames, drawn);
}

TEST_F(SecondaryWindowsTest, AWindowKeptOnTopFollowsTheDescriptionOfEachFrame) {
    SecondaryWindowDescription on_top = described("Top", { 300, 200 });
    on_top.always_on_top = true;
    app_.windows.push_back({ "top", on_top, [](SecondaryFrame&) {} });
    session_->frame(app_);
    NativeWindow* window = layer().native_window("top");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->always_on_top()) << "opened on the upper level";

    // The description is changed between frames and the state is read right after a single one, so
    // the layer must pass the change on within that frame.
    app_.windows[0].description.always_on_top = false;
    session_->frame(app_);
    EXPECT_FALSE(window->always_on_top());
    app_.windows[0].description.always_on_top = true;
    session_->frame(app_);
    EXPECT_TRUE(window->always_on_top());
    EXPECT_EQ(layer().native_window("top"), window) << "the same window throughout";
}

// At twice the interface size an editor's window opened taller than its
// screen, its lower part out of reach. Asked larger than the room its
// monitor gives (less 40 across and 60 down), at its opening and after it,
// a window stays within it.
TEST_F(SecondaryWindowsTest, AWindowAskedLargerThanItsScreenStaysWithinTheRoomOfItsMonitor) {
    const std::vector<Rect> monitors = NativeWindow::monitors();
    ASSERT_FALSE(monitors.empty());
    const Rect screen = monitors.front();
    // For a screen of 1280 x 800 the room is 1240 x 740.
    const Vec2 room = window_room_on(screen.size());
    Seen seen;
    std::optional<Vec2> ask_size;
    SecondaryWindowDescription big =
        described("Big", { screen.width() + 300, screen.height() + 200 });
    app_.windows.push_back({ "big", big, watching(seen, [&](SecondaryFrame& frame) {
                                 // Taking the value out makes the body ask once for each size the
                                 // test sets. A body that repeated its request in every frame
                                 // would hide whether the window keeps the size by itself.
                                 if (auto size = std::exchange(ask_size, std::nullopt))
                                     frame.request_inner_size(*size);
                             }) });
    ASSERT_TRUE(frames_until([&] { return seen.frames > 1; }));
    NativeWindow* window = layer().native_window("big");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->inner_size(), room) << "opened within the room";
    ASSERT_TRUE(seen.placement);
    EXPECT_EQ(seen.placement->monitor, screen.size()) << "the body hears its monitor's size";

    // A small size first gives the next request a visible change to make, and shows that a size
    // within the room is taken as asked.
    ask_size = Vec2{ 300, 200 };
    ASSERT_TRUE(frames_until([&] { return window->inner_size() == Vec2{ 300, 200 }; }));
    ask_size = Vec2{ 300, screen.height() * 2 };
    // Waits for any other size, not for the expected one, so a wrong cut fails in the comparison
    // below with both sizes printed instead of running out of passes.
    ASSERT_TRUE(frames_until([&] { return window->inner_size() != Vec2{ 300, 200 }; }));
    // The two axes are cut apart from each other: the width of 300 fits and stays, and only the
    // height is brought down to the room's.
    EXPECT_EQ(window->inner_size(), (Vec2{ 300, room.y }))
        << "a size asked later is cut to the room";
}

/** The colour the X server shows at (`x`, `y`) of `window`, as 0xRRGGBB. */
unsigned long shown_colour(std::uint64_t window, int x, int y) {
    Display* display = glfwGetX11Display();
    // Drawing requests already sent must be carried out before the pixel is read, or an older
    // picture would be seen.
    XSync(display, False);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed read gives a value with all bits set, which no colour masked to 24 bits can equal,
    // so it matches neither the mark nor the background.
    if (image == nullptr)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

TEST_F(SecondaryWindowsTest, AMarkMovedInAWindowOfItsOwnShowsWhereItWentAndNoLongerWhereItWas) {
    // Only the mark moves: the window draws again, and shows, only around
    // it, as it would draw the main window's playhead.
    float shift = 0.0f;
    Rect area{};
    app_.windows.push_back({ "mark", described("Mark", { 300, 200 }), [&](SecondaryFrame& frame) {
                                area = frame.area();
                                ImGui::GetWindowDrawList()->AddRectFilled(
                                    { area.min.x + shift, area.min.y }, { area.min.x + shift + 40, area.min.y + 30 },
                                    IM_COL32(200, 40, 10, 255));
                            } });
    session_->frame(app_);
    NativeWindow* window = layer().native_window("mark");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(frames_until([&] { return look_at_window(window->host_window_id()).width == 300; }));
    // Drawn again in full once mapped: what the server showed before is lost.
    ASSERT_TRUE(frames_until([&] { return shown_colour(window->host_window_id(), static_cast<int>(area.min.x) + 10,
                                                      static_cast<int>(area.min.y) + 10) == 0xc8280a; }));
    // Taken 200 to the right, which the mark never covers: at its farthest, moved by 150, it ends
    // at 190.
    const unsigned long background =
        shown_colour(window->host_window_id(), static_cast<int>(area.min.x) + 200, static_cast<int>(area.min.y) + 10);
    ASSERT_NE(background, 0xc8280aul);
    // The moves cover a jump clear of the old place (0 to 60), a step of one pixel that overlaps
    // it (60 to 61), a second jump (61 to 150) and the way back to the start.
    for (const float to : { 60.0f, 61.0f, 150.0f, 0.0f }) {
        SCOPED_TRACE(to);
        const float from = shift;
        shift = to;
        session_->frame(app_);
        const int y = static_cast<int>(area.min.y) + 10;
        // 0xc8280a is the mark's colour, 200, 40, 10, in hexadecimal. The point lies in the middle
        // of the mark's 40 pixels.
        EXPECT_EQ(shown_colour(window->host_window_id(), static_cast<int>(area.min.x + to) + 20, y), 0xc8280aul);
        // The old middle is bare only after a move of more than the mark's width. From 60 to 61
        // the old middle, 80, is still covered by the mark, which now spans 61 to 101.
        if (std::abs(to - from) > 40.0f) {
            EXPECT_EQ(shown_colour(window->host_window_id(), static_cast<int>(area.min.x + from) + 20, y), background);
        }
    }
}

TEST_F(SecondaryWindowsTest, TheBodyAsksForItsSizeHearsTheCloseOnceAndDrawsOnItsOwnBetweenMainFrames) {
    Seen seen;
    std::optional<Vec2> ask_size;
    bool again = false;
    app_.windows.push_back({ "w", described("W", { 300, 200 }), watching(seen, [&](SecondaryFrame& frame) {
                                 if (auto size = std::exchange(ask_size, std::nullopt))
                                     frame.request_inner_size(*size);
                                 if (again)
                                     frame.request_repaint();
                             }) });
    session_->frame(app_);
    NativeWindow* window = layer().native_window("w");
    ASSERT_NE(window, nullptr);
    ask_size = Vec2{ 420, 260 };
    ASSERT_TRUE(frames_until([&] { return window->inner_size() == Vec2{ 420, 260 }; }));

    ask_window_to_close(window->host_window_id());
    ASSERT_TRUE(frames_until([&] { return seen.closes > 0; }));
    EXPECT_EQ(seen.closes, 1);
    EXPECT_EQ(layer().native_window("w"), window) << "a close closes nothing while the window is asked for";
    session_->frame(app_);
    EXPECT_EQ(seen.closes, 1) << "heard once";

    // A repaint the body asks for draws this window alone.
    again = true;
    // This frame starts the chain: the body asks for a repaint while it is drawn, and so again in
    // each frame that follows.
    session_->frame(app_);
    const int main_frames = app_.frames;
    const int body_frames = seen.frames;
    // Each pass waits for the layer's windows alone and draws what is due. As every drawing asks
    // for the next, five passes must give exactly five body frames, and the main count must not
    // move.
    for (int i = 0; i < 5; ++i) {
        NativeWindow::wait_for_any_activity(layer().native_windows(), 1s);
        layer().draw_due(&app_);
    }
    EXPECT_EQ(app_.frames, main_frames);
    EXPECT_EQ(seen.frames, body_frames + 5);
}

TEST_F(SecondaryWindowsTest, TheLoopServesASecondaryWindowsOwnFrames) {
    // Asked for by the body through its frame, or through the toolkit as an
    // editor drawn in it asks (the earliest of a frame's delays winning).
    for (const bool through_ui : { false, true }) {
        SCOPED_TRACE(through_ui ? "through the toolkit" : "through the frame");
        TearDown();
        SetUp();
        app_.windows.clear();
        // `app_` is kept over both passes and its count goes on, so only the difference belongs to
        // this one.
        const int main_before = app_.frames;
        Seen seen;
        NativeWindow& main = session_->window();
        app_.windows.push_back({ "w", described("W", { 200, 100 }), watching(seen, [&](SecondaryFrame& frame) {
                                     // The body itself ends the loop: in its 30th frame it closes
                                     // the main window, which lets run() return. If the body were
                                     // not drawn again on its own, the count would not get there.
                                     if (seen.frames >= 30) {
                                         main.close();
                                     } else if (through_ui) {
                                         // The short delay comes second. If the first request of a
                                         // frame held, the next drawing would be an hour away.
                                         frame.ui().request_repaint_after(1h);
                                         frame.ui().request_repaint_after(1ms);
                                     } else {
                                         frame.request_repaint_after(1ms);
                                     }
                                 }) });
        session_->run(app_);
        EXPECT_GE(seen.frames, 30);
        EXPECT_LT(app_.frames - main_before, 10) << "the main window drew only when it was due";
    }
}

TEST_F(SecondaryWindowsTest, SwitchedOffOrRefusedTheBodyIsDrawnInsideTheMainWindow) {
    struct Case {
        const char* what;
        bool embedded;
        bool refuse;
    };
    for (const Case c : { Case{ "switched off", true, false }, Case{ "refused", false, true } }) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        int opened = 0;
        layer().set_embedded(c.embedded);
        if (c.refuse)
            layer().set_opener([&](const NativeWindowOptions&) -> Result<std::unique_ptr<NativeWindow>> {
                ++opened;
                return fail(std::string("no more windows"));
            });
        Seen seen;
        app_.windows.push_back({ "w", described("Floating", { 300, 200 }), watching(seen) });
        // A second window shows that the refusal holds for the whole layer: opening "w" fails, and
        // "v" must not lead to another try.
        app_.windows.push_back({ "v", described("Other", { 300, 200 }), watching(seen) });
        session_->frame(app_);
        EXPECT_EQ(layer().native_window("w"), nullptr);
        // A refusal is learned only while the windows are being opened, so that frame draws
        // neither body. It leaves a main frame due, and the next one draws both inside. When
        // switched off, the first frame does so already.
        if (c.refuse) {
            EXPECT_EQ(opened, 1) << "one refusal is enough";
            EXPECT_TRUE(session_->window().take_due_frame()) << "the next main frame draws them inside";
            EXPECT_EQ(seen.frames, 0);
            session_->frame(app_);
            EXPECT_EQ(opened, 1) << "no new try once refused";
        }
        // Both bodies write to the same record, so one drawing of each makes 2.
        EXPECT_EQ(seen.frames, 2);
        EXPECT_TRUE(seen.embedded);
        EXPECT_FALSE(seen.placement.has_value());
        // Dear ImGui takes a window's identity from the part starting at "###", so the title
        // before it can change without making another window.
        ImGuiWindow* floating = ImGui::FindWindowByName("Floating###secondary-w");
        ASSERT_NE(floating, nullptr);
        EXPECT_EQ(floating->Size.x, 300.0f);
        EXPECT_GT(floating->Size.y, 200.0f) << "the inner size below a title bar";
        // The bodies refer to `seen`, which ends with this pass.
        app_.windows.clear();
    }
}

// Stands outside the fixture because SetUp() there opens the session at once, while the window
// manager has to run before any window does.
TEST(SecondaryWindowsUnderAWindowManager, AWindowAskedMaximizedOpensMaximized) {
    testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    testing::WindowManager wm;
    if (!wm.running())
        GTEST_SKIP() << "openbox is not installed";
    auto session = WindowSession::open(main_options());
    ASSERT_TRUE(session.ok()) << session.error().message;
    Asker app;
    Seen seen;
    SecondaryWindowDescription d = described("Big", { 300, 200 });
    d.maximized = true;
    app.windows.push_back({ "big", d, watching(seen) });
    bool maximized = false;
    for (int i = 0; i < 400 && !maximized; ++i) {
        (*session)->frame(app);
        // The window manager answers in its own time, so the state is read anew from each frame's
        // placement, which must be present before it is looked into.
        maximized = seen.placement && seen.placement->maximized;
        NativeWindow::wait_for_any_activity((*session)->secondary_windows().native_windows(), 20ms);
    }
    ASSERT_TRUE(maximized);
    EXPECT_GT(seen.placement->inner_size.x, 300.0f);
}

TEST(SecondaryWindowWithoutALayer, DrawsInAFloatingWindowThatTakesItsSizeAndItsClose) {
    testing::Harness h({ 800, 600 });
    Seen seen;
    std::optional<Vec2> ask;
    const auto body = watching(seen, [&](SecondaryFrame& frame) {
        if (auto size = std::exchange(ask, std::nullopt))
            frame.request_inner_size(*size);
    });
    // Every call asks with the same id and the same 300 x 200, so a size the body requests has to
    // outlast the description repeated after it.
    const auto frame = [&] {
        h.frame([&](Ui& ui) { secondary_window(ui, "alone", described("Alone", { 300, 200 }, { 200, 100 }), body); });
    };
    frame();
    ASSERT_EQ(seen.frames, 1);
    EXPECT_TRUE(seen.embedded);
    const Rect first = seen.area;
    // Centred in 800, a window 300 wide starts at (800 - 300) / 2 = 250, and its inner area no
    // farther left.
    EXPECT_GT(first.min.x, 200.0f) << "in the middle of the main window";
    ask = Vec2{ 400, 250 };
    // The body asks for the size while the first of these frames is drawn, and the second shows
    // it.
    frame();
    frame();
    // Differences are compared so that margins cancel out: 400 - 300 = 100 across and 250 - 200 =
    // 50 down.
    EXPECT_NEAR(seen.area.width() - first.width(), 100.0f, 0.5f);
    EXPECT_NEAR(seen.area.height() - first.height(), 50.0f, 0.5f);

    ImGuiWindow* floating = ImGui::FindWindowByName("Alone###secondary-alone");
    ASSERT_NE(floating, nullptr);
    const ImRect bar = floating->TitleBarRect();
    // The middle of the close button: in from the bar's right end by the padding and half a font
    // size, as the button is one font size wide.
    const Vec2 close{ bar.Max.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() * 0.5f,
                      (bar.Min.y + bar.Max.y) * 0.5f };
    // The pointer rests over the button for a frame before the click, since Dear ImGui settles
    // what is hovered from frame to frame.
    h.move_to(close).next_frame().click(close);
    for (int i = 0; i < 4 && seen.closes == 0; ++i)
        frame();
    EXPECT_EQ(seen.closes, 1);
    frame();
    EXPECT_EQ(seen.closes, 1) << "asked for again, it stays, and the close is not heard twice";
}

} // namespace
} // namespace orvella::editors
