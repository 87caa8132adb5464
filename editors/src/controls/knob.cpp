/*
 * Draws a rotary knob for one parameter, with its caption above and its value below, and turns
 * drags, wheel steps and double-clicks into edits. The value lives behind ParamAccess: each frame
 * reads it, maps it to 0..1, lets knob_core move and paint it, maps a changed position back and
 * passes it to edit_widget. param_to_normalized and param_from_normalized must stay inverses of
 * each other, or a knob would jump when touched.
 */
#include <orvella/editors/controls/knob.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include "text/number_text.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace orvella::editors {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
// Angles grow clockwise on screen, as y points down: the arc begins at 135 degrees, lower left,
// and runs 270 degrees over the top to the lower right, leaving its gap at the bottom.
constexpr float arc_start = 3.0f * pi / 4.0f;
constexpr float arc_sweep = 3.0f * pi / 2.0f;
constexpr FontId caption_font{proportional_family, 10.5f};
constexpr FontId value_font{monospace_family, 11.0f};

// Rounded half away from zero, saturated to i32; NaN gives 0.
std::int32_t integer_form(float v) {
    const double r = round_half_away(static_cast<double>(v));
    // Only NaN differs from itself. It must be caught before the clamp, which would hand it on to
    // a cast whose result is undefined.
    if (!(r == r)) {
        return 0;
    }
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(r, lo, hi));
}

// A unit after a value, in the interface's language: the French catalog
// writes some abbreviations otherwise ("st" is "dt" there).
std::string unit_suffix(std::string_view unit) { return " " + std::string(tr(unit)); }

// These ranges are spread by ratio rather than by difference. The lower bound must be above zero
// because the mapping divides by it and takes logarithms, so an Hz range starting at 0 stays
// linear.
bool is_log(const dsp::ParamSpec& spec) { return (spec.unit == "Hz" || spec.unit == "ms") && spec.min > 0.0f; }

// The track arc's directions never change: computed once.
const std::array<Vec2, 41>& track_directions() {
    static const std::array<Vec2, 41> table = [] {
        std::array<Vec2, 41> t;
        for (int i = 0; i <= 40; ++i) {
            const float a = arc_start + (arc_start + arc_sweep - arc_start) * static_cast<float>(i) / 40.0f;
            t[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
        }
        return t;
    }();
    return table;
}

// `points` is the caller's buffer, overwritten from its start. `steps` must be at least 1, since
// the interpolation divides by it, and is capped so that both end points fit into the buffer.
template <std::size_t N>
void arc(Painter& p, Vec2 c, float radius, float from, float to, int steps, std::array<Vec2, N>& points,
         Stroke stroke) {
    const int n = std::min<int>(steps, static_cast<int>(N) - 1);
    for (int i = 0; i <= n; ++i) {
        const float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
        points[static_cast<std::size_t>(i)] = {c.x + radius * std::cos(t), c.y + radius * std::sin(t)};
    }
    p.path({points.data(), static_cast<std::size_t>(n + 1)}, false, transparent, stroke);
}

// Greedy word wrap of `text` into `width`; lines centred in the column.
void wrapped_label(Ui& ui, std::string_view text, FontId font, Rgba color, float x0, float width) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.size();
        if (ui.fonts().text_size(text.substr(start), font).x > width) {
            std::size_t fit = std::string_view::npos;
            for (std::size_t space = text.find(' ', start); space != std::string_view::npos;
                 space = text.find(' ', space + 1)) {
                if (ui.fonts().text_size(text.substr(start, space - start), font).x > width) {
                    break;
                }
                fit = space;
            }
            // When not even the first word fits, it gets a line of its own and sticks out: a word
            // is never split.
            end = fit != std::string_view::npos ? fit : text.find(' ', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
        }
        const std::string_view line = text.substr(start, end - start);
        const float w = ui.fonts().text_size(line, font).x;
        // A line wider than the column is treated as just as wide, so it starts at x0 and
        // overflows to the right only.
        ImGui::SetCursorScreenPos({x0 + (width - std::min(w, width)) / 2, ImGui::GetCursorScreenPos().y});
        label(ui, line, font, color);
        start = end < text.size() ? end + 1 : end;
    }
}

void centred_label(Ui& ui, std::string_view text, FontId font, Rgba color, float x0, float width) {
    // Painted first so the text is measured once; the item follows its box.
    Painter painter = ui.painter();
    const Rect box = painter.text({x0 + width / 2, ImGui::GetCursorScreenPos().y}, {Align::Center, Align::Min}, text,
                                  font, color);
    ImGui::SetCursorScreenPos(box.min);
    ui.allocate(box.size(), Sense::Hover);
}

