/*
 * Draws the top row of an oscillator card anew each frame: `oscillator_section` places the title,
 * the wave buttons and the moving picture, reading its values from the host as it goes. Icons and
 * picture both take their heights from `oscillator_wave_value`, except the wavetable icon, which
 * is a fixed sine. The wave's number ties the parts together: it is the button's index, the value
 * a click writes and the case of the switch. For the wavetable, `shown_frame` first copies out the
 * samples to draw.
 */
#include "effect_windows/synth/synth_cards.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_controls.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// The index is the wave's number, shared with `k_icon_closing` and the switch in
// `oscillator_wave_value`; a reordered or added wave has to change in all three. The array's size
// also sets the number of buttons.
constexpr std::array<std::string_view, 5> k_wave_hover{
    "Saw: bright and buzzy, for brass, strings and leads",
    "Square: hollow, for clarinets and retro games",
    "Sine: pure, for sub basses and soft flutes",
    "Triangle: soft and round, for mellow keys",
    "Wavetable: a row of waves to glide through with the position",
};
/** The icons' last point, at the right edge. */
constexpr std::array<float, 5> k_icon_closing{-1.0f, 1.0f, 0.0f, -1.0f, 0.0f};
// 40 equal steps and a closing point; the 40s in the icon loop must follow this number.
constexpr std::size_t k_wave_icon_points = 41;
// 60 steps and a closing point, matched by the 60s in the picture's loop.
constexpr std::size_t k_picture_points = 61;
constexpr std::size_t k_most_curves = 7;

// `floor` rather than truncation, so a negative phase wraps as well: -0.25 gives 0.75.
float fract(float x) noexcept { return x - std::floor(x); }

/** The frame of the table the oscillator draws: the one its position
    picks, empty without a table.  */
std::vector<float> shown_frame(const InsertParamHost& host, const OscillatorIds& ids) {
    // Choices 0 to 7 are built-in tables and 8 is the user's file; a higher one leaves `table`
    // empty, and so the result.
    const std::uint64_t choice = editors::stored_choice(param_or_zero(host, ids.table));
    dsp::SharedWavetable table;
    if (choice < 8) {
        const auto& builtin = dsp::builtin_wavetables();
        // The built-in list may be shorter than the eight choices set aside for it.
        if (choice < builtin.size())
            table = builtin[choice];
    } else if (choice == 8) {
        table = wavetable_for_slot(host, static_cast<std::size_t>(ids.number));
    }
    // The index arithmetic below subtracts 1 from the frame count, so it needs at least one frame.
    if (!table || table->frames() == 0)
        return {};
    const float position = std::clamp(param_or_zero(host, ids.position) / 100.0f, 0.0f, 1.0f);
    // Rounds to the nearest frame instead of blending two: with 256 frames, 50 % gives 127.5 and
    // so frame 128.
    const auto frame = static_cast<std::size_t>(std::lround(position * static_cast<float>(table->frames() - 1)));
    const std::span<const float> samples = table->frame(0, std::min(frame, table->frames() - 1));
    // Copied, so that the result does not depend on the local `table` handle, which ends here.
    return {samples.begin(), samples.end()};
}

} // namespace

// `t` is expected within one period; the callers here wrap it with `fract` first.
float oscillator_wave_value(std::uint64_t wave, float t, std::span<const float> frame) noexcept {
    switch (wave) {
    case 0: return 2.0f * t - 1.0f;
    case 1: return t < 0.5f ? 1.0f : -1.0f;
    case 2: return std::sin(2.0f * std::numbers::pi_v<float> * t);
    // Starts at -1, reaches 1 at t = 0.5 and falls back to -1.
    case 3: return 1.0f - 4.0f * std::abs(t - 0.5f);
    default: {
        if (frame.empty())
            return 0.0f;
        // Takes the sample at or before `t`, without interpolation: 2048 samples at 0.25 give
        // index 512. The clamp comes before the cast, so t = 1 gives the last sample instead of
        // one past the end.
        const float at = std::floor(static_cast<float>(frame.size()) * t);
        const auto index = static_cast<std::size_t>(std::clamp(at, 0.0f, static_cast<float>(frame.size() - 1)));
        return frame[index];
    }
    }
}

// Any number but 2 gives oscillator 1, whose wave parameter has no `osc1_` prefix. The views point
// at literals, so the result may be kept.
OscillatorIds oscillator_ids(int oscillator) noexcept {
    if (oscillator == 2)
        return {"osc2_wave", "osc2_voices", "osc2_level", "osc2_table", "osc2_position", 2};
    return {"wave", "osc1_voices", "osc1_level", "osc1_table", "osc1_position", 1};
}

