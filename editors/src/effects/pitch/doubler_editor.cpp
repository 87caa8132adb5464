/*
 * Draws the doubler's field, in which each double is a disc placed by width and delay, and under
 * it the groups of controls. doubler_field reads the parameters once; then, for each double, it
 * works out the place, takes a drag, turns the pointer back into "width" and "delay" by the
 * inverse of the same formulas, and draws the disc. The doubles share those two parameters, so
 * dragging one shifts the others too. As the values are read before the loop, an edit shows from
 * the next frame.
 */
#include "effects/pitch/pitch_editor.hpp"

#include "effects/pitch/pitch_correct_editor.hpp"

#include "effects/kit/section_kit.hpp"
#include "effects/modulation/dark_editors.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float field_height = 220.0f;
constexpr Rgba field_fill = Rgba::rgb(10, 12, 17);
constexpr Rgba listening_arc{12, 12, 12, 12};
constexpr Rgba side_letters = Rgba::rgb(120, 120, 120);
// Red, green and blue are already multiplied by alpha: this is double_colour at alpha 64, where 90
// * 64 / 255 gives 23.
constexpr Rgba dry_line{23, 50, 58, 64};
constexpr Rgba double_glow{11, 24, 28, 31};
constexpr Rgba double_colour = Rgba::rgb(90, 200, 230);
constexpr Rgba double_label = Rgba::rgb(190, 190, 190);
constexpr Rgba dry_point = Rgba::rgb(230, 230, 230);
constexpr Rgba dry_text = Rgba::rgb(30, 30, 30);
constexpr Rgba listener = Rgba::rgb(150, 150, 150);
constexpr float group_diameter = 46.0f;

// The height of a double tops out at this many milliseconds of delay.
constexpr float highest_drawn_delay = 80.0f;
constexpr float px_per_ms = 1.3f;
constexpr float wobble_px = 6.0f;

} // namespace

// doubler_field draws the first two entries or all four, so the order counts. It also divides by
// `side` and `delay` when it turns a drag back into parameters, so neither may be zero in an
// entry.
const std::array<DoublerVoice, 4> DOUBLER_VOICES{{
    {1.0f, 1.0f, -1.0f},
    {-1.0f, 0.72f, 1.0f},
    {0.55f, 1.6f, -0.5f},
    {-0.55f, 1.3f, 0.5f},
}};

std::string doubler_label(float detune_cents, float delay_ms) {
    return with_sign(rounded_key(detune_cents)) + " ct \xC2\xB7 " + std::to_string(rounded_key(delay_ms)) + " ms";
}

