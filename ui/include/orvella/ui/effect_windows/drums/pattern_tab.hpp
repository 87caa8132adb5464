#pragma once
/** The Pattern tab of the drum machine editor: the chain row of one MIDI
    clip of the drum machine's track (its length and the variation of each
    bar), then its step grid, sixteen voice rows by the sixteen steps of
    one bar. The bar shown is the first that plays the variation
    chosen in the sequencer; every edit is written into every bar that
    plays it, as one undo step however many steps a drag touches.

    A click sets or clears a step, a drag across steps paints, a vertical
    drag on a set step changes its velocity, a click on a row's name plays
    the voice, and a right-click opens the step's menu.

    The cells are found by arithmetic over the grid's one interactive area;
    each frame reads every shown cell from the notes, nothing cached.
    Interface thread.  [ui] */

#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include "orvella/editors/toolkit/geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** Height of the beat numbers above the rows, of one row, and of the grid. */
inline constexpr float k_grid_numbers_height = 16.0f;
inline constexpr float k_grid_row_height = 21.0f;
inline constexpr float k_grid_height = k_grid_numbers_height + 16.0f * k_grid_row_height;
/** Width of the voice names at the left. */
inline constexpr float k_grid_name_width = 124.0f;

/** Where the grid lies: its rectangle (full width, `k_grid_height` high)
    and the pitch of its step columns. */
struct GridGeometry {
    editors::Rect area{};
    float pitch = 0.0f;

    /** Left edge of step column `i` (0 to 15).  [any] */
    float column_left(std::uint64_t i) const noexcept;
    /** Top of row `r` (0 to 15).  [any] */
    float row_top(std::size_t r) const noexcept;
};

/** The geometry of a grid whose top left is `at`, `width` wide.  [any] */
GridGeometry grid_geometry(editors::Vec2 at, float width) noexcept;

/** What a point of the grid lies on: a row and a step of the bar shown, or
    a row's name (no step). */
struct GridHit {
    std::size_t row = 0;
    std::optional<std::uint64_t> step{};

    friend bool operator==(const GridHit&, const GridHit&) = default;
};

/** The cell or name under `point`: none above the rows, below the last or
    past the last column. A column reaches 3 points into the space after
    it.  [any] */
std::optional<GridHit> grid_hit(editors::Vec2 point, const GridGeometry& geometry) noexcept;

/** The bars that play the variation shown and the part of the grid shown. */
struct ShownBars {
    std::vector<std::uint64_t> bars{}; ///< ascending
    std::uint64_t offset = 0;           ///< 16 × the first of them, 0 when none
    std::uint64_t steps = 0;            ///< steps shown from `offset`: at most 16
};

/** The bars of `bar_values` that play `variation`, for a grid of
    `grid_steps` steps.  [ui] */
ShownBars shown_bars(const std::vector<std::uint8_t>& bar_values, std::uint8_t variation,
                     std::uint64_t grid_steps);

/** `read_step` of `pad` at step `offset + i`; empty when no bar plays the
    variation shown.  [any] */
std::optional<StepCell> read_shown_step(const NoteList& notes, const StepGrid& grid, const ShownBars& shown,
                                        std::size_t pad, std::uint64_t i, double swing) noexcept;

/** The notes with step `i` of every bar listed set or cleared for `pad`,
    skipping steps past the grid: clearing removes the step; setting writes
    one hit (velocity 100, chance 100) only where the step is empty, so
    set steps keep their velocity.  [ui] */
NoteList paint_step(const NoteList& notes, const StepGrid& grid, const std::vector<std::uint64_t>& bars,
                    double swing, std::size_t pad, std::uint64_t i, bool set);

/** One frame of the tab at the layout cursor over the full available
    width, for the drum machine `host` on its track; `meters` are the
    machine's pad levels (fewer than 16 read 0). Draws nothing on the
    master or a clip chain. Writes the project only through
    `commit_pattern`.  [ui] */
void pattern_tab(editors::Ui& ui, InsertParamHost& host, SequencerState& state, std::uint64_t& selected_pad,
                 std::span<const float> meters);

} // namespace orvella::ui::drums
