#pragma once
/** The painters of the note editor's canvas behind and around the notes:
    the key rows with their scale tints, the beat lines, the shading of the
    time outside the open clips and of the loop, the ruler and the playhead.
    Paint only.  [ui], inside a frame. */

#include "orvella/core/project.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace orvella::ui::piano_roll {

/** What the painters read of one frame. */
struct PaintFrame {
    const editors::Palette& palette;
    const CanvasLayout& layout;
    const CanvasMapping& map;
    const Project& project;
};

/** The row backgrounds across the grid, and the lines under C rows (and
    under every row while folded).  [ui] */
void paint_key_rows(editors::Painter& painter, const PaintFrame& f, std::span<const std::uint8_t> rows,
                    const ScaleSetting& scale, bool folded);

/** The vertical lines of the grid division, thinned when zoomed out.  [ui] */
void paint_beat_lines(editors::Painter& painter, const PaintFrame& f, std::uint8_t grid);

/** The time outside the clips darkened, several clips each tinted with its
    colour, and the loop range while the loop is on.  [ui] */
void paint_clip_spans(editors::Painter& painter, const PaintFrame& f, std::span<const OpenMidiClip> clips);

/** The ruler: its background, the loop band, the active clip's band, the
    beat ticks with bar numbers and, zoomed in, bar.beat labels.  [ui] */
void paint_ruler(editors::Painter& painter, const PaintFrame& f, std::optional<ClipSpan> active,
                 editors::Rgba active_color);

/** The playhead's line from the ruler down through the lane, with its
    triangle on the ruler; green while playing.  [ui] */
void paint_playhead(editors::Painter& painter, const PaintFrame& f, std::uint64_t playhead, bool playing);

/** The colour of the playhead while playing. */
inline constexpr editors::Rgba k_playing_playhead = editors::Rgba::rgb(86, 196, 110);

} // namespace orvella::ui::piano_roll
