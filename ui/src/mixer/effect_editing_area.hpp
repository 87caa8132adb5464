#pragma once
// The effect editing area's bookkeeping, run once per frame for a mixer
// view before its editor windows are drawn: plug-in windows asked for,
// the track an opened editor selects, windows raised with their track, and
// the cleanup of windows whose inserts are gone.
//
// Threads: [ui].

#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/core/project.hpp>

#include <string>

namespace orvella::ui {

/** The name an owner shows: a track's, tr("Master"), a clip's found in the
    tracks' main lanes, else "?".  [ui] */
std::string owner_name(const Project& snapshot, ChainOwner owner);

/** Takes the view's plug-in window requests: a gone insert's is dropped;
    a track owner is to become selected; a failed load, a plug-in without a
    window of its own or one whose window fails to open (the message kept
    in `plugin_window_error`) gets its parameter window; an open window is
    raised, never a second opened; a request for a plug-in the engine has
    not loaded waits for the next frame.  [ui] */
void take_plugin_window_requests(PaneState& view, Document& document, const Project& snapshot);

/** Makes `focus_track` (cleared in any case) the only selected track,
    unless it is a bus another track outputs to or a send reaches, or is
    selected already. True when the selection changed.  [ui] */
bool apply_focus_track(PaneState& view, Document& document, const Project& snapshot);

/** Follows the document's track selection: unless `selection_changed_here`,
    the editor windows of newly selected tracks come to the front and their
    open plug-in windows are raised. True when a plug-in window was raised
    (the caller gives the keyboard focus back 0.15 s later).  [ui] */
bool follow_track_selection(PaneState& view, Document& document, const Project& snapshot,
                            bool selection_changed_here);

/** Closes an editor window: its entry leaves `selected_inserts`, its
    insert's Match and metering cells go to 0 and its held "compare" live
    value is released.  [ui] */
void close_insert_editor(PaneState& view, Document& document, const Project& snapshot, const SelectedInsert& entry);

/** Closes the windows of inserts the snapshot no longer holds and empties
    `insert_order`. The parameter lists stay cached: the Rack's faces read
    the same cache.  [ui] */
void end_editing_frame(PaneState& view, Document& document, const Project& snapshot);

/** The bookkeeping of one frame, in order: plug-in window requests, the
    track an opened editor selects, following the track selection, then
    (where the editor windows are drawn, once they are) the windows of
    gone inserts closed and `insert_order` emptied. The snapshot is taken
    here, after the frame's own edits.  [ui] */
void effect_editing_area(PaneState& view, Document& document);

} // namespace orvella::ui
