/*
 * Drives real window sessions on a private X server and checks what frames draw, when they run and
 * which input they receive. The fixture opens a session; a scripted app supplies the body of a
 * frame and records the events the frame was given. Tests change something through Xlib, xcb or
 * the window's own calls, then run frames until the app or the server shows the result. Such waits
 * have a time limit, because X requests and answers arrive asynchronously. A picture asked for in
 * one frame comes back as an event in a later one, so at least one more frame has to run.
 */
#include "orvella/editors/window/window_loop.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/XF86keysym.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <imgui.h>
// Xlib's macros would shadow names of the test framework and of ours.
#undef None
#undef Bool
#undef Status

#include <atomic>
#include <functional>
#include <optional>
#include <poll.h>
#include <thread>

namespace orvella::editors {
namespace {

using namespace std::chrono_literals;
using Kind = InputEvent::Kind;

NativeWindowOptions small_window() {
    NativeWindowOptions o;
    o.title = "frames";
    o.app_id = "orvella-test";
    o.size = { 320, 200 };
    return o;
}

class ScriptApp final : public FrameworkApp {
public:
    std::function<void(Ui&, NativeWindow&)> body;
    // Grows from frame to frame until a test clears it; a test that waits for a second picture
    // must clear it first, or find() returns the old one.
    std::vector<InputEvent> seen;
    std::optional<bool> focused; ///< as the last frame's input was given
    void raw_input_hook(std::uint64_t, bool focus, std::vector<InputEvent>&) override { focused = focus; }
    void ui(Ui& ui, NativeWindow& window) override {
        for (const auto& e : ui.input().events)
            seen.push_back(e);
        if (body)
            body(ui, window);
    }
    // Opaque blue, read back as { 0, 0, 255, 255 }: the background value in the pixel checks.
    std::array<float, 4> clear_color() const override { return { 0.0f, 0.0f, 1.0f, 1.0f }; }

    // Returns the earliest match or null. The pointer leads into `seen`, so clearing the list or
    // running a frame that adds events can make it invalid.
    const InputEvent* find(Kind kind) const {
        for (const auto& e : seen)
            if (e.kind == kind)
                return &e;
        return nullptr;
    }
};

/** Runs frames as the loop would until `done` holds; bounded, since the X
    server and the window manager answer when they can. */
bool run_until(WindowSession& session, ScriptApp& app, const std::function<bool()>& done,
               std::chrono::seconds limit = 20s) {
    // The limit is looked at between frames, so a frame in progress is not cut short. `done` is
    // asked after each frame, and the wait between rounds keeps the loop from spinning while the
    // server has nothing to say.
    const auto until = NativeWindow::Clock::now() + limit;
    while (NativeWindow::Clock::now() < until) {
        session.frame(app);
        if (done())
            return true;
        session.window().wait_for_activity(50ms);
    }
    return false;
}

class WindowLoopTest : public ::testing::Test {
protected:
    // Skipping or failing here also keeps the test body from running, so bodies can use session_
    // without checking it.
    void SetUp() override {
        if (!server_.running())
            GTEST_SKIP() << "no private X server: " << server_.error();
        auto opened = WindowSession::open(small_window());
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        session_ = std::move(*opened);
    }
    // Closes the window while the server object still exists. After a skip session_ is empty and
    // this does nothing.
    void TearDown() override { session_.reset(); }