// Common body of both knob variants. An unknown id draws nothing, and a parameter with choices
// becomes a captioned selector; both return an empty Response, so a caller can't learn from it
// that the selector was used.
Response knob_column(Ui& ui, ParamAccess& access, std::string_view id, std::string_view caption, float diameter,
                     Rgba arc_color, bool compact, const ExtraMenu& extra) {
    const dsp::ParamSpec* spec = find_param(access, id);
    if (spec == nullptr) {
        return {};
    }
    const Palette pal = ui_palette(ui);
    if (!spec->choices.empty()) {
        ImGui::BeginGroup();
        label(ui, caption, caption_font, pal.text_weak);
        choice_param(ui, access, id);
        ImGui::EndGroup();
        return {};
    }
    const float v = access.get(id);
    std::string value_text = format_param_value(*spec, v);
    const float width = compact ? diameter + 18.0f : knob_column_width(ui, *spec, v, caption, diameter);

    ImGui::BeginGroup();
    const float x0 = ImGui::GetCursorScreenPos().x;
    if (compact) {
        wrapped_label(ui, caption, caption_font, pal.text_weak, x0, width);
    } else {
        centred_label(ui, caption, caption_font, pal.text_weak, x0, width);
    }

    const bool bipolar = spec->min < 0.0f && spec->max > 0.0f;
    const float x = param_to_normalized(*spec, v);
    const float xd = param_to_normalized(*spec, spec->default_value);
    ImGui::SetCursorScreenPos({x0 + (width - diameter) / 2, ImGui::GetCursorScreenPos().y});
    // The knob works on 0..1 rather than on the value itself, so equal drags give equal ratios on
    // a logarithmic parameter.
    KnobResponse k = knob_core(ui, bipolar, arc_color, x, 0.0f, 1.0f, xd, diameter);
    // Mapped back only after a change: a round trip through log and pow could shift an untouched
    // value by a rounding error.
    const float shown = k.changed ? param_from_normalized(*spec, k.value) : v;
    if (k.changed) {
        value_text = format_param_value(*spec, shown);
    }

    attach_tooltip(k.response,
                   fill_placeholders(tr("{name}: {value}. Drag, Shift for fine, double-click to reset"),
                                     {{"name", std::string(tr(spec->name))}, {"value", value_text}}));
    access.edit_widget(id, changed_value(k.changed, shown), k.response, extra);

    if (compact) {
        wrapped_label(ui, value_text, value_font, pal.text, x0, width);
    } else {
        centred_label(ui, value_text, value_font, pal.text, x0, width);
    }
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // EndGroup takes the group's size from CursorMaxPos. Without this, a column of short texts
    // would report less than its width and its neighbour would move closer.
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, x0 + width);
    ImGui::EndGroup();
    return std::move(k.response);
}

} // namespace

// Keeps no value between frames: the caller passes the current one and stores the returned one if
// `changed` is set. min must be below max, as the clamps and the division by the range rely on it.
// A double-click is applied last, so it wins over drag and wheel.
KnobResponse knob_core(Ui& ui, bool bipolar, Rgba arc_color, float value, float min, float max,
                       float default_value, float diameter) {
    Response r = ui.allocate({diameter, diameter}, Sense::ClickAndDrag);
    const FrameInput& input = ui.input();
    const bool fine = input.modifiers.shift;
    const float range = max - min;
    float v = value;
    if (r.dragged) {
        const float dy = r.drag_delta.y;
        // Upward movement has a negative y and raises the value; 150 points cover the whole range.
        // With a range of 1, 15 points up add 0.1, or 0.015 with Shift.
        v = value + (dy / -150.0f) * (fine ? 0.15f : 1.0f) * range;
        v = std::clamp(v, min, max);
    }
    const float s = input.scroll_delta.y;
    if (r.hovered && s != 0.0f) {
        // Only the direction of the wheel counts: a frame that scrolls moves 2% of the range, or
        // 0.2% with Shift, however large the delta.
        v += (s > 0.0f ? 1.0f : -1.0f) * range * (fine ? 0.002f : 0.02f);
        v = std::clamp(v, min, max);
    }
    if (r.double_clicked) {
        v = default_value;
    }
    Painter painter = ui.painter();
    paint_knob(painter, r.rect, bipolar, arc_color, ui_palette(ui), r.hovered, (v - min) / range);
    KnobResponse out;
    out.changed = !(v == value);
    out.value = v;
    out.response = std::move(r);
    return out;
}

