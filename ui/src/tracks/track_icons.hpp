#pragma once
// Track icons on screen: the painter every track header, mixer strip and
// menu draws an icon with, the grid of the thirty icons and the icon chooser
// of the track menu, which records the choice as one undo step.  [ui]

#include "orvella/ui/document/track_icons.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <optional>

namespace orvella::ui {

/** Paints the icon's glyph in `color`, as high as 0.9 of the smaller side of
    `box` and centred on it; nothing when the fonts lack the glyph.  [ui] */
void paint_track_icon(editors::Painter& painter, editors::Rect box, TrackIcon icon, editors::Rgba color);

/** The colours of the grid's tiles. */
struct IconTileColors {
    editors::Rgba fill{};
    editors::Rgba hover_fill{};
    editors::Rgba icon{};
    editors::Rgba accent{};
};

/** The grid's tiles of the current theme: the widget fill, its hover fill,
    the text colour and the accent.  [ui] */
IconTileColors icon_tile_colors(const editors::Ui& ui);

/** The thirty tiles, 30 × 30 px, six to a row in table order, at the layout
    cursor with the item spacing the caller set: the track's own icon
    (`current`, none when automatic) filled with the accent at half strength,
    a hovered tile with the hover fill, each with its label as tooltip. A
    click writes the tile's icon into `choice` and records nothing. Returns
    the tiles' responses in table order.  [ui] */
std::array<editors::Response, track_icon_count> track_icon_tiles(editors::Ui& ui, std::optional<TrackIcon> current,
                                                                const IconTileColors& colors,
                                                                std::optional<TrackIcon>& choice);
/** The same, for callers that need nothing back but the choice.  [ui] */
void track_icon_grid(editors::Ui& ui, std::optional<TrackIcon> current, const IconTileColors& colors,
                     std::optional<TrackIcon>& choice);

/** The icon chooser of the track menu, 204 px wide: the row "Automatic:
    {name}" (selected while the track has no icon of its own) above the grid.
    A choice is one undo step "Track icon" that sets or removes the track's
    `icon`. True when the user chose this frame, so the caller closes its
    menu; false, drawing nothing, when no track has the id.  [ui] */
bool track_icon_menu(editors::Ui& ui, Document& document, std::uint64_t track);

} // namespace orvella::ui