    testing::XServer server_;
    std::unique_ptr<WindowSession> session_;
};

TEST_F(WindowLoopTest, FramesAreDrawnAndReadBackTopRowFirst) {
    ScriptApp app;
    int frames = 0;
    app.body = [&](Ui&, NativeWindow& window) {
        if (frames++ == 0)
            window.request_picture();
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 320, 200 });
        ImGui::Begin("##all", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled({ 10, 20 }, { 60, 50 }, IM_COL32(200, 40, 10, 255));
        // Text of the very first frame: its glyphs are uploaded while it draws.
        draw->AddText(ImGui::GetFont(), 40.0f, { 100, 100 }, IM_COL32(255, 255, 255, 255), "WWWW");
        ImGui::End();
    };
    ASSERT_TRUE(run_until(*session_, app, [&] { return app.find(Kind::Picture) != nullptr; }));
    const RgbaPicture& picture = *app.find(Kind::Picture)->picture;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
        return std::array<int, 4>{ picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2],
                                   picture.pixels[at + 3] };
    };
    // The rectangle covers x from 10 to 59 and y from 20 to 49: (10, 20) is its first pixel, while
    // (9, 20), (35, 19) and (60, 35) lie just outside. In a flipped picture row 165 would show row
    // 34 of the drawing, which is inside the rectangle.
    EXPECT_EQ(pixel(35, 35), (std::array<int, 4>{ 200, 40, 10, 255 }));
    EXPECT_EQ(pixel(10, 20), (std::array<int, 4>{ 200, 40, 10, 255 }));
    EXPECT_EQ(pixel(9, 20), (std::array<int, 4>{ 0, 0, 255, 255 }));
    EXPECT_EQ(pixel(35, 19), (std::array<int, 4>{ 0, 0, 255, 255 }));
    EXPECT_EQ(pixel(60, 35), (std::array<int, 4>{ 0, 0, 255, 255 }));
    EXPECT_EQ(pixel(35, 200 - 35), (std::array<int, 4>{ 0, 0, 255, 255 })) << "rows upside down";
    int lit = 0;
    // Counts pixels with both red and green above 200. The blue background has neither, so only
    // the white text can count.
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 220; ++x)
            lit += pixel(x, y)[0] > 200 && pixel(x, y)[1] > 200;
    EXPECT_GT(lit, 200) << "the first frame's text is drawn with its glyphs";
    EXPECT_EQ(app.seen.size(), 1u) << "one picture, no other event";
}

/** Text of 40 points at (100, 100) over the blue clear colour; asks for a
    picture of its first frame. */
void text_frames(ScriptApp& app) {
    // The counter lives in the lambda itself, so each app set up here has its own first frame.
    // Later pictures are requested by the test.
    app.body = [frames = 0](Ui&, NativeWindow& window) mutable {
        if (frames++ == 0)
            window.request_picture();
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 320, 200 });
        ImGui::Begin("##all", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), 40.0f, { 100, 100 }, IM_COL32(255, 255, 255, 255),
                                            "WWWW");
        ImGui::End();
    };
}

// Looks only at the 120 x 40 area from (100, 100), where the text starts. The picture must be at
// least 220 x 140.
int lit_text_pixels(const RgbaPicture& picture) {
    int lit = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 220; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)
                                    + static_cast<std::size_t>(x)) * 4;
            lit += picture.pixels[at] > 200 && picture.pixels[at + 1] > 200;
        }
    return lit;
}

TEST_F(WindowLoopTest, WindowsSharingFontsDrawTextAlsoAfterOneOfThemCloses) {
    ScriptApp main_app;
    text_frames(main_app);
    ASSERT_TRUE(run_until(*session_, main_app, [&] { return main_app.find(Kind::Picture) != nullptr; }));
    EXPECT_GT(lit_text_pixels(*main_app.find(Kind::Picture)->picture), 200);
    {
        auto second = WindowSession::open(small_window(), session_->ui().shared_fonts());
        ASSERT_TRUE(second.ok()) << second.error().message;
        ScriptApp second_app;
        text_frames(second_app);
        ASSERT_TRUE(run_until(**second, second_app, [&] { return second_app.find(Kind::Picture) != nullptr; }));
        EXPECT_GT(lit_text_pixels(*second_app.find(Kind::Picture)->picture), 200) << "the second window's text";
        // Both draw in turn, as the loop of a program with two windows does.
        main_app.seen.clear();
        session_->window().request_picture();
        ASSERT_TRUE(run_until(*session_, main_app, [&] { return main_app.find(Kind::Picture) != nullptr; }));
        EXPECT_GT(lit_text_pixels(*main_app.find(Kind::Picture)->picture), 200) << "while the second is open";
    }
    // The second window took its renderer's font texture with it.
    main_app.seen.clear();
    session_->window().request_picture();
    ASSERT_TRUE(run_until(*session_, main_app, [&] {
        return main_app.find(Kind::Picture) != nullptr;
    }));
    EXPECT_GT(lit_text_pixels(*main_app.find(Kind::Picture)->picture), 200) << "after the second closed";
}

