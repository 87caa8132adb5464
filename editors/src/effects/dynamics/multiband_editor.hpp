#pragma once
// The multiband compressor's editor ("Kesto-MB-Comp"): the spectrum split
// into its bands with each band's compression and lift thresholds dragged
// up and down, the crossovers dragged sideways, the live gain change and
// detector level of each band; under it one tab per band with its solo
// (heard only, never stored) and on buttons, then the knob cards of the
// selected band and of the whole processor. It always draws in the dark
// look, so its colours are fixed and no palette is read.
//
// Threads: [ui], inside a frame (the numbers: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvella::editors {

inline constexpr float multiband_graph_height = 300.0f;
inline constexpr float multiband_tab_row_height = 40.0f;
/** The graph's level scale is inset this far from its top and bottom. */
inline constexpr float multiband_level_inset = 14.0f;

/** The colours of bands 1..4, in the graph, the tabs and the cards. */
inline constexpr std::array<Rgba, 4> multiband_band_colors{
    Rgba::rgb(236, 112, 90), Rgba::rgb(238, 184, 72), Rgba::rgb(112, 204, 122), Rgba::rgb(92, 172, 242)};
/** The accent of the whole processor's cards. */
inline constexpr Rgba multiband_whole_color = Rgba::rgb(170, 180, 200);

/** The English name of band `band` (0-based) of `count` bands (2..4).
    [any] */
std::string_view multiband_band_name(std::size_t count, std::size_t band) noexcept;

/** The crossovers in the order and spacing at which the processor splits,
    for display: x1 held to 20 Hz … 0.225 × rate, then each next one at
    least 1.3 × the one below and at most 0.45 × rate (x2 at most
    0.45 × rate / 1.3). A rate of 0 counts as 1.  [any] */
std::array<float, 3> displayed_crossovers(float x1, float x2, float x3, std::uint32_t rate) noexcept;

/** A band colour at `alpha`, premultiplied: each channel × alpha / 255,
    rounded to nearest.  [any] */
Rgba band_region_fill(Rgba band, std::uint8_t alpha) noexcept;

/** The graph's scales over `graph`: a level in dB at its height (0 dB at
    the top inset, -72 dB at the bottom inset, kept between), a frequency
    at its x (20 Hz at the left edge, 20 kHz at the right), and back from
    a pointer height to the whole dB under it.  [any] */
float multiband_level_y(Rect graph, float db) noexcept;
float multiband_freq_x(Rect graph, float hz) noexcept;
float multiband_level_at(Rect graph, float y) noexcept;
/** The whole Hz under a pointer at `x`, 20 Hz … 20 kHz.  [any] */
float multiband_freq_at(Rect graph, float x) noexcept;

/** The 21 points of the on button's power arc around (cx, cy + 1), radius
    5.5, from -50° to 230° clockwise (y down), leaving the top open.
    [any] */
std::array<Vec2, 21> power_arc(Vec2 centre) noexcept;

/** The band graph: full width, 300 high. Selects a band on a click in its
    region or at the start of a threshold drag; writes the thresholds and
    crossovers through `edit_widget` each frame. */
void multiband_band_graph(Ui& ui, ParamAccess& params, std::span<const float> meters, MultibandView& view,
                          std::size_t bands);

/** The row of band tabs: a click selects the band, its solo button holds
    or ends the live "solo", its on button writes b<k>_bypass as a finished
    undo step. */
void multiband_band_tabs(Ui& ui, ParamAccess& params, std::span<const float> meters, MultibandView& view,
                         std::size_t bands);

/** The knob cards of the selected band, then those of the whole
    processor. */
void multiband_cards(Ui& ui, ParamAccess& params, std::size_t selected_band);

/** The editor's body: graph, tabs and cards. `bands` is 2..4 and
    `view.selected_band` below it (the dispatcher's entry sees to both). */
void show_multiband_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, MultibandView& view,
                           std::size_t bands);

} // namespace orvella::editors
