/*
 * Draws one limiter gutter, a pair of level bars with a scale and a draggable handle, and reports
 * what the pointer did to it. It writes no parameter itself: the caller gets the response and a
 * proposed value, and decides what that value means. Bars, scale marks and handle share one
 * mapping from dB to height, and the drag uses the same 36 dB span.
 */
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace orvella::editors {
namespace {

constexpr FontId scale_font{proportional_family, 8.5f};
constexpr FontId caption_font{proportional_family, 9.0f};
constexpr FontId value_font{monospace_family, 11.0f};

void paint_bar(Painter& p, Rect track, Rgba well, float bottom, float height, float level) {
    p.rect_filled(track, 2.0f, well);
    // Green to -12 dB, amber to -3, red to 0; this frame's reading as it is.
    struct Zone {
        float from, to;
        Rgba color;
    };
    for (const Zone& z : {Zone{-36.0f, -12.0f, signal_green}, Zone{-12.0f, -3.0f, signal_amber},
                          Zone{-3.0f, 0.0f, signal_red}}) {
        // Zones run upwards, so the first one not reached ends the loop; the negated test also
        // stops on NaN. At -6 dB the green zone is filled whole, amber from -12 to -6, and red is
        // not drawn.
        if (!(level > z.from)) {
            break;
        }
        const float top = gutter_level_y(bottom, height, std::min(level, z.to));
        const float low = gutter_level_y(bottom, height, z.from);
        p.rect_filled({{track.min.x, top}, {track.max.x, low}}, 0.0f, z.color);
    }
}

} // namespace

float gutter_level_y(float bottom, float height, float db) noexcept {
    // -18 dB lies halfway up; levels above 0 or below -36 dB stay at the ends.
    return bottom - std::clamp((db + 36.0f) / 36.0f, 0.0f, 1.0f) * height;
}

// The column must be taller than the 50 px kept for the caption and the value, since the drag
// divides by the height left between them.
GutterEdit level_gutter(Ui& ui, Painter& painter, Rect column, std::string_view caption, std::string_view tooltip,
                        float left, float right, float handle, Rgba color, bool on_left) {
    const Palette pal = ui_palette(ui);
    const float top = column.min.y + 24.0f;
    const float bottom = column.max.y - 26.0f;
    const float height = bottom - top;
    const float cx = (column.min.x + column.max.x) / 2.0f;
    // The bars sit 8 px off the column's centre to leave room for the scale numbers on one side;
    // the triangle goes on the other, pointing at the bars.
    const float xb = on_left ? cx + 8.0f : cx - 8.0f;
    const Rgba well = graph_well(pal);

    paint_bar(painter, {{xb - 10.5f, top}, {xb - 1.5f, bottom}}, well, bottom, height, left);
    paint_bar(painter, {{xb + 1.5f, top}, {xb + 10.5f, bottom}}, well, bottom, height, right);
    for (const int db : {0, -6, -12, -24, -36}) {
        const float y = gutter_level_y(bottom, height, static_cast<float>(db));
        const Anchor anchor = on_left ? Anchor{Align::Max, Align::Center} : Anchor{Align::Min, Align::Center};
        painter.text({on_left ? xb - 16.0f : xb + 16.0f, y}, anchor, std::to_string(db), scale_font, pal.text_weak);
    }

    // A handle outside the scale rests at its end, while the text below still shows the true
    // value.
    const float y = gutter_level_y(bottom, height, handle);
    painter.line_segment({xb - 15.0f, y}, {xb + 15.0f, y}, {2.0f, color});
    const float tip = on_left ? xb + 16.0f : xb - 16.0f;
    const float base = on_left ? xb + 25.0f : xb - 25.0f;
    const std::array<Vec2, 3> triangle{Vec2{tip, y}, Vec2{base, y - 6.0f}, Vec2{base, y + 6.0f}};
    painter.path(triangle, true, color, {});

    const std::string_view shown_caption = tr(caption);
    painter.text({cx, column.min.y + 7.0f}, {Align::Center, Align::Min}, shown_caption, caption_font, pal.text_weak);
    char value[32];
    std::snprintf(value, sizeof value, "%.1f dB", static_cast<double>(handle));
    painter.text({cx, column.max.y - 7.0f}, {Align::Center, Align::Max}, shown_decimals(value), value_font, color);

    ImGui::PushID("limiter");
    const ImGuiID id = ui.make_id(shown_caption);
    ImGui::PopID();
    GutterEdit edit;
    edit.response = ui.interact(column.intersect(painter.clip_rect()), id, Sense::ClickAndDrag);
    if (edit.response.hovered || edit.response.dragged) {
        ui.set_cursor(CursorIcon::ResizeVertical);
    }
    attach_tooltip(edit.response,
                   std::string(tr(tooltip)) + ". " + std::string(tr("Shift for fine, double-click to reset")));
    // A press that has not moved yet writes nothing.
    if (edit.response.dragged && edit.response.drag_delta.y != 0.0f) {
        const float k = ui.input().modifiers.shift ? 0.2f : 1.0f;
        edit.changed = true;
        // The full height stands for 36 dB, and dragging down lowers the value. With bars 180 px
        // high, 10 px down gives -2 dB, or -0.4 dB with Shift. The result is not limited to the
        // parameter's range here.
        edit.value = handle + k * (edit.response.drag_delta.y / height) * -36.0f;
    }
    return edit;
}

} // namespace orvella::editors