TEST_F(WindowLoopTest, AFrameLikeTheLastDrawsNothingUntilItChangesOrTheWindowLostItsPixels) {
    // Edges with coverage, translucent colours over each other, text and a
    // clip rectangle cutting a shape.
    ScriptApp app;
    float shift = 0.0f;
    bool ask = false;
    app.body = [&](Ui&, NativeWindow& window) {
        if (std::exchange(ask, false))
            window.request_picture();
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 320, 200 });
        ImGui::Begin("##all", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled({ 10.3f + shift, 20.6f }, { 90.7f, 70.2f }, IM_COL32(82, 160, 255, 200), 2.0f);
        draw->AddCircleFilled({ 70, 60 }, 25.5f, IM_COL32(255, 80, 20, 120));
        draw->AddLine({ 0, 199 }, { 319, 3 }, IM_COL32(255, 255, 255, 180), 1.5f);
        draw->AddText(ImGui::GetFont(), 23.0f, { 120.4f, 90.2f }, IM_COL32(236, 237, 240, 255), "take 12");
        draw->PushClipRect({ 200.5f, 10.5f }, { 260.5f, 60.5f }, true);
        draw->AddRectFilled({ 180, 0 }, { 300, 100 }, IM_COL32(30, 200, 90, 160), 6.0f);
        draw->PopClipRect();
        ImGui::End();
    };
    const auto picture = [&] {
        app.seen.clear();
        ask = true;
        session_->frame(app); // drawn and read back
        session_->frame(app); // the picture arrives with this frame's events
        // An empty result stands for a picture that did not arrive; the size check on the first
        // one, 320 * 200 * 4 = 256000 bytes, catches that before anything is compared.
        const InputEvent* event = app.find(Kind::Picture);
        return event != nullptr ? event->picture->pixels : std::vector<std::uint8_t>{};
    };
    const GlRenderer& renderer = session_->renderer();
    session_->frame(app); // the fonts' first upload
    const auto first = picture();
    ASSERT_EQ(first.size(), 320u * 200u * 4u);

    // `drawn` and `reused` add up to the three frames run after `before`: a change costs one drawn
    // frame, and the two after it match their predecessor again.
    struct Step {
        const char* what;
        std::function<void()> before;
        std::uint64_t drawn;
        std::uint64_t reused;
    };
    Display* display = glfwGetX11Display();
    const Step steps[] = {
        { "nothing changed", [] {}, 0, 3 },
        { "a picture is read back", [&] { session_->window().request_picture(); }, 1, 2 },
        { "the window was uncovered", [&] {
              // Width and height 0 mean the rest of the window, and True asks the server for
              // Expose events. XSync waits until the request is handled, so the event is there
              // before the next frame.
              XClearArea(display, session_->window().host_window_id(), 0, 0, 0, 0, True);
              XSync(display, False);
          }, 1, 2 },
        { "a texture was made (its name may be one drawn before)", [&] {
              const std::uint8_t red[4] = { 255, 0, 0, 255 };
              session_->ui().texture_uploader()->upload("dot", 1, 1, red, {});
          }, 1, 2 },
        { "a shape moved", [&] { shift = 0.5f; }, 1, 2 },
        { "and stays", [] {}, 0, 3 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        const auto drawn = renderer.frames_drawn();
        const auto reused = renderer.frames_reused();
        for (int i = 0; i < 3; ++i)
            session_->frame(app);
        EXPECT_EQ(renderer.frames_drawn() - drawn, step.drawn);
        EXPECT_EQ(renderer.frames_reused() - reused, step.reused);
    }
    // A picture always draws: what it reads is the frame as drawn now.
    const auto moved = picture();
    // shift is still 0.5 from the steps, so the shape's left edge is at 10.8 instead of 10.3.
    // Setting it back must give the first picture byte for byte, whatever was drawn or reused in
    // between.
    EXPECT_FALSE(moved == first);
    shift = 0.0f;
    EXPECT_TRUE(picture() == first);
}

/** Key presses and releases through the X server's test extension, as a
    keyboard would send them. */
