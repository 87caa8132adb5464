/*
 * Draws the two parts of an LFO card: a picker with a row of shape icons and a display of the
 * running wave, and below it the rate or note value, the depth and two switches. The icons, the
 * display and its moving dot all take their heights from lfo_shape_value, so they agree on every
 * shape. Parameters are found by ids built from the LFO's number, and the icons and switches write
 * through insert_param_knob. The phase is only read from the editor state.
 */
#include "effect_windows/synth/synth_cards.hpp"

#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_controls.hpp"
#include "orvella/ui/effect_windows/synth_routings.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// The position is the stored choice and the case number in lfo_shape_value, where 0, Sine, is the
// default. A reordering here must be made there and in lfo_closing_value too.
constexpr std::array<std::string_view, 6> k_shape_names{"Sine", "Triangle", "Saw up", "Saw down", "Square", "Random"};
// Fixed heights, so the picture of Random stays the same from frame to frame.
constexpr std::array<float, 4> k_random_steps{0.6f, -0.3f, 0.9f, -0.8f};
// 25 and 81 points make 24 and 80 steps, both divisible by 4. A point thus falls on each quarter
// of the cycle, where Random steps, and on the half, where Triangle peaks and Square drops; other
// counts could miss the peak.
constexpr std::size_t k_icon_points = 25;
constexpr std::size_t k_display_points = 81;
constexpr float k_display_least = 60.0f;

// lfo_id(2, "shape") gives "lfo2_shape".
std::string lfo_id(int lfo, std::string_view word) { return "lfo" + std::to_string(lfo) + "_" + std::string(word); }

/** The parameter as a choice: rounded, a negative value 0, none 0. */
std::uint64_t choice_of(const InsertParamHost& host, std::string_view id) {
    return host.index_of(id) ? editors::stored_choice(host.get(id)) : 0;
}

bool switch_on(const InsertParamHost& host, std::string_view id) {
    // A parameter the host lacks counts as off.
    return host.index_of(id) && host.get(id) >= 0.5f;
}

/** A shape's line over `inner` of `n` points: n − 1 at i / (n − 1) of the
    cycle and the last at the right edge with the closing value. */
template <std::size_t N>
std::array<Vec2, N> shape_line(std::uint64_t shape, Rect inner) {
    std::array<Vec2, N> points{};
    const float mid = inner.center().y;
    const float half = inner.height() / 2.0f;
    constexpr float steps = static_cast<float>(N - 1);
    for (std::size_t i = 0; i + 1 < N; ++i) {
        const float t = static_cast<float>(i) / steps;
        // Screen y grows downwards, so the value is subtracted: 1 lies on the top edge of `inner`,
        // -1 on the bottom.
        points[i] = {inner.min.x + t * inner.width(), mid - lfo_shape_value(shape, t) * half};
    }
    points[N - 1] = {inner.max.x, mid - lfo_closing_value(shape) * half};
    return points;
}

/** One switch of the lower row: a click writes the other state.  [ui] */
void lfo_switch(editors::Ui& ui, InsertParamHost& host, const std::string& id, std::string_view label,
                std::string_view hover) {
    const bool on = switch_on(host, id);
    editors::Response r = editors::led_toggle(ui, on, label);
    editors::attach_tooltip(r, hover);
    insert_param_knob(host, id, editors::changed_value(r.changed, on ? 0.0f : 1.0f), r);
}

} // namespace

// The height, from -1 to 1, at `t` of the cycle, with `t` from 0 to 1. Triangle starts at the
// bottom: -1 at 0, 0 at 0.25, 1 at 0.5. An unknown shape is drawn as a sine.
float lfo_shape_value(std::uint64_t shape, float t) noexcept {
    switch (shape) {
    case 1: return 1.0f - 4.0f * std::abs(t - 0.5f);
    case 2: return 2.0f * t - 1.0f;
    case 3: return 1.0f - 2.0f * t;
    case 4: return t < 0.5f ? 1.0f : -1.0f;
    case 5: {
        // t = 0.6 gives floor(2.4) = 2, the height 0.9. The clamp matters at t = 1, where the
        // floor is 4, one past the last step.
        const auto step = static_cast<std::size_t>(std::clamp(std::floor(4.0f * t), 0.0f, 3.0f));
        return k_random_steps[step];
    }
    default: return std::sin(2.0f * std::numbers::pi_v<float> * t);
    }
}

// The height at the very end of the cycle, before it starts over: Saw up closes at 1 and not at
// its starting -1, so no upright stroke appears at the right edge.
float lfo_closing_value(std::uint64_t shape) noexcept {
    switch (shape) {
    case 1: return -1.0f;
    case 2: return 1.0f;
    case 3: return -1.0f;
    case 4: return -1.0f;
    case 5: return k_random_steps[3];
    default: return std::sin(2.0f * std::numbers::pi_v<float>);
    }
}

