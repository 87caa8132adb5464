#pragma once
/** One row of the drum machine's pads: each cell shows its voice's name,
    what it plays (the sample's name or the model), an overview of its
    sound and, while the voice sounds, a glow; a cell held down selects its
    pad and reports a press every frame of the hold, louder the lower on
    the pad it is pressed. The cells keep nothing between frames: the
    selected pad and the press record belong to the editor, which turns the
    press into notes. Interface thread.  [ui] */

#include "orvella/editors/toolkit/geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** The frame's press: room for one pad, a later report of the same frame
    overwriting an earlier one. Made empty at the start of every frame. */
struct PadPress {
    bool pressed = false;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0; ///< 40..127 when a cell wrote it

    friend bool operator==(const PadPress&, const PadPress&) = default;
};

/** The velocity of a press at height `y` on a pad from `top` to `bottom`:
    40 at the top edge to 127 at the bottom; 100 without a pointer
    position.  [any] */
std::uint8_t pad_velocity(std::optional<float> y, float top, float bottom) noexcept;

/** What a pad's badge reads: the stem of `sample`'s file name when given,
    else the model ("808", "909", "Acoustic") that `model` rounds to,
    limited to the three. Untranslated.  [any] */
std::string pad_badge_text(const std::optional<std::string>& sample, float model);

/** A pad's hover text, translated: "Note {key}. …".  [ui] */
std::string pad_tooltip(std::size_t pad);

/** One frame of the row of `pads` at the layout cursor, each cell `size`,
    `gap` apart. `meters` holds one activity level per pad (missing ones
    count as 0). A held cell sets `selected` and writes `press`.  [ui] */
void pad_cell(editors::Ui& ui, const InsertParamHost& host, std::span<const float> meters,
              std::span<const std::uint8_t> pads, editors::Vec2 size, float gap, std::uint64_t& selected,
              PadPress& press);

} // namespace orvella::ui::drums
