#pragma once
// The card every mixer strip stands on: the master strip, a track's full
// strip and its narrow plate. A rounded frame in the theme's colours (with a
// soft shadow under a light theme) and, when the strip reserved the place of
// its background, a sheen in the strip's tint along its top, stronger while
// the strip is selected. Drawn every frame; keeps no state.  [ui]

#include "orvella/ui/mixer/paint_slots.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace orvella::ui {

/** What a strip drawn in a card hands back to it: the slot reserved for the
    strip's background before anything of the strip was painted, or none. */
using StripCardContent = std::function<std::optional<PaintSlots>(editors::Ui&)>;

/** The card's fill: the palette's base colour, else its first surface
    moved toward the second by 30 % (dark) or 45 % (light).  [any] */
editors::Rgba strip_card_fill(const editors::Palette& palette);

/** The sheen painted into a strip's background slot: for a card whose outer
    rectangle is `card`, the gradients (the two of a selected card first),
    the top band and its highlight line, in paint order.  [any] */
std::vector<editors::Shape> strip_card_sheen(editors::Rect card, editors::Rgba tint, bool selected, bool dark);

/** The two ends of what a card shows `depth` below its top, for a text
    laid there: its fill, and its fill under the sheen at its strongest
    there, as the painter lays it. A selected card's long glow is taken at
    its start whatever the card's height, the strip being drawn before its
    card knows it; a light card's highlight, which spans half that height,
    is left out. A text that reads on both reads on what lies between.
    [any] */
std::array<editors::Rgba, 2> strip_card_grounds(const editors::Palette& palette, editors::Rgba tint,
                                                bool selected, float depth);

/** Draws `content` laid out `width` wide at the layout cursor inside the
    card (4 points each side, 6 below) and returns the response of the
    whole card, margins included. The card's palette is the stored theme of
    the current mode, else the built-in one.  [ui] */
editors::Response strip_card(editors::Ui& ui, float width, editors::Rgba tint, bool selected,
                             const StripCardContent& content);

} // namespace orvella::ui