class FakeKeyboard {
public:
    // Two connections to the server named by DISPLAY: Xlib translates key symbols, xcb sends the
    // events. Either can fail to open, so ready() has to hold before key() is used.
    FakeKeyboard() : connection_(xcb_connect(nullptr, nullptr)), display_(XOpenDisplay(nullptr)) {}
    ~FakeKeyboard() {
        xcb_disconnect(connection_);
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    bool ready() const { return display_ != nullptr && xcb_connection_has_error(connection_) == 0; }
    // The test extension takes keycodes, so the symbol is looked up in the keyboard mapping first.
    // Flushing sends each event at once instead of leaving it in the client's buffer.
    void key(KeySym sym, bool down) {
        const auto code = XKeysymToKeycode(display_, sym);
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }
    // The held key goes down first and up last: tap(XK_c, XK_Control_L) sends Control down, C
    // down, C up, Control up. With 0 nothing is held.
    void tap(KeySym sym, KeySym held = 0) {
        if (held != 0)
            key(held, true);
        key(sym, true);
        key(sym, false);
        if (held != 0)
            key(held, false);
    }

private:
    xcb_connection_t* connection_;
    Display* display_;
};

// Turns an event into a short line, so a failed comparison prints readable lists. Key lines name
// only shift and command; a kind without a case becomes "other" and still breaks the comparison.
std::string describe(const InputEvent& e) {
    switch (e.kind) {
    case Kind::Modifiers:
        return std::string("mods") + (e.modifiers.shift ? " shift" : "") + (e.modifiers.ctrl ? " ctrl" : "")
               + (e.modifiers.command ? " command" : "") + (e.modifiers.alt ? " alt" : "");
    case Kind::Key:
        return std::string(key_name(e.key)) + (e.pressed ? " down" : " up")
               + (e.physical_key ? std::string(" at ") + std::string(key_name(*e.physical_key)) : "")
               + (e.modifiers.shift ? " shift" : "") + (e.modifiers.command ? " command" : "");
    case Kind::Text: return "text " + e.text;
    case Kind::Copy: return "copy";
    case Kind::Cut: return "cut";
    case Kind::Paste: return "paste " + e.text;
    default: return "other";
    }
}

TEST_F(WindowLoopTest, KeysFromTheServerArriveAsKeyTextAndClipboardEvents) {
    FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.ready());
    NativeWindow& window = session_->window();
    ScriptApp app;
    // No window manager: the test gives the window the keyboard itself.
    ASSERT_TRUE(run_until(*session_, app, [&] {
        XSetInputFocus(glfwGetX11Display(), window.host_window_id(), RevertToParent, CurrentTime);
        return window.focused();
    }));
    window.set_clipboard_text("from the clipboard");
    app.seen.clear();

    keyboard.tap(XK_a, XK_Shift_L);
    keyboard.tap(XK_F5);
    keyboard.tap(XK_c, XK_Control_L);
    keyboard.tap(XK_v, XK_Control_L);
    // A keyboard's own Copy and Paste keys.
    keyboard.tap(XF86XK_Copy);
    keyboard.tap(XF86XK_Paste);
    keyboard.tap(XK_Escape);
    // Escape's release is the last event sent, and the server keeps their order, so once it is
    // seen the earlier key events have arrived too.
    const auto escape_released = [&] {
        for (const auto& e : app.seen)
            if (e.kind == Kind::Key && e.key == Key::Escape && !e.pressed)
                return true;
        return false;
    };
    ASSERT_TRUE(run_until(*session_, app, escape_released));

