#pragma once
/** The page of one Express Mix row: its header with the include switch,
    the listening card or the failure while it is not ready, and once
    ready its instrument and how it was found, what the mix does to it
    ("In the mix"), the treatment picture and the step lists.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>

namespace orvella::ui {

class Document;

/** The page of row `index` at the layout cursor; nothing for an index past
    the rows. A change of its switch, instrument or steps sets
    `preview_dirty`.  [ui] */
void express_mix_page(editors::Ui& ui, ExpressMixState& state, const editors::Palette& palette, Document& document,
                      ExpressMixMode mode, std::size_t index);

} // namespace orvella::ui
