/*
 * Turns tool bar clicks and mouse input over an editor's content into small result values, and
 * changes no zoom or scroll itself. The buttons and the gesture do not call each other: a caller
 * draws the buttons, and runs the gesture while the zoom tool is current. The only state kept
 * between frames is the caller's ZoomDrag, so the same one has to come back each frame until the
 * button is released. A press first has to travel far enough to become a drag, and the release
 * then yields a span or nothing; a shorter press yields a click.
 */
#include "timeline/editors/zoom_tool.hpp"

#include "timeline/draw/colors.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

namespace orvella::ui {

std::uint8_t zoom_tool_buttons(editors::Ui& ui, ToolbarCursor& row, std::uint8_t tool, std::string_view frame_label) {
    std::uint8_t result = k_zoom_button_none;
    row.place(k_tool_button_size.y);
    if (tool_button(ui, static_cast<std::uint8_t>(ToolIcon::ZoomIn), tool == k_tool_zoom,
                    editors::tr("Zoom: drag across a span to fill the view with it, click to zoom in, Alt+click to "
                                "zoom out"))
            .clicked)
        result = k_zoom_button_tool;
    row.next();
    row.place(k_tool_button_size.y);
    if (tool_button(ui, static_cast<std::uint8_t>(ToolIcon::ZoomOut), false, editors::tr("Zoom out")).clicked)
        result = k_zoom_button_out;
    row.next();
    row.place(k_tool_button_size.y);
    const std::string frame = std::string(frame_label) + " (F)";
    if (tool_button(ui, static_cast<std::uint8_t>(ToolIcon::ZoomToFit), false, frame).clicked)
        result = k_zoom_button_frame;
    row.next();
    return result;
}

ZoomAction zoom_tool_canvas(editors::Ui& ui, editors::Rect area, std::string_view id, editors::Painter& painter,
                            ZoomDrag& drag) {
    const editors::Response r =
        ui.interact(area, ui.make_id(std::string(id) + "-zoom-tool"), editors::Sense::ClickAndDrag);
    const editors::FrameInput& input = ui.input();
    const std::optional<editors::Vec2> pointer = input.pointer;
    const bool alt = input.modifiers.alt;
    if (r.hovered) {
        // The toolkit has no magnifier shapes: the cross for zooming in,
        // the plain arrow while Alt turns a click into zooming out.
        ui.set_cursor(alt ? editors::CursorIcon::Default : editors::CursorIcon::Crosshair);
    }
    // A press becomes a drag once the pointer left the toolkit's click
    // distance; before that its release is a click.
    if (r.pressed && !drag.active && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        // The band starts where the button went down, not where the pointer crossed the drag
        // distance. Dear ImGui marks an invalid position with -FLT_MAX, so such a press falls back
        // to the current pointer.
        const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
        if (press.x > -FLT_MAX / 2.0f) {
            drag.start_x = press.x;
            drag.active = true;
        } else if (pointer) {
            drag.start_x = pointer->x;
            drag.active = true;
        }
    }
    // The release frame has to pass here too, since the span is decided there and the button may
    // no longer count as pressed.
    if (drag.active && pointer && (r.pressed || r.drag_stopped)) {
        const float x0 = std::min(drag.start_x, pointer->x);
        const float x1 = std::max(drag.start_x, pointer->x);
        const editors::Rgba selection = ui.style().visuals.selection_fill;
        painter.rect({ { x0, area.min.y }, { x1, area.max.y } }, 0.0f, timeline::scaled(selection, 0.18f),
                     editors::Stroke{ 1.0f, selection });
        if (r.drag_stopped) {
            drag.active = false;
            // Pressed at 100 and released at 106 gives None; released at 107 it gives Span{100,
            // 107}.
            if (x1 - x0 > k_least_zoom_span)
                return zoom_action::Span{ x0, x1 };
            return zoom_action::None{};
        }
    }
    // Ends a drag whose release was not handled above, for example without a pointer. It has to
    // follow that block, which needs the drag still active on release.
    if (!r.pressed)
        drag.active = false;
    if (pointer) {
        if (r.clicked)
            return alt ? ZoomAction{ zoom_action::Out{ pointer->x } } : ZoomAction{ zoom_action::In{ pointer->x } };
        if (r.secondary_clicked)
            return zoom_action::Out{ pointer->x };
    }
    return zoom_action::None{};
}

} // namespace orvella::ui
