#pragma once
// The body of the Mixer and Track strip panes: the strips of the visible
// tracks (full strips, or plates in the compact mixer) beside the master
// column, all sized by the pane's shared section layout, with the
// background's click and the floating label of dragged tracks. The Track
// strip pane's state (`strip_view`) shows the first selected track alone.
// Everything is drawn from a copy of the project taken for the frame; edits
// go to the document.  [ui]

#include "mixer/mixer_menus.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

class FileDialogs;

/** The width the mixer keeps for the master column. */
inline constexpr float k_master_column_width = 144.0f;
/** A track's full strip inside its card. */
inline constexpr float k_track_strip_width = 104.0f;
/** The strip area is never narrower. */
inline constexpr float k_min_strip_area_width = 80.0f;

inline constexpr std::string_view k_no_tracks_text =
    "No tracks yet. Import audio, or add a track with the buttons above.";
inline constexpr std::string_view k_no_strip_selection_text = "Select a track to see its strip.";

/** The label of dragged tracks: the first name found in `project`, with
    " and {n} more" for the others found; empty when none is left.  [ui] */
std::string track_drag_label(const Project& project, const std::vector<std::uint64_t>& dragged);

/** The strip area's width beside a master column `master_width` wide, out
    of `available`: all of it with the master on the left, else what the
    master leaves less 8, never below 80.  [any] */
float strip_area_width(float available, float master_width, bool master_left);

/** One frame of a mixer pane in `area`: the Mixer pane's tool bar and
    notice of missing media (whose "Locate…" asks `dialogs`), then works the
    section layout out, draws the strips and the master, takes the
    background's clicks, the send drops on strips and the pending insert
    drop, and paints the dragged tracks' label. Needs `state.document` and
    `state.in_own_window` set for this frame.  [ui] */
void mixer_window(PaneState& state, editors::Ui& ui, editors::Rect area, FileDialogs* dialogs = nullptr);

} // namespace orvella::ui