    std::vector<std::string> seen;
    for (const auto& e : app.seen)
        if (e.kind != Kind::PointerMoved && e.kind != Kind::PointerGone)
            seen.push_back(describe(e));
    // Shift with A gives key events and a text; F5 gives no text. Control with C or V gives only
    // copy or paste between the modifier changes, with no key event for the letter, and Control
    // sets both ctrl and command.
    const std::vector<std::string> expected = {
        "mods shift", "A down at A shift", "text A", "A up at A shift", "mods",
        "F5 down at F5", "F5 up at F5",
        "mods ctrl command", "copy", "mods",
        "mods ctrl command", "paste from the clipboard", "mods",
        "copy", "paste from the clipboard",
        "Escape down at Escape", "Escape up at Escape",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(WindowLoopTest, ATurnRunsTheFrameOnlyWhenOneIsDueInputArrivedOrACloseWasAsked) {
    FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.ready());
    NativeWindow& window = session_->window();
    ScriptApp app;
    int frames = 0;
    // These variables carry a step's wishes into the frame body. The body clears the two repaint
    // requests as it takes them, otherwise each frame would ask for the next and the loop would
    // not come to rest.
    bool ask_again = false;
    std::vector<std::chrono::milliseconds> ask_later;
    bool keep_open = false;
    app.body = [&](Ui& ui, NativeWindow& w) {
        ++frames;
        if (std::exchange(ask_again, false))
            ui.request_repaint();
        for (const auto delay : std::exchange(ask_later, {}))
            ui.request_repaint_after(delay);
        if (keep_open)
            w.cancel_close();
    };
    ASSERT_TRUE(run_until(*session_, app, [&] {
        XSetInputFocus(glfwGetX11Display(), window.host_window_id(), RevertToParent, CurrentTime);
        return window.focused();
    }));
    // Runs turns until one passes without a frame, giving up after ten. Needed between steps so
    // that a leftover event does not count for the next one.
    const auto comes_to_rest = [&] {
        for (int i = 0; i < 10; ++i)
            if (!session_->turn(app, 100ms))
                return true;
        return false;
    };
    ASSERT_TRUE(comes_to_rest());

    struct Step {
        const char* what;
        std::function<void()> before;
        std::vector<bool> turns; ///< whether each turn after it ran the frame
    };
    // Each turn is given 100 ms, so a delay of 30 ms falls within one turn and an hour does not.
    // Where two trues stand in a row, the second frame is the one the first asked for.
    const Step steps[] = {
        { "nothing", [] {}, { false } },
        { "another thread wakes the loop without a frame due",
          [&] { std::thread([&] { window.request_repaint_after(1h); }).join(); }, { false } },
        { "a repaint asked for at once", [&] { window.request_repaint(); }, { true, false } },
        { "a repaint due within the wait", [&] { window.request_repaint_after(30ms); }, { true, false } },
        { "a frame that draws nothing asks for another", [&] {
              ask_again = true;
              window.request_repaint();
          }, { true, true, false } },
        { "a frame that asks for one after a delay within the wait", [&] {
              ask_later = { 30ms };
              window.request_repaint();
          }, { true, true, false } },
        { "a frame's delay beyond the wait", [&] {
              ask_later = { 1h };
              window.request_repaint();
          }, { true, false } },
        { "the earliest delay of a frame wins", [&] {
              // One hour comes before the 30 ms and ten hours after it, so neither the first nor
              // the last request may simply win.
              ask_later = { 1h, 30ms, 10h };
              window.request_repaint();
          }, { true, true, false } },
        { "a key arrives", [&] { keyboard.tap(XK_F5); }, { true } },
        { "a close the frame cancels", [&] {
              // keep_open stays set until after the loop. The frame takes the close back, so the
              // check after the turns finds no request pending.
              keep_open = true;
              window.close();
          }, { true, false } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        std::vector<bool> turns;
        // The return value is checked against the frame counter as well: true must go with exactly
        // one frame, false with none.
        for (std::size_t i = 0; i < step.turns.size(); ++i) {
            const int before = frames;
            turns.push_back(session_->turn(app, 100ms));
            EXPECT_EQ(frames - before, turns.back() ? 1 : 0);
        }
        EXPECT_EQ(turns, step.turns);
        EXPECT_FALSE(window.close_requested());
        // The key step lists only its first turn, because press and release may arrive in one turn
        // or in two; a remaining frame is used up here.
        EXPECT_TRUE(comes_to_rest());
    }
    keep_open = false;
    window.close();
    EXPECT_TRUE(session_->turn(app, 100ms));
    EXPECT_TRUE(window.close_requested()) << "a close the frame lets stand ends the loop";
}

TEST_F(WindowLoopTest, FramesFollowTheSizeAndFocusTheServerReportsInItsEvents) {
    NativeWindow& window = session_->window();
    Display* display = glfwGetX11Display();
    const auto id = static_cast<::Window>(window.host_window_id());
    ScriptApp app;
    Vec2 display_size{};
    Vec2 framebuffer_scale{};
    app.body = [&](Ui&, NativeWindow&) {
        display_size = { ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y };
        framebuffer_scale = { ImGui::GetIO().DisplayFramebufferScale.x, ImGui::GetIO().DisplayFramebufferScale.y };
    };
    ASSERT_TRUE(run_until(*session_, app, [&] { return display_size == Vec2(320, 200); }));

    struct Step {
        const char* what;
        std::function<void()> change;
        // Empty, here or in `focused`, means the step makes no claim about it and the check is
        // skipped.
        std::optional<Vec2> size;
        std::optional<bool> focused;
    };
    // The steps build on each other: the last one relies on the focus having gone before it.
    // Giving the focus to window 0, which is X's None, leaves no window with it.
    const Step steps[] = {
        { "the program asks for a size", [&] { window.set_inner_size({ 400, 260 }); }, Vec2(400, 260), {} },
        { "another client resizes the window", [&] {
              XResizeWindow(display, id, 300, 180);
              XFlush(display);
          }, Vec2(300, 180), {} },
        { "the focus comes", [&] { XSetInputFocus(display, id, RevertToParent, CurrentTime); }, {}, true },
        { "the focus goes", [&] { XSetInputFocus(display, 0, RevertToParent, CurrentTime); }, {}, false },
        { "a size again, focus gone", [&] {
              XResizeWindow(display, id, 500, 300);
              XFlush(display);
          }, Vec2(500, 300), false },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        if (step.size) {
            EXPECT_TRUE(run_until(*session_, app, [&] { return display_size == *step.size; }))
                << display_size.x << " x " << display_size.y;
            EXPECT_EQ(framebuffer_scale, Vec2(1, 1));
            EXPECT_EQ(window.inner_size(), *step.size) << "as the server has it";
        }
        if (step.focused) {
            EXPECT_TRUE(run_until(*session_, app, [&] { return app.focused == *step.focused; }));
            EXPECT_EQ(window.focused(), *step.focused) << "as the server has it";
        }
    }
}

/** Drags a list of files onto `target` at root position (x, y), as a file
    manager does (the drag-and-drop protocol of X11, version 5). */
class FileDrag {
public:
    // The drag needs its own thread: it waits for answers that come only while the test runs
    // frames. The list is moved into the thread's function, so no string of the caller has to
    // outlive the call.
    FileDrag(::Window target, int x, int y, std::string uri_list)
        : thread_([this, target, x, y, uris = std::move(uri_list)] { run(target, x, y, uris); }) {}
    ~FileDrag() { thread_.join(); }
    std::string error() const { return finished_ ? "" : error_; }

private:
    void run(::Window target, int x, int y, const std::string& uris) {
        // A connection of its own keeps this thread off the display the test thread uses, and
        // makes the source another client to the target.
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) {
            error_ = "no display";
            return;
        }
        // Never mapped; it only identifies the source in the messages and owns the selection.
        const ::Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
        const Atom uri_list = atom("text/uri-list");
        const auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = atom(type);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(source);
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;
            e.xclient.data.l[4] = l4;
            XSendEvent(d, target, False, NoEventMask, &e);
            XFlush(d);
        };
        // The version sits in the top byte, 5 << 24 = 83886080, and the one offered type follows.
        // The low bit is 0, which says that there is no longer list of types to fetch.
        send("XdndEnter", 5L << 24, static_cast<long>(uri_list), 0, 0);
        // Both root coordinates share one item: (40, 30) would be 40 * 65536 + 30 = 2621470.
        send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
             static_cast<long>(atom("XdndActionCopy")));
        const auto until = std::chrono::steady_clock::now() + 20s;
        bool dropped = false;
        while (!finished_ && std::chrono::steady_clock::now() < until) {
            // XNextEvent would block without limit, so the loop polls the connection for 50 ms at
            // a time and then looks at the deadline again.
            if (XPending(d) == 0) {
                pollfd p{ ConnectionNumber(d), POLLIN, 0 };
                poll(&p, 1, 50);
                continue;
            }
            XEvent e{};
            XNextEvent(d, &e);
            // `dropped` limits this to the first status, so that later ones do not send a second
            // drop. Bit 0 tells whether the target accepts.
            if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus") && !dropped) {
                if ((e.xclient.data.l[1] & 1) == 0) {
                    error_ = "the window refused the drop";
                    break;
                }
                // The selection has to be owned before the drop is sent, since the target then
                // asks its owner for the data.
                XSetSelectionOwner(d, atom("XdndSelection"), source, CurrentTime);
                send("XdndDrop", 0, CurrentTime, 0, 0);
                dropped = true;
            } else if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                // The data is written to the property the target named, and only then does
                // SelectionNotify tell it to read. Items are 8 bits wide, so the length is in
                // bytes.
                XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.property = r.property;
                reply.xselection.time = r.time;
                XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                XFlush(d);
            } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
                finished_ = true;
            }
        }
        if (!finished_ && error_.empty())
            error_ = "the drop did not finish";
        XDestroyWindow(d, source);
        XCloseDisplay(d);
    }

    std::atomic<bool> finished_{ false };
    std::string error_;
    // Declared last so that the members run() uses are initialised before the thread starts.
    std::thread thread_;
};

