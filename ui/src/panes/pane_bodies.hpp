#pragma once
/** Decisions of the pane bodies that need no drawing: whose effects the
    Rack shows, which clip the Piano roll shows, the floating note editor's
    title and title-bar double click, and the Markers pane's button.
    Interface thread.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <string>
#include <string_view>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::ui {

/** The chain the Rack shows: `rack_owner` when set (none when it no longer
    exists); else the focused clip when it sits on a main lane, has clip
    effects, and no usable track is selected or it lies on the last selected
    one; else the last selected track unless it is a VCA; else the master
    when selected; else none ("Select a track to see its effects here.").  [ui] */
std::optional<ChainOwner> rack_chain_owner(const Project& project, const std::optional<ChainOwner>& rack_owner,
                                           std::optional<std::uint64_t> focused_clip,
                                           const std::vector<std::uint64_t>& selected_tracks,
                                           bool master_selected);

/** The clip the Piano roll shows: the last selected clip that is a MIDI clip
    of a track's main lane; none without one.  [ui] */
std::optional<std::uint64_t> piano_roll_clip(const Project& project, const std::vector<std::uint64_t>& selected_clips);

/** The selected MIDI clips of the main lanes, in selection order. */
std::vector<std::uint64_t> note_editor_clips(const Project& project, const std::vector<std::uint64_t>& selected_clips);

/** "Notes", then for one clip of one track " · {track}: {clip}", for more
    " · " and the tracks' names joined by ", " in order of first appearance.  [ui] */
std::string note_editor_title(const Project& project, const std::vector<std::uint64_t>& clips);

/** Whether a double click at (`x`, `y`) inside a window of `width` points,
    measured from its top-left corner, is on its title strip: the top 28
    points, not the 32 points at its right edge.  [any] */
bool note_editor_fullscreen_click(float x, float y, float width) noexcept;

/** The label of the Markers pane without markers. */
inline constexpr std::string_view k_no_markers_text =
    "No markers. Add one at the playhead with the button above or its shortcut.";

/** The Markers pane's button: one "Add marker" step at the playhead (in
    project frames).  [ui] */
void add_marker_at_playhead(Document& document);

/** An insert dragged out of the rack and released: the first zone whose
    rectangle holds the pointer (edges included) receives it in one "Move
    insert" step (none when the move is refused); a release between zones,
    or without a known pointer, does nothing. True when the insert was
    dropped on a zone.  [ui] */
bool drop_dragged_insert(History& history, ChainOwner owner, std::uint64_t insert_id,
                         const std::vector<RackDropZone>& zones, std::optional<std::pair<float, float>> pointer);

/** The floating label of an insert being dragged: "Parallel chain" for a
    container of branches, else `display_name`.  [ui] */
std::string rack_drag_label(const Insert& insert, std::string_view display_name);

} // namespace orvella::ui
