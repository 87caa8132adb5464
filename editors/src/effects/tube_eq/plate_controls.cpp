/*
 * Draws and operates a rotary knob and a stepped switch on top of ImGui. Both controls follow the
 * same path: look up the parameter, sense the pointer over an area around the centre, work out the
 * new position, draw with that position, and finally pass the result to edit_widget. Drawing after
 * sensing lets the pointer follow a gesture within the same frame. The knob keeps nothing between
 * frames, while the switch stores its drag distance in the Ui memory under its widget ID.
 */
#include "effects/tube_eq/plate_controls.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace orvella::editors {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float sweep = 3.0f * pi / 2.0f;
constexpr Rgba face_body = Rgba::rgb(16, 16, 18);
constexpr Rgba face_rim = Rgba::rgb(96, 100, 108);
constexpr Rgba face_pointer = Rgba::rgb(28, 28, 32);
constexpr Rgba face_indicator = Rgba::rgb(240, 234, 220);
constexpr FontId label_font{proportional_family, 10.0f};
constexpr FontId number_font{proportional_family, 9.0f};
constexpr FontId value_font{monospace_family, 10.0f};
constexpr FontId selected_font{semibold_family, 11.0f};
constexpr float selector_step_px = 24.0f;

// The point at distance `radius` from the centre: angle 0 lies straight above it and pi / 2 to its
// right.
Vec2 towards(Vec2 c, float radius, float angle) noexcept {
    return {c.x + radius * std::sin(angle), c.y - radius * std::cos(angle)};
}

// Maps travel 0..1 onto 270 degrees with the gap at the bottom: 0 gives -135 degrees, 0.5 points
// straight up, 1 gives +135.
float arc_angle(float p) noexcept { return p * sweep - 3.0f * pi / 4.0f; }

// The minimum must be above zero because the logarithmic mapping divides by it and takes a
// logarithm of the ratio.
bool is_log(const dsp::ParamSpec& spec) noexcept {
    return (spec.unit == "Hz" || spec.unit == "ms") && spec.min > 0.0f;
}

// Turns a value into knob travel; value_at is the inverse, and the two must change together. On a
// logarithmic 20 to 20000 range, 200 gives log(10) / log(1000) = 1/3. The result is not clamped,
// and max must differ from min.
float position_of(const dsp::ParamSpec& spec, bool log, float v) noexcept {
    if (log) {
        return std::log(v / spec.min) / std::log(spec.max / spec.min);
    }
    return (v - spec.min) / (spec.max - spec.min);
}

float value_at(const dsp::ParamSpec& spec, bool log, float p) noexcept {
    if (log) {
        return spec.min * std::pow(spec.max / spec.min, p);
    }
    return spec.min + p * (spec.max - spec.min);
}

ImGuiID plate_widget_id(Ui& ui, ParamAccess& params, std::string_view id) {
    const ImGuiID widget = ImHashStr(id.data(), id.size(), access_widget_id(ui, "plate", params));
    // ImGui drops an active ID that is not seen during a frame; this marks it as still present so
    // that a drag goes on.
    ImGui::KeepAliveID(widget);
    return widget;
}

Rect square_around(Vec2 c, float width, float height) noexcept {
    return {{c.x - width / 2.0f, c.y - height / 2.0f}, {c.x + width / 2.0f, c.y + height / 2.0f}};
}

std::string plain_number(float v) {
    // %g leaves out trailing zeros, so 12.0 becomes "12" and 2.5 stays "2.5"; its six significant
    // digits fit the buffer easily.
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return shown_decimals(text);
}

void tick(Painter& painter, Vec2 c, float inner, float outer, float angle) {
    painter.line_segment(towards(c, inner, angle), towards(c, outer, angle), {1.2f, plate_tick_color});
}

} // namespace

// Layers go from the shadow up to the indicator line, so their order matters. All sizes scale with
// `r`; at the knob's radius of 21 the indicator ends at 24.15, just short of the ticks that begin
// at 25.
void paint_pointer_knob(Painter& painter, Vec2 c, float r, float a) {
    painter.circle_filled({c.x, c.y + 2.5f}, 1.04f * r, Rgba::black_alpha(80));
    painter.circle_filled(c, r, face_body);
    painter.circle_stroke(c, r, {1.0f, face_rim});
    // A kite shape: a long tip along `a`, two flanks at right angles to it and a shorter tail
    // opposite.
    const std::array<Vec2, 4> pointer{towards(c, 1.3f * r, a), towards(c, 0.5f * r, a + pi / 2.0f),
                                      towards(c, 0.75f * r, a + pi), towards(c, 0.5f * r, a - pi / 2.0f)};
    painter.path(pointer, true, face_pointer, {1.0f, face_rim});
    painter.circle_filled({c.x - 0.3f * r, c.y - 0.35f * r}, 0.45f * r, Rgba::white_alpha(22));
    std::array<Vec2, 17> rim;
    // Seventeen points from -2.4 rad to 12 o'clock light the left edge. The arc ignores `a`, so
    // the light stays put while the pointer turns.
    for (std::size_t k = 0; k < rim.size(); ++k) {
        rim[k] = towards(c, r - 1.0f, -2.4f + 2.4f * static_cast<float>(k) / 16.0f);
    }
    painter.path(rim, false, transparent, {1.4f, Rgba::white_alpha(80)});
    painter.line_segment(towards(c, 0.2f * r, a), towards(c, 1.15f * r, a), {2.0f, face_indicator});
}