TEST_F(WindowLoopTest, FilesDroppedOnTheWindowArriveAsOneDropEvent) {
    NativeWindow& window = session_->window();
    ScriptApp app;
    ASSERT_TRUE(run_until(*session_, app, [&] { return window.position().has_value(); }));
    const auto origin = *window.position();
    {
        // Dropping 40 and 30 pixels from the window's origin must give (40, 30) inside it. The
        // URIs end in CR LF, and %20 has to come out as a space.
        FileDrag drag(window.host_window_id(), static_cast<int>(origin.x) + 40, static_cast<int>(origin.y) + 30,
                      "file:///tmp/one%20two.wav\r\nfile:///tmp/b.flac\r\n");
        EXPECT_TRUE(run_until(*session_, app, [&] { return app.find(Kind::Drop) != nullptr; }));
    }
    const InputEvent* drop = app.find(Kind::Drop);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->paths, (std::vector<std::string>{ "/tmp/one two.wav", "/tmp/b.flac" }));
    EXPECT_EQ(drop->pos, (Vec2{ 40, 30 }));
    // find() stops at the first match, so a second drop event would show only in this count.
    int drops = 0;
    for (const auto& e : app.seen)
        drops += e.kind == Kind::Drop;
    EXPECT_EQ(drops, 1);
}