void doubler_field(Ui& ui, ParamAccess& params) {
    const Rect R = Rect::from_min_size(ImGui::GetCursorScreenPos(), {ui.available_width(), field_height});
    ImGui::ItemSize(ImVec2(R.width(), R.height()));
    Painter p = ui.painter();
    p.rect_filled(R, 8.0f, field_fill);

    const float cx = (R.min.x + R.max.x) / 2.0f;
    const Vec2 A{cx, R.max.y - 18.0f};
    // The arcs share one half circle of unit points, made once rather than
    // five times a frame.
    static const std::array<Vec2, 41> half_circle = [] {
        std::array<Vec2, 41> out{};
        for (std::size_t j = 0; j < out.size(); ++j) {
            // Runs from pi to 2 pi, where the sine is zero or below; as y grows downwards, the arc
            // rises above its centre, from (-1, 0) over (0, -1) to (1, 0).
            const double angle = std::numbers::pi * (1.0 + static_cast<double>(j) / 40.0);
            out[j] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        }
        return out;
    }();
    for (const float radius : {38.0f, 76.0f, 114.0f, 152.0f, 190.0f}) {
        std::array<Vec2, 41> arc{};
        for (std::size_t j = 0; j < arc.size(); ++j) {
            arc[j] = {A.x + radius * half_circle[j].x, A.y + radius * half_circle[j].y};
        }
        p.path(arc, false, transparent, {1.0f, listening_arc});
    }
    const FontId letters{semibold_family, 12.0f};
    p.text({R.min.x + 14.0f, R.max.y - 14.0f}, {Align::Min, Align::Center}, tr("L"), letters, side_letters);
    p.text({R.max.x - 14.0f, R.max.y - 14.0f}, {Align::Max, Align::Center}, tr("R"), letters, side_letters);

    const std::size_t n = params.get("voices") >= 0.5f ? 4 : 2;
    const float detune = params.get("detune");
    const float delay = params.get("delay");
    const float W = params.get("width") / 100.0f;
    const float F = params.get("drift") / 100.0f;
    const float M = params.get("mix") / 100.0f;
    const float t = static_cast<float>(ImGui::GetTime());

    // The reach to either side at full width, 230 px in a field 600 px wide; it is zero or below
    // once the field is 140 px or narrower.
    const float hs = R.width() / 2.0f - 70.0f;
    const Vec2 D{cx, R.min.y + 150.0f};
    const float y0 = R.min.y + 124.0f;
    const float r = 8.0f + 10.0f * M;
    const Rgba dot = at_opacity(double_colour, (40.0f + 50.0f * M) / 100.0f);
    const ImDrawList* list = ImGui::GetWindowDrawList();
    const Rect visible{{list->GetClipRectMin().x, list->GetClipRectMin().y},
                       {list->GetClipRectMax().x, list->GetClipRectMax().y}};
    const std::optional<Vec2> pointer = ui.input().pointer;

    for (std::size_t i = 0; i < n; ++i) {
        const DoublerVoice& v = DOUBLER_VOICES[i];
        const float fi = static_cast<float>(i);
        // At width 100 and a reach of 230 px, a side of 0.55 puts the double 126.5 px right of the
        // centre. The phase steps with `i`, so the doubles do not drift in unison.
        const float x = cx + W * v.side * hs + wobble_px * F * std::sin(0.7f * t + 1.9f * fi);
        const float y = y0 - px_per_ms * std::min(delay * v.delay, highest_drawn_delay) +
                        wobble_px * F * std::cos(0.53f * t + 2.3f * fi);

        Rect square = Rect{{x - r - 6.0f, y - r - 6.0f}, {x + r + 6.0f, y + r + 6.0f}}.intersect(visible);
        // When the square lies outside the clip rect, this keeps max from falling below min, so
        // that interact gets an empty rect and not an inverted one.
        square.max = {std::max(square.max.x, square.min.x), std::max(square.max.y, square.min.y)};
        const ImGuiID id = access_widget_id(ui, "double" + std::to_string(i), params);
        // ImGui drops an active id that nothing keeps alive during a frame, which would cut a drag
        // short once the disc's square is clipped away.
        ImGui::KeepAliveID(id);
        Response response = ui.interact(square, id, Sense::Drag);
        if (response.dragged) {
            ui.set_cursor(CursorIcon::Grabbing);
        } else if (response.hovered) {
            ui.set_cursor(CursorIcon::Grab);
        }
        attach_tooltip(response, tr("Drag sideways for the width, up or down for the delay"));

        const bool dragged = response.dragged && pointer.has_value();
        std::optional<float> width;
        std::optional<float> new_delay;
        if (dragged) {
            // A field too narrow for a span would divide by nothing: the
            // width stays, the delay still follows.
            if (hs > 0.0f) {
                // A pointer on the far side of the centre from this double gives a negative
                // quotient, which clamps to width 0.
                width = std::clamp((pointer->x - cx) / (v.side * hs) * 100.0f, 0.0f, 100.0f);
            }
            // Undoes the height formula without the wobble: 41.6 px above `y0` is 32 ms, and a
            // delay factor of 1.6 makes that 20 ms. A pointer below `y0` gives 0.
            new_delay = std::clamp((y0 - pointer->y) / px_per_ms / v.delay, 0.0f, 60.0f);
        }
        params.edit_widget("width", width, response, no_extra_menu());
        params.set("delay", new_delay, response);

        const float rd = response.dragged || response.hovered ? r + 3.0f : r;
        p.line_segment(D, {x, y}, {1.0f, dry_line});
        p.circle_filled({x, y}, rd + 6.0f, double_glow);
        p.circle_filled({x, y}, rd, dot);
        // The label shows the delay uncapped: 60 ms times 1.6 reads 96 ms, though the disc stops
        // at the height of 80.
        p.text({x, y + rd + 10.0f}, center_center, doubler_label(detune * v.detune, delay * v.delay),
               {proportional_family, 10.0f}, double_label);
    }

    p.circle_filled(D, 14.0f, dry_point);
    p.text(D, center_center, tr("Dry"), {semibold_family, 9.5f}, dry_text);
    p.circle_filled(A, 5.0f, listener);
    ui.interact(R, access_widget_id(ui, "doubler-field", params), Sense::Hover);
}

void show_doubler_editor(Ui& ui, ParamAccess& params) {
    dark_editor_body(ui, [&] {
        doubler_field(ui, params);
        add_space(10.0f);
        const std::vector<ParamSection> groups{
            translated_group("Voices", {{"voices", "Voices"}, {"detune", "Detune"}, {"delay", "Delay"}}),
            translated_group("Character", {{"drift", "Drift"}, {"width", "Width"}, {"low_cut", "Low cut"}}),
            translated_group("Output", {{"mix", "Doubles"}, {"output", "Output"}}),
        };
        ImGui::PushID("doubler-groups");
        param_sections(ui, params, groups, group_diameter, double_colour);
        ImGui::PopID();
    });
}

} // namespace orvella::editors
