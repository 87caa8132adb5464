// The mixer's strips kept as pictures show, frame after frame, the very
// pixels of the strips painted into each frame: through a fader move, mute
// and solo, moving meters, the pointer over a strip and a change of theme.
#include "support/document_fixture.hpp"

#include "orvella/editors/gl_renderer.hpp"
#include "orvella/editors/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/meter_ballistics.hpp"
#include "orvella/ui/panes/opening_layout.hpp"
#include "orvella/ui/panes/pane_ui.hpp"
#include "orvella/ui/panes/show_panes.hpp"

#include <orvella/editors/palette.hpp>
#include <orvella/editors/style.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

// Drives two windows over one shared document through the same list of steps and compares their
// screen contents byte by byte. The window `kept` lets its renderer reuse layers, while `painted`
// has that turned off and asks for a full redraw on every frame, which makes it the reference.
// Each step changes the document, a meter, the pointer or the theme once, then both windows draw
// two frames. StripWindow::frame leaves its grab in `shown`, and differences() turns two grabs
// into a message that is empty when they agree.
constexpr int k_width = 560;
// Layout, rendering and grab all use this one size, so pixel positions in a failure message are
// window positions. The second window opens at x 600, so a width above 600 would make the two
// overlap.
constexpr int k_height = 720;

/** The pixels the X server shows in `window`, RGB, rows from the top. */
std::vector<std::uint8_t> window_pixels(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    // First the drawing commands have to be finished, then the X server has to have handled the
    // requests sent to it; without both, the grab could still show the frame before.
    glFinish();
    XSync(display, False);
    std::vector<std::uint8_t> rgb;
    XImage* image = XGetImage(display, glfwGetX11Window(window), 0, 0, k_width, k_height, AllPlanes, ZPixmap);
    // An empty result stands for a failed grab, which differences() reports even when both windows
    // failed.
    if (image == nullptr)
        return rgb;
    for (int y = 0; y < k_height; ++y)
        for (int x = 0; x < k_width; ++x) {
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so 0x204060
            // is stored as 32, 64, 96. This relies on a visual with that channel order.
            const unsigned long p = XGetPixel(image, x, y);
            rgb.push_back(static_cast<std::uint8_t>((p >> 16) & 0xff));
            rgb.push_back(static_cast<std::uint8_t>((p >> 8) & 0xff));
            rgb.push_back(static_cast<std::uint8_t>(p & 0xff));
        }
    XDestroyImage(image);
    return rgb;
}

std::string differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Equal sizes aren't enough: two empty grabs would otherwise count as the same picture.
    if (a.size() != b.size() || a.empty())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::size_t count = 0;
    std::string first;
    // Steps by whole pixels, so `i / 3` is the pixel's index. Byte 16815 is pixel 5605, which at
    // 560 to a row is x 5 in row 10.
    for (std::size_t i = 0; i < a.size(); i += 3) {
        if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2])
            continue;
        if (count++ == 0)
            first = " first at x " + std::to_string(i / 3 % k_width) + ", row " + std::to_string(i / 3 / k_width);
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ," + first;
}

/** One window showing the Classic layout, its mixer strips below the
    timeline, over the shared document. */
struct StripWindow {
    std::unique_ptr<editors::WindowSession> session;
    TabView view;
    TimelineSettings settings;
    FloatingNoteEditor editor;
    PaneState mixer;
    LayoutTree tree = classic_layout_tree();
    std::vector<std::uint8_t> shown;
    // Set for the reference window, which then asks for a complete redraw before each render.
    bool in_full = false;

    void frame(const std::function<void(editors::Ui&)>& before) {
        // Each window has its own GL context, and the two take turns; without this, the second
        // would draw with the context of the first.
        glfwMakeContextCurrent(session->window().handle());
        editors::Ui& ui = session->ui();
        // Runs ahead of begin_frame so that the pointer event and colours it brings already count
        // in this frame, not the next.
        before(ui);
        // A fixed time step instead of the real one, so that anything moving with time has come
        // equally far in both windows.
        ui.begin_frame({ static_cast<float>(k_width), static_cast<float>(k_height) }, 1.0f / 60.0f);
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ static_cast<float>(k_width), static_cast<float>(k_height) });
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0, 0 });
        ImGui::Begin("##central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        // The padding is read when the window begins, so it can be taken back at once and doesn't
        // reach anything drawn inside.
        ImGui::PopStyleVar();
        PaneViews views{ view, settings, editor, mixer };
        (void)show_panes(tree, { 0, 0, static_cast<float>(k_width), static_cast<float>(k_height) },
                         [&](Pane pane, TileRect area) { pane_ui(views, ui, pane, area); });
        ImGui::End();
        ImDrawData* data = ui.end_frame();
        if (in_full)
            session->renderer().redraw_next();
        const editors::Presented presented =
            session->renderer().render(data, k_width, k_height, { 0.0f, 0.0f, 0.0f, 1.0f });
        if (presented == editors::Presented::swap_needed)
            glfwSwapBuffers(session->window().handle());
        shown = window_pixels(session->window().handle());
    }
};

