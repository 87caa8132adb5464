#pragma once
// A window of its own on the suite's private X server showing the Classic
// layout (timeline over the mixer's strips) of a shared document, drawn by
// the window's own renderer; after each frame it holds the pixels the server
// shows, for tests that compare two ways of drawing the same picture.

#include "orvella/editors/window/gl_renderer.hpp"
#include "orvella/editors/window/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/panes/opening_layout.hpp"
#include "orvella/ui/panes/pane_ui.hpp"
#include "orvella/ui/panes/show_panes.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui::test {

/** Drawn at `width` × `height` points; `in_full` draws every frame in full. */
struct ClassicWindow {
    int width = 0;
    int height = 0;
    std::unique_ptr<editors::WindowSession> session;
    TabView view;
    TimelineSettings settings;
    FloatingNoteEditor editor;
    PaneState mixer;
    LayoutTree tree = classic_layout_tree();
    std::vector<std::uint8_t> shown;
    bool in_full = false;
    /** The panes drawn as in a window of their own: the mixer's strips then
        stand tall, with their effects and sends. */
    bool detached = false;

    ClassicWindow(int width_points, int height_points) : width(width_points), height(height_points) {}

    /** Opens the window `x` points from the screen's left (windows side by
        side: one covered by another loses what it showed there), dark, its
        timeline over `document`; the reason when it could not open. */
    std::string open(const char* title, float x, const std::shared_ptr<Document>& document) {
        editors::NativeWindowOptions o;
        o.title = title;
        o.app_id = "orvella-test";
        o.size = { static_cast<float>(width), static_cast<float>(height) };
        o.position = editors::Vec2{ x, 0.0f };
        auto opened = editors::WindowSession::open(o);
        if (!opened.ok())
            return opened.error().message;
        session = std::move(*opened);
        session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        view.timeline = TimelineView::create(document);
        return {};
    }

    void frame(const std::function<void(editors::Ui&)>& before) {
        glfwMakeContextCurrent(session->window().handle());
        editors::Ui& ui = session->ui();
        before(ui);
        ui.begin_frame({ static_cast<float>(width), static_cast<float>(height) }, 1.0f / 60.0f);
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ static_cast<float>(width), static_cast<float>(height) });
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0, 0 });
        ImGui::Begin("##central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        PaneViews views{ view, settings, editor, mixer };
        views.detached = detached;
        (void)show_panes(tree, { 0, 0, static_cast<float>(width), static_cast<float>(height) },
                         [&](Pane pane, TileRect area) { pane_ui(views, ui, pane, area); });
        ImGui::End();
        ImDrawData* data = ui.end_frame();
        if (in_full)
            session->renderer().redraw_next();
        if (session->renderer().render(data, width, height, { 0.0f, 0.0f, 0.0f, 1.0f }))
            glfwSwapBuffers(session->window().handle());
        shown = editors::testing::shown_pixels(session->window().handle(), width, height);
    }
};

/** How far a channel of `KeptAndPainted`'s two pictures may differ: a kept
    picture is painted into a texture, the frame into the window, and the
    software rasteriser may round a soft edge up to two levels apart in the
    two, at places that change with the processor it runs on. */
inline constexpr int k_texture_rounding = 2;

/** Two Classic windows side by side over one document in the dark theme:
    `kept` keeping pictures from frame to frame, `painted` drawing every
    frame in full with nothing kept, so that what they show must be the
    same pixels. */
struct KeptAndPainted {
    ClassicWindow kept;
    ClassicWindow painted;

    KeptAndPainted(int width, int height) : kept(width, height), painted(width, height) {
        painted.in_full = true;
    }

    /** Opens both; the reason when one could not open. */
    std::string open(const std::shared_ptr<Document>& document) {
        editors::set_theme(editors::dark_palette());
        if (std::string failed = kept.open("kept", 0.0f, document); !failed.empty())
            return failed;
        if (std::string failed = painted.open("painted", 600.0f, document); !failed.empty())
            return failed;
        painted.session->renderer().keep_layers(false);
        return {};
    }

    /** One frame of both, each with the pointer moved to `pointer` (if
        any) and in the light or dark theme, as a user would see it. */
    void frame(const std::optional<editors::Vec2>& pointer, bool light) {
        for (ClassicWindow* w : { &kept, &painted }) {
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
    }
};

} // namespace orvella::ui::test