/** The pointer's picture while it rests at (x, y) of `window`. */
std::vector<unsigned long> cursor_over(Display* d, ::Window window, int x, int y) {
    // The coordinates are relative to the window. XSync makes sure the pointer has moved before
    // its image is fetched.
    XWarpPointer(d, 0, window, 0, 0, 0, 0, x, y);
    XSync(d, False);
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (image == nullptr)
        return {};
    // Size and hotspot go in front, so two shapes with equal pixels but another hotspot still
    // differ. An empty list means the server gave no image.
    std::vector<unsigned long> seen{ image->width, image->height, image->xhot, image->yhot };
    seen.insert(seen.end(), image->pixels, image->pixels + static_cast<std::size_t>(image->width) * image->height);
    XFree(image);
    return seen;
}

TEST_F(WindowLoopTest, TheFramesPointerShapeShowsOverTheWindow) {
    Display* d = glfwGetX11Display();
    int event_base = 0;
    int error_base = 0;
    if (!XFixesQueryExtension(d, &event_base, &error_base))
        GTEST_SKIP() << "the X server cannot show its cursor";
    // The font's shapes as any X client shows them, over a window of the test's own.
    const ::Window plain = XCreateSimpleWindow(d, DefaultRootWindow(d), 400, 0, 100, 100, 0, 0, 0);
    XMapWindow(d, plain);
    // The image is fetched while the cursor is set on the mapped window; afterwards the cursor can
    // be freed, because the result is a copy.
    const auto font_shape = [&](unsigned shape) {
        const ::Cursor cursor = XCreateFontCursor(d, shape);
        XDefineCursor(d, plain, cursor);
        const auto seen = cursor_over(d, plain, 50, 50);
        XFreeCursor(d, cursor);
        return seen;
    };
    const auto corner = font_shape(XC_bottom_right_corner);
    const auto text = font_shape(XC_xterm);
    // If both shapes looked alike, the checks below could pass with the wrong one.
    ASSERT_NE(corner, text);

    NativeWindow& window = session_->window();
    ScriptApp app;
    CursorIcon wanted = CursorIcon::ResizeNwSe;
    app.body = [&](Ui& ui, NativeWindow&) { ui.set_cursor(wanted); };
    const auto shows = [&](const std::vector<unsigned long>& expected) {
        return run_until(*session_, app, [&] { return cursor_over(d, window.host_window_id(), 100, 80) == expected; }, 10s);
    };
    EXPECT_TRUE(shows(corner)) << "a shape GLFW has none of";
    wanted = CursorIcon::Text;
    EXPECT_TRUE(shows(text));
    XDestroyWindow(d, plain);
}

} // namespace
} // namespace orvella::editors
