#pragma once
/** The Rhythms menu of the drum sequencer: a menu button whose menu holds
    one submenu per genre, each listing its rhythms as cards. A click on a
    card chooses the rhythm for whoever drew the menu (the sequencer header
    writes it over the pattern, the new-pattern panel makes a pattern for
    it); a card dragged out carries the rhythm's index to the timeline,
    which makes a new pattern where it is let go. The menu keeps nothing;
    whether it is open is the toolkit's.

    Interface thread.  [ui] */

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui::drums {

/** The button and, while open, its menu; the index of the rhythm clicked
    in this drawing, else none.  [ui] */
std::optional<std::size_t> rhythms_menu(editors::Ui& ui);

/** The menu's body: one submenu per genre in the genres' order, titled
    with the translated genre.  [ui] */
void rhythm_genre_menu(editors::Ui& ui, std::optional<std::size_t>& chosen);

/** The cards of the rhythms whose untranslated genre is `genre`, in table
    order; a click stores the index in `chosen` and closes the menu, a
    drag carries it.  [ui] */
void rhythm_cards(editors::Ui& ui, std::string_view genre, std::optional<std::size_t>& chosen);

} // namespace orvella::ui::drums
