// The main window under a window manager, through the loop's own turns:
// made narrower, then larger, then maximised, after a zoom and after a
// menu opened and closed, it shows once at rest exactly what a window
// opened afresh at that size on the same project shows. A frame at a new
// size is drawn whole; nothing of the picture before it may stay. (Made
// shorter, the mixer's strip row keeps the taller window's content height
// for its scroll bar, so the sizes only ever grow taller.)
#include "support/app_rig.hpp"
#include "support/drawn_glyphs.hpp"

#include "orvella/editors/window/window_loop.hpp"
#include "orvella/ui/frame/run_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include "support/x_pointer.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

/** Eight tracks of six ten-minute clips five minutes apart: long enough
    that a window of any of the test's sizes fits it at the widest zoom, as
    a window opened afresh fits its project. */
Project long_takes() {
    constexpr std::uint64_t minute = 60 * 48000;
    Project p = Project::create("Sizes", 48000);
    for (std::uint64_t t = 1; t <= 8; ++t) {
        Track track;
        track.id = t;
        track.name = "Track " + std::to_string(t);
        for (std::uint64_t c = 0; c < 6; ++c)
            track.clips.push_back(Clip{ .id = t * 100 + c, .name = "Take " + std::to_string(c + 1),
                                        .start = (c * 15 + t % 3) * minute, .length = 10 * minute });
        p.tracks.emplace_back(std::move(track));
    }
    p.next_id = 1000;
    return p;
}

using test::click;
using test::pointer_leaves;

/** A main window of its own over its own document of the project. */
struct MainWindow {
    test::AppRig rig;
    std::unique_ptr<editors::WindowSession> session;
    std::unique_ptr<editors::FrameworkApp> frames;

    ~MainWindow() {
        frames.reset();
        session.reset();
    }

    /** Opens it at `size` and lets it come to rest; the reason when it
        could not. */
    std::string open(editors::Vec2 size, bool maximized = false) {
        rig.adjust = [&](AppStart& start) {
            start.document = std::make_shared<Document>(
                Document::create(long_takes(), std::nullopt, rig.folders(), false, rig.rig.env()));
            start.environment.plugins_allowed = false;
        };
        editors::NativeWindowOptions options;
        options.title = "sizes";
        options.size = size;
        options.maximized = maximized;
        auto opened = editors::WindowSession::open(options);
        if (!opened.ok())
            return opened.error().message;
        session = std::move(*opened);
        frames = main_window_frames(rig.make(), *session);
        session->window().request_repaint();
        // The window manager focuses a window once it manages it.
        return focused_at_rest() ? "" : "the window never comes to rest focused";
    }

    std::uint64_t id() const { return session->window().host_window_id(); }

    /** Turns the loop until half a second passes without a frame drawn
        (longer than the slow pace, so an idle frame would have come);
        false after `limit`. */
    bool settle(std::chrono::seconds limit = 20s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        auto quiet_since = std::chrono::steady_clock::now();
        std::uint64_t drawn = session->renderer().frames_drawn();
        while (std::chrono::steady_clock::now() < until) {
            session->turn(*frames, 20ms);
            const auto now = std::chrono::steady_clock::now();
            if (session->renderer().frames_drawn() != drawn) {
                drawn = session->renderer().frames_drawn();
                quiet_since = now;
            } else if (now - quiet_since >= 500ms) {
                return true;
            }
        }
        return false;
    }

    /** Turns until the window system reports it focused, then at rest. */
    bool focused_at_rest() {
        for (int i = 0; i < 300 && !session->window().reported().focused; ++i)
            session->turn(*frames, 10ms);
        return session->window().reported().focused && settle();
    }

    editors::Vec2 size() const { return session->window().reported().inner_size; }

    /** What the server shows in the window. */
    std::vector<std::uint8_t> shown() const {
        const editors::NativeWindow::Reported& r = session->window().reported();
        return editors::testing::shown_pixels(session->window().handle(), r.framebuffer_width, r.framebuffer_height);
    }

    /** Where the last frame drew `text`. */
    editors::Vec2 text_at(std::string_view text) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(session->ui().context());
        const editors::Vec2 at = test::text_point(ImGui::GetDrawData(), text);
        ImGui::SetCurrentContext(previous);
        return at;
    }
};

