#pragma once
/** The dark card the drum machine's and the drum trigger's editors lay
    their parts in: the full available width, painted under what it holds
    once the height of that is known. Interface thread.  [ui] */

#include "orvella/editors/theme/rgba.hpp"

#include <functional>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** The card's fill, for parts that match it without a card. */
inline constexpr editors::Rgba k_editor_card_fill = editors::Rgba::rgb(16, 19, 25);

/** Lays out `body` in a card of the full available width with `margin`
    inside, handing it the width within the margins, and leaves the layout
    cursor below the card.  [ui] */
void editor_card(editors::Ui& ui, float margin, const std::function<void(float)>& body);

} // namespace orvella::ui
