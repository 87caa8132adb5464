#pragma once
// The meters card of the chain editor's home view: the input and output
// spectra against the chain's target tone curve, a history of the last
// seconds (loudness and reduction for mastering, the sung pitch for vocals)
// and the readouts that matter for the chain. It only reads.
//
// Threads: [ui], inside a frame, unless marked.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {

inline constexpr std::size_t chain_spectrum_bins = 128;
inline constexpr float chain_meters_height = 366.0f;

/** Draws the card for one frame.  [ui] */
void chain_meters_panel(Ui& ui, ParamAccess& params, std::span<const float> meters, ChainEditorState& state,
                        bool vocal);

/** One frame of the spectra's smoothing (a list of another length first
    becomes 128 × (−96, −96, −96)) and of the target offset's approach.  [any] */
void smooth_chain_spectrum(ChainEditorState& state, std::span<const float> meters, bool vocal, int style);

/** The target tone curve in dB at `hz`.  [any] */
float target_tone_curve(bool vocal, int style, float hz) noexcept;

/** The "style" or "target" control read as a whole index 0…`last`.  [any] */
int choice_index(float value, int last) noexcept;

/** The loudness of the mastering "target" choice, LUFS.  [any] */
float loudness_target(int index) noexcept;

/** Green within 1 LU of the target, yellow further below, red further above.  [any] */
Rgba loudness_colour(float lufs, float target) noexcept;

/** The note and the deviation of a fractional MIDI pitch ("A4", "+12 ct").  [any] */
std::pair<std::string, std::string> pitch_reading(float pitch);

/** How much of a reduction bar a reading in dB fills: 12 dB fills it; a
    reading at or below -100 dB, the meters' floor, or not a number fills
    nothing.  [any] */
float reduction_fill(float reduction_db) noexcept;

/** The centre of a bin, Hz.  [any] */
float chain_bin_hz(std::size_t bin) noexcept;

/** One point per bin of `column` (0 input, 1 output, 2 hold) in the
    spectrum graph `graph`'s scales.  [any] */
std::vector<Vec2> chain_spectrum_points(Rect graph, std::span<const std::array<float, 3>> spectrum,
                                        std::size_t column, std::pair<std::size_t, std::size_t> bins);

/** One point per bin at the target curve plus `offset` and `extra`.  [any] */
std::vector<Vec2> target_curve_points(Rect graph, bool vocal, int style, float offset, float extra,
                                      std::pair<std::size_t, std::size_t> bins);

/** The area between `points` and `baseline_y`, opaque at the curve's
    highest point fading toward its lowest, transparent on the baseline.  [ui] */
void fill_under_curve(Painter& painter, std::span<const Vec2> points, float baseline_y, Rgba color);

/** A polyline.  [ui] */
void curve_line(Painter& painter, std::span<const Vec2> points, Rgba color, float width);

/** A dashed polyline, `dash` painted and `gap` left along its length.  [ui] */
void dashed_line(Painter& painter, std::span<const Vec2> points, Rgba color, float width, float dash, float gap);

} // namespace orvella::editors
