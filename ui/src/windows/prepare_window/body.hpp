#pragma once
/** The body of the Express Mix window: the check page with its Continue
    bar, the one-track layout, or the Mix and Tracks tabs; and the two steps
    every settings change takes: the proposals rebuilt with the user's
    switches and doses carried over, and the live preview asked for at most
    every 0.15 s while the pointer is held, at once when a change comes to
    rest.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <string_view>

namespace orvella::ui {

class Document;

/** The body in `width` × `height` at the layout cursor.  [ui] */
void express_mix_body(editors::Ui& ui, ExpressMixState& state, const editors::Palette& palette, Document& document,
                      ExpressMixMode mode, float width, float height);

/** The check page's title and text.  [ui] */
void check_page_heading(editors::Ui& ui, std::string_view title, std::string_view text,
                        const editors::Palette& palette);

/** The Continue bar, right to left in its own row: plain and inert while
    `listening`, else accent-filled, a click showing the proposal; its note
    counts the rows `without_instrument`.  [ui] */
void continue_bar(editors::Ui& ui, bool listening, const editors::Palette& palette, ExpressMixView& view,
                  std::size_t without_instrument);

/** Compares the settings with `last_settings` (NaN counts as changed),
    writes `pointer_held` from the toolkit's input and asks for the
    preview: at once when `force`, else when a value changed with a button
    held and 0.15 s of the toolkit's clock passed since `last_refresh`.  [ui] */
void note_settings_change(ExpressMixState& state, editors::Ui& ui, bool force);

/** Moves the bus at `from` in the bus order to `to` (the end when past it)
    and asks for the preview; equal positions or a `from` outside the order
    change nothing. Whether it moved.  [any] */
bool reorder_buses(ExpressMixState& state, std::size_t from, std::size_t to);

/** Proposes the moves of every ready row anew for the current settings in
    `mode`; the n-th new move of a kind takes the dose and switch of the
    n-th old move of that kind.  [any] */
void refresh_proposals(ExpressMixState& state, ExpressMixMode mode);

/** How many rows are tracks rather than buses.  [any] */
std::size_t track_rows(const ExpressMixState& state);

} // namespace orvella::ui
