#pragma once
// The top of the chorus, flanger and phaser editor: two cycles of the left
// and right LFO shapes with dots running at the current phase, the rate in
// hertz and the "L"/"R" legend, then the editor's row of cards. The dots
// follow the toolkit's clock, so the display asks for every frame; it
// writes no parameter.
//
// Threads: [ui], inside a frame (the pure functions: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::editors {

/** The LFO shapes of the three processors, each 0..1 over a cycle. */
enum class LfoShape { sine, raised_cosine, triangle };

/** The phaser's raised cosine, the flanger's triangle, the chorus's sine
    for any other id.  [any] */
LfoShape lfo_shape_of(std::string_view processor_id) noexcept;

/** The shape's value 0..1 at phase `p` in cycles (any real `p`); single
    precision, which is all a curve on screen needs.  [any] */
float lfo_value(LfoShape shape, float p) noexcept;

/** The LFO rate in hertz: with sync, one over the note's length at the
    tempo (tempo under 1 bpm as 1, the period at least 0.01 s); else `rate`.
    [any] */
double lfo_rate_hz(bool sync, float note, float rate, double bpm) noexcept;

/** What one frame of the display shows. */
struct LfoPicture {
    LfoShape shape = LfoShape::sine;
    double rate_hz = 0.0;
    double depth = 0.0;   // 0..1
    double stereo = 0.0;  // the right channel's phase offset, cycles
    double time = 0.0;    // seconds of the toolkit's clock
};

/** The display's card, 130 tall: both curves, the four dots, the rate and
    the legend. */
void lfo_display_card(Ui& ui, const LfoPicture& picture);

/** The whole editor of "chorus", "flanger" and "phaser": the display, then
    the row of cards of `show_chorus_editor`; asks for every frame. */
void modulation_lfo_display(Ui& ui, ParamAccess& params);

} // namespace orvella::editors