TEST(MainWindowResize, AtEachSizeTheWindowShowsWhatOneOpenedAtThatSizeShows) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    editors::testing::WindowManager wm;
    if (!wm.running())
        GTEST_SKIP() << "openbox is not installed";
    MainWindow resized;
    ASSERT_EQ(resized.open({ 1100, 700 }), "");
    // The pointer rests in the screen's far corner, outside every window
    // until one is maximised, and then over the same place of both.
    Display* display = glfwGetX11Display();
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, 1279, 1023);
    XSync(display, False);

    struct Step {
        const char* what;
        std::function<void(MainWindow&)> change; ///< done to both windows
        std::function<void(MainWindow&)> size;   ///< done to the resized one
        bool maximized;
    };
    // Each change must show: a step that changed nothing would prove nothing.
    const auto zoom = [](MainWindow& w) {
        const std::vector<std::uint8_t> before = w.shown();
        for (const char* row : { "View", "Zoom", "Zoom in" }) {
            click(w.id(), w.text_at(row));
            ASSERT_TRUE(w.settle());
        }
        pointer_leaves(w.id());
        ASSERT_TRUE(w.settle());
        EXPECT_NE(w.shown(), before) << "the zoom shows";
    };
    const auto menu = [](MainWindow& w) {
        const std::vector<std::uint8_t> before = w.shown();
        click(w.id(), w.text_at("Edit"));
        ASSERT_TRUE(w.settle());
        EXPECT_NE(w.shown(), before) << "the menu shows";
        click(w.id(), w.text_at("Edit"));
        ASSERT_TRUE(w.settle());
        pointer_leaves(w.id());
        ASSERT_TRUE(w.settle());
        EXPECT_EQ(editors::testing::pixel_differences(w.shown(), before, static_cast<int>(w.size().x)), "")
            << "the menu closed";
    };
    // As a user does: a maximised window is restored (a double click on
    // its title) before it is made another size.
    const auto to = [](editors::Vec2 size) {
        return [size](MainWindow& w) {
            if (w.session->window().maximized()) {
                glfwRestoreWindow(w.session->window().handle());
                for (int i = 0; i < 300 && w.session->window().maximized(); ++i)
                    w.session->turn(*w.frames, 10ms);
                ASSERT_TRUE(w.settle());
            }
            w.session->window().set_inner_size(size);
        };
    };
    const auto maximise = [](MainWindow& w) { w.session->window().maximize(); };
    const Step steps[] = {
        { "narrower", {}, to({ 800, 700 }), false },
        { "larger", {}, to({ 1200, 860 }), false },
        { "maximised", {}, maximise, true },
        { "zoomed in, then narrower", zoom, to({ 900, 860 }), false },
        { "a menu opened and closed, then larger", menu, to({ 1150, 900 }), false },
        { "and maximised again", {}, maximise, true },
    };
    std::vector<std::function<void(MainWindow&)>> changes; // done so far, for the fresh window
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) {
            step.change(resized);
            ASSERT_TRUE(resized.settle());
            changes.push_back(step.change);
        }
        const editors::Vec2 before = resized.size();
        step.size(resized);
        for (int i = 0; i < 500 && resized.size() == before; ++i)
            resized.session->turn(*resized.frames, 10ms);
        ASSERT_NE(resized.size(), before) << "the window manager left the size as it was";
        EXPECT_EQ(resized.session->window().maximized(), step.maximized);
        ASSERT_TRUE(resized.focused_at_rest());
        // The pointer away, whatever it came over as the window grew.
        pointer_leaves(resized.id());
        ASSERT_TRUE(resized.settle());
        const std::vector<std::uint8_t> shown = resized.shown();
        ASSERT_FALSE(shown.empty());
        {
            MainWindow fresh;
            ASSERT_EQ(fresh.open(resized.size(), step.maximized), "");
            ASSERT_EQ(fresh.size(), resized.size());
            for (const auto& change : changes) {
                change(fresh);
                ASSERT_TRUE(fresh.settle());
            }
            pointer_leaves(fresh.id());
            ASSERT_TRUE(fresh.settle());
            EXPECT_EQ(editors::testing::pixel_differences(shown, fresh.shown(),
                                                          resized.session->window().reported().framebuffer_width),
                      "");
        }
        // Focused again once the fresh one is gone.
        ASSERT_TRUE(resized.focused_at_rest());
    }
}

} // namespace
} // namespace orvella::ui
