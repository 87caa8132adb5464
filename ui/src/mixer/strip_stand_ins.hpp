#pragma once
// STAND-INS: the pieces of a track's channel strip that other parts of the
// mixer own and that are not built yet, each behind the one call the strip
// makes. Replace a body with a call of the real piece when it lands (or
// the call sites, and this file goes): icon choice and rename in the name
// plate, and starting a track drag belong to the compact plates and the
// moving of tracks by dragging strips.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"
#include "orvella/ui/mixer/strip_painters.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/ui.hpp>

#include <cstdint>

namespace orvella::ui::strip_stand_in {

/** The icon picker and the inline rename over the name plate; draws
    nothing yet, so a requested rename stays open in `view.renaming`.  [ui] */
void plate_name_editing(PaneState& view, editors::Ui& ui, const Project& project, const Track& track,
                        const StripNameHeader& header);

/** Starts dragging tracks from a strip: the selection in its order when
    `whole_selection`, else the one track.  [ui] */
void start_track_drag(PaneState& view, const Document& document, std::uint64_t track, bool whole_selection);

} // namespace orvella::ui::strip_stand_in
