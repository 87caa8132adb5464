/*
 * Draws the monitoring column from the engine's control-room cells, read afresh on each call, and
 * writes clicks straight back to them. monitor_section drives the rest: it places the upper
 * buttons, measures what height is left, fills that with read-outs and Reset, then pads so the
 * last three switches sit at the bottom. The choice of texts, colours and read-out count is in
 * functions that draw nothing. The engine may be null, so every use of it is guarded.
 */
#include "mixer/monitor_section.hpp"

#include "mixer/switch_blocks.hpp"
#include "tracks/track_mode_buttons.hpp"
#include "transport/transport_context.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/engine/export/loudness_history.hpp"
#include "mixer/strip_controls.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/window/kept_layer.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rgba;

constexpr Rgba k_dim_on = Rgba::rgb(232, 200, 64);
constexpr Rgba k_mono_on = Rgba::rgb(232, 140, 50);
constexpr Rgba k_peak_hot = Rgba::rgb(220, 70, 60);
constexpr float k_switch_height = 20.0f;
// With the 3 px item spacing set in monitor_section, a read-out takes 29 + 3 = 32 px and Reset 13
// + 3 = 16 px. monitor_readout_count and the test before Reset use those sums as plain numbers, so
// they must change together with these heights.
constexpr float k_readout_height = 29.0f;
constexpr float k_reset_height = 13.0f;

// Callers pass finite values only, so "inf" or "nan" is never formatted; snprintf bounds the text
// to the buffer.
std::string one_decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return editors::shown_decimals(text);
}

// An empty cell reads as off. Relaxed order is enough because each flag stands alone and no other
// data is read on the strength of it.
bool flag(const engine::BoolCell& cell) { return cell && cell->load(std::memory_order_relaxed); }

void set_flag(const engine::BoolCell& cell, bool on) {
    if (cell)
        cell->store(on, std::memory_order_relaxed);
}

void readout(editors::Ui& ui, float width, const std::string& value, Rgba value_colour, std::string_view caption,
             Rgba caption_colour, std::string_view hover) {
    editors::Response r = ui.allocate({ width, k_readout_height }, editors::Sense::Hover);
    editors::Painter p = ui.painter();
    {
        // The value follows the signal: drawn over the master strip's
        // picture when that is kept.
        const editors::MovingPaint moving(p, r.rect);
        p.text({ r.rect.center().x, r.rect.min.y + 1.0f }, { editors::Align::Center, editors::Align::Min }, value,
               FontId{ editors::monospace_family, 13.0f }, value_colour);
    }
    p.text({ r.rect.center().x, r.rect.max.y }, { editors::Align::Center, editors::Align::Max }, caption,
           FontId{ editors::semibold_family, 8.5f }, caption_colour);
    editors::attach_tooltip(r, hover);
}

// Returns true only for the frame of the click and resets nothing itself. The underline is 32 px
// wide whatever the length of the translated word.
bool reset_text(editors::Ui& ui, float width, Rgba colour) {
    editors::Response r = ui.allocate({ width, k_reset_height }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    p.text(r.rect.center(), editors::center_center, editors::tr("Reset"), FontId{ editors::proportional_family, 9.0f },
           colour);
    if (r.hovered) {
        ui.set_cursor(editors::CursorIcon::PointingHand);
        const float x = r.rect.center().x;
        const float y = r.rect.max.y - 1.0f;
        p.line_segment({ x - 16.0f, y }, { x + 16.0f, y }, { 1.0f, colour });
    }
    editors::attach_tooltip(r, editors::tr("Restart the loudness measurement"));
    return r.clicked;
}

} // namespace

// A matching palette supplies all three colours and `dark` is then ignored; palette and fixed
// colours are never mixed.
MonitorColours monitor_colours(const std::optional<editors::Palette>& matching, bool dark) noexcept {
    if (matching)
        return { matching->accent, matching->text, matching->text_weak };
    if (dark)
        return { Rgba::rgb(82, 160, 255), Rgba::rgb(222, 226, 233), Rgba::rgb(134, 142, 156) };
    return { Rgba::rgb(0, 98, 220), Rgba::rgb(8, 10, 14), Rgba::rgb(52, 56, 64) };
}

MonitorReadouts monitor_readouts(std::span<const double> blocks, float peak_linear) {
    MonitorReadouts out;
    const std::optional<double> loudness = engine::integrated_loudness(blocks);
    out.loudness = loudness && std::isfinite(*loudness) ? one_decimal(*loudness) : "--";
    // Zero, negative and NaN peaks all fail the comparison and become minus infinity, which shows
    // as "--". A peak of 0.5 gives about -6.02 and shows "-6.0".
    const double peak_db = peak_linear > 0.0f ? 20.0 * std::log10(static_cast<double>(peak_linear))
                                              : -std::numeric_limits<double>::infinity();
    out.peak = std::isfinite(peak_db) ? one_decimal(peak_db) : "--";
    // Tested on the unrounded value: a peak of 0.895 is about -0.96 dB, so it shows "-1.0" and is
    // still hot.
    out.peak_hot = std::isfinite(peak_db) && peak_db > -1.0;
    return out;
}

int monitor_readout_count(float room) noexcept {
    // Reset's 16 px come off first, then whole 32 px read-outs are counted: 80 gives 2, 79 gives
    // 1, 47 gives 0. Negative room is raised to 0, and the cap at 2 is applied before the cast to
    // int.
    const float n = std::floor(std::max((room - 16.0f) / 32.0f, 0.0f));
    return static_cast<int>(std::min(n, 2.0f));
}