void plate_knob(Ui& ui, ParamAccess& params, std::string_view id, std::string_view label, Rect cell) {
    const dsp::ParamSpec* spec = find_param(params, id);
    if (spec == nullptr) {
        return;
    }
    const bool log = is_log(*spec);
    const float v = params.get(id);
    const float start = position_of(*spec, log, v);
    const Vec2 c{(cell.min.x + cell.max.x) / 2.0f, cell.min.y + 58.0f};
    Painter painter = ui.painter();
    // Cut to the clip rectangle so that a part scrolled out of view does not react.
    const Rect area = square_around(c, 72.0f, 72.0f).intersect(painter.clip_rect());
    Response r = ui.interact(area, plate_widget_id(ui, params, id), Sense::ClickAndDrag);
    if (r.hovered) {
        ui.set_cursor(CursorIcon::ResizeVertical);
    }

    const FrameInput& input = ui.input();
    const bool fine = input.modifiers.shift;
    float p = start;
    if (r.dragged) {
        // Dragging up raises the value, and 150 pixels cover the whole travel: 30 pixels up add
        // 0.2, or 0.03 with Shift. Each frame starts again from the current value, so no drag
        // origin is kept.
        p -= r.drag_delta.y / 150.0f * (fine ? 0.15f : 1.0f);
    }
    if (r.hovered && input.scroll_delta.y != 0.0f) {
        // Only the direction of the scroll counts, so a frame with scrolling moves 2 % of the
        // travel, or 0.2 % with Shift, however large the delta.
        p += (input.scroll_delta.y > 0.0f ? 1.0f : -1.0f) * (fine ? 0.002f : 0.02f);
    }
    if (r.double_clicked) {
        p = position_of(*spec, log, spec->default_value);
    }
    p = std::clamp(p, 0.0f, 1.0f);
    // NaN on either side counts as a change, so a broken value can be mended.
    const bool changed = !(std::fabs(p - start) <= 1e-6f);
    // The default itself, not its round trip through the travel.
    const float target = r.double_clicked ? spec->default_value : value_at(*spec, log, p);
    // An untouched value is shown as it was read, without the rounding of a trip through
    // position_of and value_at.
    const float shown = changed ? target : v;

    painter.text({c.x, cell.min.y + 12.0f}, center_center, label, label_font, plate_label_color);
    if (spec->min < 0.0f) {
        // A range reaching below zero gets marks at fixed values, each placed by its true
        // position: in a -12 to 12 range, 6 lies at travel 0.75, which is 67.5 degrees.
        for (const float t : {-12.0f, -6.0f, 0.0f, 6.0f, 12.0f}) {
            const float angle = arc_angle(position_of(*spec, log, t));
            tick(painter, c, 25.0f, 29.0f, angle);
            const std::string number = t > 0.0f ? "+" + plain_number(t) : plain_number(t);
            painter.text(towards(c, 37.0f, angle), center_center, number, number_font, plate_number_color);
        }
    } else {
        // Eleven evenly spaced ticks, numbered at every second one. With a 0 to 10 range, k = 4
        // writes "4" at -27 degrees.
        for (int k = 0; k <= 10; ++k) {
            const float angle = arc_angle(static_cast<float>(k) / 10.0f);
            tick(painter, c, 25.0f, 29.0f, angle);
            if (k % 2 == 0) {
                painter.text(towards(c, 37.0f, angle), center_center,
                             plain_number(spec->max * static_cast<float>(k) / 10.0f), number_font,
                             plate_number_color);
            }
        }
    }
    paint_pointer_knob(painter, c, 21.0f, arc_angle(p));
    const std::string value_text = format_param_value(*spec, shown);
    painter.text({c.x, cell.max.y - 8.0f}, center_center, value_text, value_font, plate_value_color);

    attach_tooltip(r, fill_placeholders(tr("{name}: {value}. Drag, Shift for fine, double-click to reset"),
                                        {{"name", std::string(tr(spec->name))}, {"value", value_text}}));
    r.changed = changed;
    params.edit_widget(id, changed_value(changed, shown), r, no_extra_menu());
}