TEST(MixerKeptStrips, KeptStripsShowThePixelsOfStripsPaintedIntoEveryFrame) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    test::Rig rig;
    Project project = Project::create("Strips", 48000);
    for (int t = 0; t < 5; ++t)
        project.add_track("Track " + std::to_string(t + 1));
    auto document = std::make_shared<Document>(
        Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()));
    document->poll();

    editors::set_theme(editors::dark_palette());
    StripWindow kept;
    StripWindow painted;
    painted.in_full = true;
    for (StripWindow* w : { &kept, &painted }) {
        editors::NativeWindowOptions o;
        o.title = w == &kept ? "kept" : "painted";
        o.app_id = "orvella-test";
        o.size = { static_cast<float>(k_width), static_cast<float>(k_height) };
        // Side by side: a window covered by another loses what it showed there.
        o.position = editors::Vec2{ w == &kept ? 0.0f : 600.0f, 0.0f };
        auto opened = editors::WindowSession::open(o);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        w->session = std::move(*opened);
        w->session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        w->view.timeline = TimelineView::create(document);
    }
    painted.session->renderer().keep_layers(false);
    // Only the keeping window's counters are of interest, as the other one is told not to keep
    // layers.
    const editors::GlRenderer& layers = kept.session->renderer();

    const std::uint64_t first = document->project().tracks[0]->id;
    const std::uint64_t second = document->project().tracks[1]->id;
    const auto edit_track = [&](std::uint64_t id, const std::function<void(Track&)>& change) {
        document->history.edit("Strip", std::nullopt, [&](Project& p) { change(*p.track_mut(id)); });
    };
    // Empty until the first pointer step; from then on both windows get the position on every
    // frame. "The pointer gone" moves it to the top right, away from the strips, because emptying
    // it would merely stop the events.
    std::optional<editors::Vec2> pointer;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool at_rest; ///< nothing shown changed: every picture is the one kept
    };
    // The order matters, as each step builds on the state left by those before it: the second
    // track is muted, then also soloed, and unmuted only later. The opening steps without a change
    // give the layout frames to settle before "nothing changes" expects no layer to be painted.
    const Step steps[] = {
        { "the first frames", {}, false },
        { "the layout settled", {}, false },
        { "", {}, false },
        { "", {}, false },
        { "nothing changes", {}, true },
        { "a fader moved", [&] { edit_track(first, [](Track& t) { t.gain_db = -7.5f; }); }, false },
        { "a track muted", [&] { edit_track(second, [](Track& t) { t.mute = true; }); }, false },
        { "and soloed", [&] { edit_track(second, [](Track& t) { t.solo = true; }); }, false },
        { "its meter moves", [&] { advance_meter(document->track_meters[second], { -6.0f, -14.0f }, 0.1f); }, false },
        { "and falls", [&] { advance_meter(document->track_meters[second], { -40.0f, -60.0f }, 0.3f); }, false },
        { "the pointer over a strip", [&] { pointer = editors::Vec2{ 70.0f, 600.0f }; }, false },
        { "and over the next one's buttons", [&] { pointer = editors::Vec2{ 212.4f, 452.6f }; }, false },
        { "the pointer gone", [&] { pointer = editors::Vec2{ 540.0f, 20.0f }; }, false },
        { "unmuted", [&] { edit_track(second, [](Track& t) { t.mute = false; }); }, false },
        { "the light theme", [] { editors::set_theme(editors::light_palette()); }, false },
        { "and back to the dark one", [] { editors::set_theme(editors::dark_palette()); }, false },
    };
    bool light = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Called once for both windows, since they share the document. Inside the window loop a
        // meter step would advance the meter between the two pictures and make them differ.
        if (step.change)
            step.change();
        // The theme is recognised by the step's text, so renaming either theme step means changing
        // it here too. The flag then gives both windows matching visuals on each frame.
        if (std::string(step.what) == "the light theme")
            light = true;
        if (std::string(step.what) == "and back to the dark one")
            light = false;
        // The frame that shows the change, where a strip that changed is
        // painted straight, then one that shows it again, from its picture.
        for (const char* frame : { "the change shown", "shown again" }) {
            SCOPED_TRACE(frame);
            // The painted count runs on from frame to frame, so only its growth across this frame
            // tells whether a layer was painted anew.
            const std::uint64_t before = layers.layers_painted();
            for (StripWindow* w : { &kept, &painted }) {
                w->frame([&](editors::Ui& ui) {
                    if (pointer) {
                        editors::InputEvent moved;
                        moved.kind = editors::InputEvent::Kind::PointerMoved;
                        moved.pos = *pointer;
                        ui.push_event(moved);
                    }
                    ui.set_visuals(editors::apply_visuals(light ? editors::light_palette() : editors::dark_palette()));
                });
            }
            EXPECT_EQ(differences(kept.shown, painted.shown), "");
            if (step.at_rest) {
                // The three lanes in view and the four strips, none painted.
                EXPECT_EQ(layers.layers_kept(), 3u + 4u);
                EXPECT_EQ(layers.layers_painted() - before, 0u);
            }
        }
    }
    // The theme is shared by the whole process, so it's left dark here whichever step the list
    // ends on.
    editors::set_theme(editors::dark_palette());
}

} // namespace
} // namespace orvella::ui