void wave_buttons(editors::Ui& ui, std::uint64_t current, InsertParamHost& host, std::string_view wave_id) {
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, ImGui::GetStyle().ItemSpacing.y));
    for (std::uint64_t a = 0; a < k_wave_hover.size(); ++a) {
        if (a > 0)
            ImGui::SameLine();
        ImGui::PushID(static_cast<int>(a));
        editors::Response r = ui.allocate({34.0f, 22.0f}, editors::Sense::Click);
        ImGui::PopID();
        const bool on = a == current;
        editors::Painter painter = ui.painter();
        painter.rect_filled(r.rect, 5.0f, on ? editors::scale_opacity(palette.accent, 0.3f) : palette.widget_fill);
        painter.rect_stroke(r.rect, 5.0f, editors::Stroke{1.0f, on ? palette.accent : palette.line});

        const Rect inner = inset(r.rect, 7.0f, 5.0f);
        std::array<Vec2, k_wave_icon_points> icon{};
        for (std::size_t i = 0; i + 1 < k_wave_icon_points; ++i) {
            // Two periods across the icon: at i = 20 the phase wraps to 0 and the second begins.
            const float t = fract(2.0f * static_cast<float>(i) / 40.0f);
            // Without a frame the wavetable would be a flat line. The sine's 0.6 leaves room for
            // the copies behind: it peaks 3.6 points above the centre, the highest copy 7.6,
            // within the button's 11.
            const float v = a == k_wavetable_wave ? 0.6f * std::sin(2.0f * std::numbers::pi_v<float> * t)
                                                  : oscillator_wave_value(a, t, {});
            icon[i] = {inner.min.x + static_cast<float>(i) / 40.0f * inner.width(),
                       inner.center().y - v * inner.height() / 2.0f};
        }
        // Set apart from the loop so that the line ends exactly on the right edge, at the wave's
        // value for phase 0.
        icon[k_wave_icon_points - 1] = {inner.max.x, inner.center().y - k_icon_closing[a] * inner.height() / 2.0f};
        const Rgba colour = on ? palette.text : palette.text_weak;
        if (a == k_wavetable_wave) {
            // The stack of waves behind the front one.
            for (const Vec2 shift : {Vec2{2.5f, -2.0f}, Vec2{5.0f, -4.0f}}) {
                std::array<Vec2, k_wave_icon_points> behind = icon;
                for (Vec2& p : behind)
                    p = {p.x + shift.x, p.y + shift.y};
                painter.path(behind, false, editors::transparent,
                             editors::Stroke{1.0f, editors::scale_opacity(colour, 0.45f)});
            }
        }
        painter.path(icon, false, editors::transparent, editors::Stroke{1.3f, colour});
        editors::attach_tooltip(r, editors::tr(k_wave_hover[a]));
        r.changed = r.clicked;
        // Runs for every button in every frame, clicked or not; `edit_done` follows the write, so
        // that the write belongs to the step it closes.
        insert_param_knob(host, wave_id, editors::changed_value(r.changed, static_cast<float>(a)), r);
        if (r.clicked)
            host.edit_done();
    }
    ImGui::PopStyleVar();
}

void oscillator_section(editors::Ui& ui, std::string_view title, Rgba title_colour, InsertParamHost& host,
                        const OscillatorIds& ids) {
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    small_text_job(ui, title, title_colour);
    ImGui::SameLine();
    // Read before the buttons are drawn, so a click shows in the selection and the picture from
    // the next frame on.
    const std::uint64_t wave = editors::stored_choice(param_or_zero(host, ids.wave));
    ImGui::BeginGroup();
    wave_buttons(ui, wave, host, ids.wave);
    ImGui::EndGroup();
    ImGui::SameLine();

    const editors::Response area =
        ui.allocate({std::max(ui.available_width(), 60.0f), 22.0f}, editors::Sense::Hover);
    editors::Painter painter = ui.painter();
    painter.rect_filled(area.rect, 5.0f, synth_picture_colours(ui.dark_mode()).background);
    // The lower limit covers a missing parameter, read as 0, and keeps the division by `unison`
    // below valid.
    const auto unison = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(editors::stored_choice(param_or_zero(host, ids.voices)), 1, 16));
    const float level = std::clamp(param_or_zero(host, ids.level) / 100.0f, 0.0f, 1.0f);
    const std::vector<float> frame = wave == k_wavetable_wave ? shown_frame(host, ids) : std::vector<float>{};
    const Rect inner = inset(area.rect, 6.0f, 4.0f);
    const auto time = static_cast<float>(ImGui::GetTime());
    // A silent oscillator still shows as a faint flat line: opacity 0.3 at level 0, 0.65 at 50 %,
    // 1 at full.
    const float opacity = 0.3f + 0.7f * level;
    std::array<Vec2, k_picture_points> curve{};
    for (std::size_t k = 0; k < std::min(unison, k_most_curves); ++k) {
        const float kf = static_cast<float>(k);
        // In periods: a fixed spread plus a drift that grows with the clock, so no phase is
        // stored. With 4 voices, curve 2 starts at 0.175 and gains 0.1 a second, while curve 0
        // stands still.
        const float offset =
            unison == 1 ? 0.0f : 0.35f * kf / static_cast<float>(unison) + 0.05f * time * kf;
        const auto y_of = [&](float phase) {
            return inner.center().y - oscillator_wave_value(wave, fract(phase), frame) * level * inner.height() / 2.0f;
        };
        for (std::size_t j = 0; j + 1 < k_picture_points; ++j)
            curve[j] = {inner.min.x + static_cast<float>(j) / 60.0f * inner.width(),
                        y_of(2.0f * static_cast<float>(j) / 60.0f + offset)};
        // Two whole periods on, the curve ends at the height it started from.
        curve[k_picture_points - 1] = {inner.max.x, y_of(2.0f + offset)};
        painter.path(curve, false, editors::transparent,
                     editors::Stroke{1.2f, editors::scale_opacity(palette.accent, opacity * (k == 0 ? 1.0f : 0.35f))});
    }
    // The unison curves drift apart for as long as the card is shown.
    if (unison > 1)
        ui.request_repaint();
}

} // namespace orvella::ui
