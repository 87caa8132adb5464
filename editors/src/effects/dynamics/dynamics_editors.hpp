#pragma once
// The compressor ("Kesto-Comp"), gate ("Kesto-Gate"), transient shaper
// ("Kesto-Transient") and de-esser ("Kesto-DeEss") editors, and the
// rules by which they choose what their graphs are handed and which knobs
// apply to the chosen character or mode.
//
// Threads: [ui], inside a frame (the rules: [any]).

#include <orvella/dsp/biquad.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** Whether the knob or switch `id` works in compressor character `t`
    (0 Clean, 1 Bus, 2 Opto, 3 FET).  [any] */
bool compressor_param_applies(std::size_t t, std::string_view id) noexcept;

/** The make-up the compressor's curve shows: `makeup`, plus with auto gain
    on (0.5 or more) half the gain the ratio takes off at 0 dB.  [any] */
float shown_makeup(float threshold, float ratio, float makeup, float auto_gain) noexcept;

/** Pushes this frame's (gain reduction, input, output), then draws the
    character cards, the graph row and the knob sections. */
void compressor_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DynamicsHistory& history,
                       float& vu_needle);

/** Whether the knob or switch `id` works in gate mode `mode` (0 Gate,
    1 Expander, 2 Ducker): the ratio only for the expander.  [any] */
bool gate_param_applies(std::size_t mode, std::string_view id) noexcept;

/** Pushes this frame's (gain, input, gain + input), then draws the mode
    cards, the graph row and the knob sections. */
void gate_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DynamicsHistory& history);

/** The transient shaper's envelope graph width: what the 182 px gain panel
    and its gap leave of `available`, at least 300.  [any] */
float transient_graph_width(float available) noexcept;

/** A gain with its sign always shown and one decimal: "+3.5 dB", and
    "+0.0 dB" for whatever rounds to zero.  [any] */
std::string signed_db_text(float db);

/** Pushes this frame's (gain, input, output), then draws the mirrored
    envelopes with the gain line, the attack and sustain bars and the knob
    sections; asks for the next frame. */
void show_transient_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DynamicsHistory& history);

/** x of a frequency on the de-esser's detector axis, 1 kHz at x0 to 20 kHz
    at x0 + width, logarithmic.  [any] */
float deesser_freq_x(float hz, float x0, float width) noexcept;

/** The detection filter's response in `plot` at `rate`: 160 steps from
    1 kHz, the last point at 20 kHz on the right edge, +6 dB at the top to
    -30 dB at the bottom (kept inside).  [any] */
std::vector<Vec2> deesser_curve(const dsp::Biquad& filter, double rate, Rect plot);

/** Pushes this frame's (gain reduction, sibilance, reduced sibilance),
    then draws the mode cards, the history with the detector display (its
    frequency dragged sideways) and gain bar, the detector and listen
    choices and the knob sections. */
void show_deesser_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DynamicsHistory& history);

} // namespace orvella::editors
