#pragma once
// Reordering tracks by dragging strips and plates onto one another: a drag
// that begins on a strip holds the tracks it carries in the view, and every
// strip and plate under the pointer shows where they would land and moves
// them there, as one undo step, when a button is let go over it. The
// mixer window ends a drag that no held button carries any more.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>

namespace orvella::ui {

/** Starts dragging the selection in its order when `whole_selection` (the
    track was selected as the strip was drawn), else the one track; any drag
    held before is dropped.  [ui] */
void start_track_drag(PaneState& view, const Document& document, std::uint64_t track, bool whole_selection);

/** The drop marker's colour: the matching theme's accent, else the fixed
    accent of the mode.  [ui] */
editors::Rgba track_drop_accent(const editors::Ui& ui);

/** While tracks are dragged and the pointer lies on `strip` (edges
    included): the grabbing hand, a 3 px marker 2 px outside the half the
    pointer is on (the middle counts as before), and on a button's release
    the move before or after `target` as "Move tracks", which ends the drag.
    A release on one of the dragged tracks changes nothing.  [ui] */
void move_tracks_to(PaneState& view, editors::Ui& ui, Document& document, const editors::Rect& strip,
                    std::uint64_t target);

} // namespace orvella::ui
