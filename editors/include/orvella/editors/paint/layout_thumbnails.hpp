#pragma once
/** Small schematic pictures of the window layouts for the layout picker's
    cards: a timeline (lanes of staggered clip bars) and a mixer (a row of
    channel strips), and each layout's arrangement of the two on a card.
    Pure drawing: nothing is read but the palette, nothing is kept.  [ui] */

#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/painter.hpp"

#include <cstdint>

namespace orvella::editors {

/** The timeline picture filling `rect`: the well, then four clip bars at
    the accent's 55 % opacity, staggered 6, 15, 24 and 9 points in. The bars
    keep their width (0.45 of the picture's) and are clipped to it. */
void draw_layout_thumbnail(Painter& painter, const Palette& palette, Rect rect);

/** `count` equal channel strips filling `rect`, each with its fader mark;
    with a count of 0 only the well is painted. */
void draw_thumbnail_columns(Painter& painter, const Palette& palette, Rect rect, std::uint32_t count);

/** The layouts a card can picture. */
enum class LayoutPicture : std::uint8_t { Classic, StripLeft, Uncluttered, TwoScreens };

/** The picture area of a card: 12 points in at the sides and the top,
    76 points tall. */
Rect layout_picture_area(Rect card) noexcept;

/** The layout's picture on a card (`card` is the whole card): its timeline
    and strips in the picture area, then the outline of each screen. */
void draw_layout_picture(Painter& painter, const Palette& palette, Rect card, LayoutPicture layout);

} // namespace orvella::editors
