#pragma once
/** The chain row of the Pattern tab, between the sequencer header and the
    step grid: the pattern's length in bars as a drag field, then one cell
    per bar showing the variation it plays. A click on a cell shows that
    variation and moves the playhead to the bar; a right-click opens the
    bar menu, whose choice the row applies once every cell is drawn.

    The row keeps nothing between frames: the field's drag and the open
    menu are the toolkit's. It writes the project only through
    `commit_pattern` and `name_variation`, and moves the playhead through
    the engine.

    Interface thread.  [ui] */

#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include "orvella/editors/theme/rgba.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** Fewest and most bars the length field sets. */
inline constexpr std::uint64_t k_min_pattern_bars = 1;
inline constexpr std::uint64_t k_max_pattern_bars = 64;
/** Height of a bar cell, and its least width. */
inline constexpr float k_chain_cell_height = 20.0f;
inline constexpr float k_chain_cell_min_width = 38.0f;

/** What the Pattern tab hands the row for one drawing, borrowed. */
struct ChainRowItems {
    editors::Rgba caption_colour{};
    const std::vector<std::uint8_t>& chain; ///< the effective value of every bar
    const NoteList& notes;
    const StepGrid& grid;
    double swing = 50.0;
    InsertParamHost& host;
    std::uint64_t clip_id = 0;
    std::uint64_t clip_start = 0;
    const std::map<std::uint8_t, std::string>& variation_names;
    SequencerState& state;
    /** The pattern's step under the playhead; none outside the pattern. */
    std::optional<std::uint64_t> playing_step{};
};

/** The text of a bar cell: the variation's name, else its letter.  [ui] */
std::string chain_cell_text(const std::map<std::uint8_t, std::string>& names, std::uint8_t value);

/** Where bar `bar` starts on the timeline, in project samples.  [any] */
std::uint64_t chain_bar_start(std::uint64_t clip_start, const StepGrid& grid, std::uint64_t bar) noexcept;

/** One frame of the row at the layout cursor over the available width,
    wrapping onto further lines when its cells do not fit.  [ui] */
void chain_row(editors::Ui& ui, const ChainRowItems& items);

} // namespace orvella::ui::drums
