#pragma once
/** The full-window note editor's Tracks column, 176 px on the left: a row
    per open part (a click makes it active, "✕" takes it out), then
    "+ Add a track", which brings in the MIDI clips of another track. The
    open clips change through the view's requested clip ids, which the host
    makes the tab's clip selection after the frame; the parts follow on the
    next frame.  [ui], inside a toolkit window. */

#include "orvella/core/project.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvella::ui {

/** A part's name in the list: its track's name, followed by ": " and the
    clip's name while another open part lies on the same track.  [any] */
std::string part_label(const Project& project, const NoteEditContext& context, std::size_t part);

/** The tracks that hold MIDI clips not among `shown`, in project order,
    each with those clips' ids.  [ui] */
std::vector<UnopenedMidiClips::Entry> other_tracks_candidates(const Project& project,
                                                              std::span<const std::uint64_t> shown);

/** "+ Add a track" with its menu: disabled without candidates; a track
    chosen asks for `shown` followed by its clips.  [ui] */
void other_tracks_menu(editors::Ui& ui, std::span<const UnopenedMidiClips::Entry> candidates,
                       std::span<const std::uint64_t> shown, std::optional<std::vector<std::uint64_t>>& requested);

/** The column in `column`.  [ui] */
void tracks_list(PianoRollView& view, editors::Ui& ui, editors::Rect column, const NoteEditContext& context);

} // namespace orvella::ui
