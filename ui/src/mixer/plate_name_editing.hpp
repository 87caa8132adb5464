#pragma once
// What the user does in a strip's name plate besides clicking it: the icon
// opens the icon chooser, and while a rename is open for the track a text
// field over the name edits it, committed when it loses the focus (Enter
// or a click elsewhere) and dropped on Escape. The open rename lives in the
// view's `renaming`, which a double click on the plate sets.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"
#include "orvella/ui/mixer/strip_painters.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string_view>

namespace orvella::ui {

/** Renames the track to `text` without its blanks at both ends, as one
    "Rename track"; a blank or unchanged name, or a track that is gone,
    records nothing.  [ui] */
void rename_track(Document& document, std::uint64_t track, std::string_view text);

/** The icon chooser on the header's icon (none without one) and the rename
    field over its name while `view.renaming` names the track; call it right
    after `strip_name_header`.  [ui] */
void plate_name_editing(PaneState& view, editors::Ui& ui, Document& document, const Track& track,
                        const StripNameHeader& header);

} // namespace orvella::ui
