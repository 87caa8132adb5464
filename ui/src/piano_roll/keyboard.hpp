#pragma once
/** The keyboard column left of the note grid: keys lined up with the key
    rows, the keys sounding under the playhead, the hovered key, the scale's
    dots and the row names, the labels of the chord strip and ruler above
    it, and the keys' own pointer handling.  [ui] */
#include "orvella/core/clip.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/ui/piano_roll/ops.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui::piano_roll {
struct PaintFrame;
}

namespace orvella::ui {

/** Which keys sound now: every unmuted note under the playhead while the
    transport plays, and the editor's own sounding key.  [any] */
std::array<bool, 128> sounding_keys(std::span<const Note> notes, std::uint64_t playhead, bool playing,
                                    std::optional<std::uint8_t> sounding);

/** The key of the row under the pointer while it is over the keys or the
    grid; none without rows.  [any] */
std::optional<std::uint8_t> hovered_key(const PianoRollView& view, std::optional<editors::Vec2> pointer,
                                        editors::Rect keys, editors::Rect grid) noexcept;

/** Whether a row of `row_height` names its key `key`.  [any] */
bool key_row_labelled(std::uint8_t key, float row_height, bool folded, bool hovered) noexcept;

/** The column: the labels over the chord strip and ruler, then the keys
    across the grid's height.  [ui] */
void paint_keyboard(editors::Painter& painter, const piano_roll::PaintFrame& frame, const PianoRollView& view,
                    const std::array<bool, 128>& sounding, std::optional<std::uint8_t> hovered);

/** The keys' pointer widget: a double click selects every note of the key;
    the key under a press held on the keys (clamped to the rows) is what
    should sound.  [ui] */
std::optional<std::uint8_t> keyboard_keys(PianoRollView& view, editors::Ui& ui, std::span<const Note> notes,
                                          editors::Rect keys);

} // namespace orvella::ui
