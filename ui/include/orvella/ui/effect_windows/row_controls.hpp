#pragma once
/** Two small controls that windows place in the rows of their lists:

    - `remove_row_button`, a row's "Remove": it only reports which row was
      asked for, and the window removes it after drawing its list;
    - `proposal_amount_slider`, how much of a proposed treatment a row
      applies, from nothing (0) to all (1), 0.5 being the proposal as it
      was made; a double click puts it back there.

    Interface thread only, inside a frame.  [ui] */

#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <optional>

namespace orvella::ui {

/** A small button "Remove": a click (or a keyboard or accessibility
    activation) puts `key` into `asked`; otherwise `asked` keeps what it
    held.  [ui] */
void remove_row_button(editors::Ui& ui, std::optional<std::uint64_t>& asked, std::uint64_t key);

/** A slider 64 points wide over 0 to 1 bound to `amount`, without a value
    text, its tooltip the amount in percent; `changed` is set on a frame it
    changes the amount. The slider's response, its tooltip included.  [ui] */
editors::Response proposal_amount_slider(editors::Ui& ui, float& amount, bool& changed);

} // namespace orvella::ui
