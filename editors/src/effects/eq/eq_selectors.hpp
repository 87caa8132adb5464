#pragma once
// The EQ editor's band type names and small choosers: a row of segmented buttons reporting the
// clicked one, the canvas's display range, and the eight band-type tiles
// with a sketch of each type's response. None writes a parameter: the
// caller writes what was chosen, as one undo step.
//
// Threads: [ui], inside a frame (`eq_type_sketch`, `eq_type_tile_width`:
// [any]).

#include <orvella/dsp/eq_bands.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::editors {

/** The band types' names by code (English; translated where shown). */
inline constexpr std::array<std::string_view, 8> eq_type_names{"Bell",     "Low shelf", "High shelf", "Low cut",
                                                               "High cut", "Notch",     "Band pass",  "Tilt shelf"};

/** The type's name for a band's code, a bell's beyond the table.  [any] */
inline std::string_view eq_type_name(dsp::EqBandKind kind) noexcept {
    const auto k = static_cast<std::size_t>(kind);
    return eq_type_names[k < eq_type_names.size() ? k : 0];
}

/** Whether the type has a gain of its own: bells, shelves and tilts.  [any] */
inline bool eq_takes_gain(dsp::EqBandKind kind) noexcept {
    const auto k = static_cast<std::uint8_t>(kind);
    return k <= 2 || k == 7;
}

/** One button per label (drawn as given), at least 30 px wide and 22 high,
    3 apart; the one at `selected` lit while `highlight` is on; the i-th
    tooltip (English, translated here) on the i-th button when there is one.
    Returns the index clicked this frame. */
std::optional<std::size_t> segmented_selector(Ui& ui, std::span<const std::string_view> labels,
                                              std::span<const std::string_view> tooltips, bool highlight,
                                              std::size_t selected);

/** "Range" and ±30, ±12, ±6, ±3 at the end of the current row; a click
    stores 3, 2, 1 or 0 in `db_range`. */
void eq_range_selector(Ui& ui, std::size_t& db_range, Rgba label_colour);

/** A tile's width for an area `available` wide: four to a row, 30..48 px.  [any] */
float eq_type_tile_width(float available) noexcept;

/** The height of type `type`'s sketch at `u` (0..1 across the tile), in
    units of 0.4 of the drawing's height, positive upwards.  [any] */
float eq_type_sketch(std::uint8_t type, float u) noexcept;

/** The eight band types as tiles in two rows of four, the current one in
    `highlight`; returns the type clicked when it is not the current one. */
std::optional<std::uint8_t> eq_type_picker(Ui& ui, std::uint8_t current, Rgba highlight);

} // namespace orvella::editors
