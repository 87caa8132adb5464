#pragma once
/** The rig picker's "Built-in" pane: the 13 built-in amp models as cards in
    six groups, the current one highlighted, and the small device figure
    every card of the picker carries (an amp head in its style's colours,
    or a pedal).

    Interface thread only.  [ui] */

#include "effect_windows/rig/amp_section.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace orvella::ui {

class InsertParamHost;

/** The figure in `rect` (80 × 64 on the cards): a pedal, or an amp head in
    the colours of `style`.  [ui] */
void paint_card_figure(editors::Painter& painter, editors::Rect rect, bool pedal, AmpStyle style);

/** One row of cards for `amps` (indices outside 1..13 skipped), each
    `width` wide; a click sets `chosen`.  [ui] */
void builtin_amp_card(editors::Ui& ui, std::span<const std::uint64_t> amps, float width, std::uint64_t current,
                      std::optional<std::uint64_t>& chosen, const editors::Palette& palette);

/** The whole pane at the layout cursor; a click on a card sets `chosen`.  [ui] */
void builtin_amp_grid(editors::Ui& ui, const InsertParamHost& params, const editors::Palette& palette,
                      std::optional<std::uint64_t>& chosen);

} // namespace orvella::ui
