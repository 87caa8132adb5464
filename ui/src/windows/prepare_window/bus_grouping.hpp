#pragma once
/** The two places that switch "Group into buses": the framed card under
    the check list and the compact line above the Tracks tab's list. Both
    read and write the one `group_buses` flag and show the plan's short
    summary.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"
#include "windows/prepare_window/track_rows.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::ui {

/** The card's frame colours: those of the pages' cards, the fill moved
    12 % and the stroke 55 % toward the accent while grouping is on.  [any] */
CardColours bus_grouping_card_colours(const editors::Palette& palette, bool on) noexcept;

/** The card's content at the layout cursor, `width` wide: the title with
    the switch at its right end over the summary; `changed` is set when
    the switch was clicked, `on` then holding the new value.  [ui] */
void bus_grouping_card(editors::Ui& ui, const editors::Palette& palette, float width, std::string_view title,
                       std::string_view summary, bool& on, bool& changed);

/** The card in its frame (12 points inside), `width` wide, with its hover
    text: a click on the switch goes into `group_buses`. Whether it
    changed.  [ui] */
bool bus_grouping_framed_card(editors::Ui& ui, const editors::Palette& palette, float width, ExpressMixState& state);

/** The compact switch line and the summary line under it; a click on the
    switch goes into `group_buses` and sets `preview_dirty`. Not drawn in
    mode CleanUp.  [ui] */
void bus_grouping_line(editors::Ui& ui, const editors::Palette& palette, ExpressMixState& state);

} // namespace orvella::ui