void plate_selector(Ui& ui, ParamAccess& params, std::string_view id, std::string_view caption,
                    const std::vector<std::string>& short_labels, Rect cell) {
    const dsp::ParamSpec* spec = find_param(params, id);
    if (spec == nullptr) {
        return;
    }
    // At least one position, so that n - 1 cannot wrap around and the modulo below has no zero
    // divisor.
    const std::size_t n = std::max<std::size_t>(short_labels.size(), 1);
    // Positions count from 0 while the parameter starts at its minimum; the minimum is added back
    // when the value is written.
    const std::size_t i = choice_index(params.get(id) - spec->min, n);
    // Up to six positions sit 0.8 rad apart; from seven on they share the full sweep, 4.71 / 6 =
    // 0.785 rad for seven. angle_of centres them around 12 o'clock, so four positions run from
    // -1.2 to 1.2 rad.
    const float step = std::min(sweep / static_cast<float>(std::max<std::size_t>(n - 1, 1)), 0.8f);
    const auto angle_of = [&](std::size_t k) {
        return (static_cast<float>(k) - static_cast<float>(n - 1) / 2.0f) * step;
    };
    const Vec2 c{(cell.min.x + cell.max.x) / 2.0f, cell.min.y + 62.0f};
    Painter painter = ui.painter();
    const Rect area = square_around(c, 112.0f, 96.0f).intersect(painter.clip_rect());
    const ImGuiID widget = plate_widget_id(ui, params, id);
    Response r = ui.interact(area, widget, Sense::ClickAndDrag);

    std::size_t next = i;
    bool moved = false;
    const std::optional<Vec2> pointer = ui.input().pointer;
    if (r.clicked && pointer.has_value()) {
        std::size_t nearest = 0;
        float nearest_d = INFINITY;
        for (std::size_t k = 0; k < n; ++k) {
            const Vec2 at = towards(c, 38.0f, angle_of(k));
            const float d = std::hypot(at.x - pointer->x, at.y - pointer->y);
            if (d < nearest_d) {
                nearest_d = d;
                nearest = k;
            }
        }
        // A click within 13 pixels of a label picks that position; elsewhere it moves one on and
        // wraps from the last to the first.
        next = nearest_d < 13.0f ? nearest : (i + 1) % n;
        moved = true;
    }

    float acc = 0.0f;
    if (r.dragged) {
        const float* kept = ui.find_memory<float>(widget);
        // Upward movement adds up across frames: three frames of 10 pixels give 10, 20, then 30,
        // which passes 24 and makes one step.
        acc = (kept != nullptr ? *kept : 0.0f) - r.drag_delta.y;
    }
    if (r.hovered) {
        acc += ui.input().scroll_delta.y;
    }
    if (std::fabs(acc) < selector_step_px) {
        // With no drag or scroll this stores zero, so the next drag does not inherit a leftover
        // distance.
        ui.store_memory(widget, acc);
    } else {
        // The excess is dropped: each step takes a fresh 24 px.
        const long stepped = static_cast<long>(i) + (acc > 0.0f ? 1 : -1);
        // Unlike a click, a drag or scroll stops at the ends. Signed arithmetic lets a step down
        // from 0 become -1 and be clamped back.
        next = static_cast<std::size_t>(std::clamp<long>(stepped, 0, static_cast<long>(n - 1)));
        moved = true;
        ui.store_memory(widget, 0.0f);
    }

    painter.text({c.x, cell.min.y + 12.0f}, center_center, caption, label_font, plate_label_color);
    for (std::size_t k = 0; k < n; ++k) {
        const float a = angle_of(k);
        tick(painter, c, 20.0f, 25.0f, a);
        const std::string_view text = k < short_labels.size() ? std::string_view(short_labels[k]) : "";
        const bool selected = k == next;
        painter.text(towards(c, 38.0f, a), center_center, text, selected ? selected_font : label_font,
                     selected ? plate_selected_color : plate_position_color);
    }
    paint_pointer_knob(painter, c, 16.0f, angle_of(next));

    const std::string_view choice = next < spec->choices.size() ? tr(spec->choices[next]) : std::string_view();
    attach_tooltip(r, std::string(tr(spec->name)) + ": " + std::string(choice));
    // Picking the current position or pushing against an end sets `moved` without changing
    // anything, and must not count as an edit.
    const bool changed = moved && next != i;
    r.changed = changed;
    const float value = spec->min + static_cast<float>(next);
    params.edit_widget(id, changed_value(changed, value), r, no_extra_menu());
    if (changed) {
        // Ends the edit at once instead of at the release of the drag, which is what gives each
        // position its own undo step.
        params.edit_done();
    }
}

} // namespace orvella::editors