void reset_mix_measurement(engine::Engine& engine) {
    // Polled before the clear, so that blocks this brings into the history are dropped too instead
    // of outlasting the reset.
    engine.loudness.poll();
    engine.loudness.history.clear();
    engine.peak_hold = 0.0f;
}

void monitor_section(PaneState& view, editors::Ui& ui, Document& document, float fader_height,
                     std::span<const editors::Rgba> grounds) {
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    const MonitorColours colours = monitor_colours(editors::matching_theme_palette(ui.dark_mode()), ui.dark_mode());
    // A column narrower than 44 px still gets 44, so the buttons then reach past the available
    // width.
    const float w = std::clamp(ui.available_width(), 44.0f, 60.0f);
    ImGui::PushID("monitor-section");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 3.0f });
    ImGui::BeginGroup();
    const float top = ImGui::GetCursorScreenPos().y;
    // Measured from the cursor, not summed from constants, so it includes the spacing after the
    // last item and must be called again after more items are drawn.
    const auto used = [&] { return ImGui::GetCursorScreenPos().y - top; };

    const bool mute = engine != nullptr && flag(engine->control_room.mute);
    {
        editors::Response r = ui.allocate({ w, k_switch_height }, editors::Sense::Click);
        editors::paint_tag_button(ui, r.rect, r, "M", mute, k_mute_on, grounds);
        editors::attach_tooltip(r, editors::tr("Mute the speakers: what is heard only, never the export"));
        if (r.clicked && engine != nullptr)
            set_flag(engine->control_room.mute, !mute);
    }
    automation_mode_button(ui, document, true, 0, w, k_switch_height);

    if (view.tall) {
        // For example, a fader height of 200 with 46 used leaves 200 - 46 - 66 = 88, enough for
        // both read-outs and Reset.
        const float room = fader_height - used() - k_monitor_switches_height;
        const int shown = monitor_readout_count(room);
        if (shown > 0) {
            if (engine != nullptr)
                engine->loudness.poll();
            const MonitorReadouts values = engine != nullptr
                                               ? monitor_readouts(engine->loudness.history, engine->peak_hold)
                                               : monitor_readouts({}, 0.0f);
            readout(ui, w, values.loudness, colours.value, editors::tr("LUFS"), colours.caption,
                    editors::tr("Loudness of the mix since Reset (integrated). Streaming platforms bring songs to "
                                "about -14 LUFS"));
            // The loudness has the first place; the peak is the one left out when only one fits.
            if (shown > 1)
                readout(ui, w, values.peak, values.peak_hot ? k_peak_hot : colours.value, editors::tr("PEAK"),
                        colours.caption,
                        editors::tr("Highest sample since Reset, in dB. Over -1 dB (in red) it may clip once "
                                    "encoded"));
        }
        // reset_text draws the label, so it must stand before the engine test: the other way
        // round, the label would vanish without an engine. Reset can appear with no read-outs,
        // from 16 px of room.
        if (room >= 16.0f && reset_text(ui, w, colours.caption) && engine != nullptr)
            reset_mix_measurement(*engine);
    }

    const float space = fader_height - used() - k_monitor_switches_height;
    // With no space left the switches follow directly and the column may grow taller than the
    // fader. The filler is rounded to 1/32 px.
    if (space > 0.0f)
        ImGui::Dummy({ 0.0f, std::round(space * 32.0f) / 32.0f });

    const bool dim = engine != nullptr && flag(engine->control_room.dim);
    const bool mono = engine != nullptr && flag(engine->control_room.mono);
    bool new_dim = dim;
    bool new_mono = mono;
    editors::Response dim_button = monitor_toggle_button(ui, editors::tr("Dim"), dim, k_dim_on, w);
    editors::attach_tooltip(dim_button,
                            editors::tr("Lower what is heard by 20 dB, to talk or answer the phone; never the export"));
    if (dim_button.clicked)
        new_dim = !dim;
    editors::Response mono_button = monitor_toggle_button(ui, editors::tr("Mono"), mono, k_mono_on, w);
    editors::attach_tooltip(mono_button,
                            editors::tr("Hear left and right summed, to check the mix in mono; never the export"));
    if (mono_button.clicked)
        new_mono = !mono;
    // Nothing is stored on a frame without a click, so a change made elsewhere is not overwritten
    // by the values read above. The buttons show the new state from the next frame.
    if (engine != nullptr && (new_dim != dim || new_mono != mono)) {
        set_flag(engine->control_room.dim, new_dim);
        set_flag(engine->control_room.mono, new_mono);
    }

    const bool has_reference = document.project().reference.has_value();
    const bool reference_on = reference_listening(document);
    editors::Response ref = monitor_toggle_button(ui, editors::tr("REF"), reference_on, colours.reference, w);
    editors::attach_tooltip(ref, has_reference ? editors::tr("Click to hear the reference track instead of the mix, at "
                                                             "the same loudness; right-click for its settings")
                                               : editors::tr("Choose a reference track to compare the mix with"));
    // A right-click opens the window in either case, and wins if both clicks fall in one frame. A
    // left click toggles listening only once the project has a reference.
    if ((ref.clicked && !has_reference) || ref.secondary_clicked)
        set_window_flag(ui, k_reference_window_open, true);
    else if (ref.clicked)
        set_reference_listening(document, !reference_on);

    // Closes the group, style and ID in reverse order of opening; a return added above would leave
    // ImGui's stacks unbalanced.
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    ImGui::PopID();
}

} // namespace orvella::ui