// `normalized` is the position from 0 to 1; values outside are held at the ends of the arc.
void paint_knob(Painter& p, Rect rect, bool bipolar, Rgba arc_color, const Palette& pal, bool hovered,
                float normalized) {
    const Vec2 c = rect.center();
    const float r = rect.width() / 2.0f;
    std::array<Vec2, 41> points;
    const auto& track = track_directions();
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {c.x + (r - 2.0f) * track[i].x, c.y + (r - 2.0f) * track[i].y};
    }
    p.path(points, false, transparent, {3.0f, pal.well});

    const float theta = arc_start + std::clamp(normalized, 0.0f, 1.0f) * arc_sweep;
    // A bipolar arc grows to either side from the top, the middle of the sweep; for a range of -12
    // to 12 that is zero.
    const float s = bipolar ? 3.0f * pi / 2.0f : arc_start;
    const float span = std::fabs(theta - s);
    if (span > 0.01f) {
        // One step per 0.12 radians: the full sweep of about 4.71 needs 40, whose 41 points just
        // fill the array.
        const int n = std::max(static_cast<int>(std::ceil(span / 0.12f)), 1);
        arc(p, c, r - 2.0f, std::min(s, theta), std::max(s, theta), n, points, {3.0f, arc_color});
    }
    const float body = r - 6.0f;
    p.circle_filled(c, body, hovered ? pal.widget_active_fill : pal.widget_hover_fill);
    p.circle_stroke(c, body, {1.0f, pal.line});
    const Vec2 u{std::cos(theta), std::sin(theta)};
    p.line_segment({c.x + 0.35f * body * u.x, c.y + 0.35f * body * u.y},
                   {c.x + 0.9f * body * u.x, c.y + 0.9f * body * u.y}, {2.0f, pal.text});
}

// Gives 0 at min and 1 at max, without clamping; the two must differ. On a logarithmic range of 20
// to 20000 Hz, 200 Hz gives log 10 / log 1000 = 1/3; on a linear one of -12 to 12, 6 gives 18 / 24
// = 0.75.
float param_to_normalized(const dsp::ParamSpec& spec, float value) {
    if (is_log(spec)) {
        return std::log(value / spec.min) / std::log(spec.max / spec.min);
    }
    return (value - spec.min) / (spec.max - spec.min);
}

float param_from_normalized(const dsp::ParamSpec& spec, float x) {
    if (is_log(spec)) {
        return spec.min * std::pow(spec.max / spec.min, x);
    }
    return x * (spec.max - spec.min) + spec.min;
}

std::string format_param_value(const dsp::ParamSpec& spec, float v) {
    if (!spec.choices.empty()) {
        // Choices count from spec.min: with a minimum of 1, the value 3 picks index 2. A value
        // outside the list, or NaN, falls through to the formats by unit.
        const double i = round_half_away(static_cast<double>(v - spec.min));
        if (i >= 0.0 && i < static_cast<double>(spec.choices.size())) {
            return std::string(tr(spec.choices[static_cast<std::size_t>(i)]));
        }
    }
    const std::string_view unit = spec.unit;
    const double d = v;
    if (unit.empty()) {
        return fixed(d, 2, false, {});
    }
    if (unit == "%") {
        return fixed(d, 0, false, " %");
    }
    if (unit == "Hz") {
        if (v >= 1000.0f) {
            return fixed(d / 1000.0, 2, false, " kHz");
        }
        return fixed(d, v < 10.0f ? 2 : v < 100.0f ? 1 : 0, false, " Hz");
    }
    if (unit == "ms") {
        return fixed(d, v < 10.0f ? 1 : 0, false, " ms");
    }
    if (unit == "dB") {
        return fixed(d, 1, true, " dB");
    }
    if (unit == ":1") {
        return fixed(d, 1, false, ":1");
    }
    if (unit == "oct") {
        return integer(integer_form(v), true, unit_suffix("oct"));
    }
    if (unit == "semi") {
        return integer(integer_form(v), true, unit_suffix("st"));
    }
    if (unit == "cents") {
        return fixed(d, 0, false, unit_suffix("cents"));
    }
    if (unit == "voices") {
        return integer(integer_form(v), false, {});
    }
    if (unit == "octaves") {
        return integer(integer_form(v), false, unit_suffix("oct"));
    }
    return fixed(d, 1, false, unit_suffix(unit));
}

// Measures the texts at both ends of the range besides the current one, so the column keeps its
// width while the knob turns, unless a value between them has a longer text.
float knob_column_width(const Ui& ui, const dsp::ParamSpec& spec, float value, std::string_view caption,
                        float diameter) {
    const FontTable& fonts = ui.fonts();
    float width = std::max(diameter + 18.0f, fonts.text_size(caption, caption_font).x + 6.0f);
    for (const float shown : {value, spec.min, spec.max}) {
        width = std::max(width, fonts.text_size(format_param_value(spec, shown), value_font).x + 6.0f);
    }
    return width;
}

Response param_knob(Ui& ui, ParamAccess& access, std::string_view id, std::string_view caption, float diameter,
                    Rgba arc_color, const ExtraMenu& extra) {
    return knob_column(ui, access, id, caption, diameter, arc_color, false, extra);
}

void param_knob_compact(Ui& ui, ParamAccess& access, std::string_view id, std::string_view caption,
                        float diameter, Rgba arc_color) {
    (void)knob_column(ui, access, id, caption, diameter, arc_color, true, no_extra_menu());
}

} // namespace orvella::editors