// Any number other than 2 takes the first LFO's colour.
Rgba lfo_colour(int lfo) noexcept { return editors::mod_source_colour(lfo == 2 ? 2.0f : 1.0f); }

void lfo_shape_picker(editors::Ui& ui, int lfo, InsertParamHost& host, editors::SynthEditorState& state) {
    const std::string shape_id = lfo_id(lfo, "shape");
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    source_chip(ui, state, static_cast<std::uint64_t>(lfo));
    const std::uint64_t current = choice_of(host, shape_id);

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
    for (std::uint64_t s = 0; s < k_shape_names.size(); ++s) {
        ImGui::SameLine();
        // The icons are alike in size, so the index tells their ids apart.
        ImGui::PushID(static_cast<int>(s));
        editors::Response r = ui.allocate({22.0f, 16.0f}, editors::Sense::Click);
        ImGui::PopID();
        const bool on = s == current;
        editors::Painter painter = ui.painter();
        painter.rect_filled(r.rect, 4.0f, on ? editors::scale_opacity(palette.accent, 0.3f) : palette.widget_fill);
        const std::array<Vec2, k_icon_points> icon = shape_line<k_icon_points>(s, inset(r.rect, 4.0f, 3.0f));
        painter.path(icon, false, editors::transparent, editors::Stroke{1.0f, on ? palette.text : palette.text_weak});
        editors::attach_tooltip(r, editors::tr(k_shape_names[s]));
        // A click counts as a change even on the shape already chosen.
        r.changed = r.clicked;
        insert_param_knob(host, shape_id, editors::changed_value(r.changed, static_cast<float>(s)), r);
        if (r.clicked)
            host.edit_done();  // each click its own undo step
    }
    ImGui::PopStyleVar();

    ImGui::SameLine();
    // Takes the rest of the row, but never less than k_display_least, even if it then runs past
    // the edge.
    const editors::Response display =
        ui.allocate({std::max(ui.available_width(), k_display_least), 24.0f}, editors::Sense::Hover);
    const Rgba colour = lfo_colour(lfo);
    // Asked again and not taken from `current`, which was read before the icons handled their
    // clicks.
    const std::uint64_t shape = choice_of(host, shape_id);
    const Rect inner = inset(display.rect, 6.0f, 5.0f);
    editors::Painter painter = ui.painter();
    painter.rect_filled(display.rect, 5.0f, synth_picture_colours(ui.dark_mode()).background);
    const std::array<Vec2, k_display_points> wave = shape_line<k_display_points>(shape, inner);
    painter.path(wave, false, editors::transparent, editors::Stroke{1.5f, editors::scale_opacity(colour, 0.8f)});
    const float phase = state.lfo_phases[lfo == 2 ? 1 : 0];
    // Keeps the fraction of the cycle: 2.25 gives 0.25 and -0.25 gives 0.75. A phase that is not
    // finite is shown at the start.
    const float p = std::isfinite(phase) ? phase - std::floor(phase) : 0.0f;
    const float x = inner.min.x + p * inner.width();
    // The same mapping as in shape_line, so the dot rides on the drawn wave.
    const float y = inner.center().y - lfo_shape_value(shape, p) * inner.height() / 2.0f;
    painter.line_segment({x, display.rect.min.y}, {x, display.rect.max.y},
                         editors::Stroke{1.0f, editors::scale_opacity(colour, 0.35f)});
    painter.circle_filled({x, y}, 7.0f, editors::scale_opacity(colour, 0.25f));
    painter.circle_filled({x, y}, 3.5f, colour);
}

void lfo_controls(editors::Ui& ui, int lfo, InsertParamHost& host, editors::SynthEditorState& state,
                  Rgba card_colour, bool expert) {
    // Grouped so that SameLine places the next control beside the whole, whichever of the two is
    // shown.
    ImGui::BeginGroup();
    // Sync is read before its switch is drawn further down, so a click there swaps the note choice
    // and the rate knob on the next frame.
    if (switch_on(host, lfo_id(lfo, "sync")))
        editors::choice_param(ui, host, lfo_id(lfo, "note"));
    else
        (void)editors::param_knob(ui, host, lfo_id(lfo, "rate"), editors::tr("Rate"), 30.0f, card_colour);
    ImGui::EndGroup();
    if (expert) {
        ImGui::SameLine();
        synth_knob(ui, host, state, lfo_id(lfo, "depth"), editors::tr("Depth"), 30.0f);
    }
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::BeginGroup();
    lfo_switch(ui, host, lfo_id(lfo, "sync"), editors::tr("Sync"), editors::tr("A note value at the project's tempo"));
    ImGui::SameLine();
    lfo_switch(ui, host, lfo_id(lfo, "retrig"), editors::tr("Retrigger"),
               editors::tr("Starts again at each note; off, every note follows the same wave"));
    ImGui::EndGroup();
}

} // namespace orvella::ui
