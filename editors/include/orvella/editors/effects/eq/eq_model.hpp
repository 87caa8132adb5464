#pragma once
// What every part of the EQ editor shares: the band colours, the display
// ranges, the canvas's frequency and level axes with the band handles, the
// decoded bands in use, the selection fix-up, and adding and removing a band
// as one undo step each.
//
// Threads: [ui] for what takes a ParamAccess; the rest [any].

#include <orvella/dsp/eq_bands.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace orvella::editors {

/** The bands in use, (band index, decoded band), in band order. */
using EqUsedBands = std::vector<std::pair<std::size_t, dsp::EqBand>>;

/** The colour of band `band`'s chip, handle and curve: hue
    frac(0.58 + 0.618034 × band), saturation 0.55, value 0.95.  [any] */
Rgba eq_band_colour(std::size_t band) noexcept;

/** A display range: the level at the canvas's top edge and the grid step,
    both dB. */
struct EqDisplayRange {
    float range_db = 12.0f;
    float step_db = 3.0f;
};

/** The range of `db_range` (3 and above all ±30 dB).  [any] */
EqDisplayRange eq_display_range(std::size_t db_range) noexcept;

/** The axes of the curve canvas: three decades from 20 Hz at the left edge
    to 20 kHz at the right, levels linear about the middle with 14 px left
    over above and below the range.  [any] */
struct EqAxes {
    Rect rect;
    float range_db = 12.0f;

    float x_of(float freq_hz) const noexcept;
    /** The frequency under `x`, held to 20 Hz .. 20 kHz. */
    float freq_at(float x) const noexcept;
    /** Pixels per `range_db`: half the height less 14. */
    float scale() const noexcept;
    /** The height of a level the caller has already clamped as it needs. */
    float y_of(float db) const noexcept;
    /** The level under `y`, held to ±30 dB (not to the range). */
    float db_at(float y) const noexcept;
};

/** Every parameter value in the order of the descriptor's list.  [ui] */
std::vector<float> eq_param_values(const ParamAccess& params);

/** The bands of `values` that are in use.  [any] */
EqUsedBands eq_used_bands(std::span<const float> values);

/** Keeps the selection on a band in use: the first one when it names
    another, 0 when none is in use.  [any] */
void fix_eq_selection(EqEditorState& state, const EqUsedBands& used) noexcept;

/** Each used band's handle, in the order of `used`: at its gain for bells,
    shelves and tilts, at its own response at its frequency for cuts,
    notches and band passes; held to the range, then 9 px inside.  [any] */
std::vector<Vec2> eq_handle_positions(const EqAxes& axes, const EqUsedBands& used, std::span<const float> values,
                                      double rate_hz);

/** Takes the first band not in use for a bell at `freq_hz` and `gain_db`
    (a low cut below 30 Hz, a high cut above 16 kHz) as one undo step and
    selects it; with all sixteen in use tells the user and writes nothing.
    What the band had of threshold, range, placement, attack and release is
    kept.  [ui] */
void add_eq_band(ParamAccess& params, EqEditorState& state, float freq_hz, float gain_db);

/** Takes band `band` out of use as one undo step, keeping its values; a
    live solo of that band is released first.  [ui] */
void remove_eq_band(ParamAccess& params, EqEditorState& state, std::size_t band);

} // namespace orvella::editors
