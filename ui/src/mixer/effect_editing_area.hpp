#pragma once
// The effect editing area, run once per frame for a mixer view: plug-in
// windows asked for, the track an opened editor selects, windows raised
// with their track, the picture automation, one editor window per chosen
// insert, and the cleanup of every window that closes.
//
// Threads: [ui].

#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

struct InsertWindowState;
struct InsertWindowPlan;

/** The owner's name: a track's, tr("Master"), a clip's found in the tracks'
    main lanes, else "?".  [ui] */
std::string owner_name(const Project& snapshot, ChainOwner owner);

/** The id of the editor window of `insert_id`, from ("insert-editor", the
    id); never 0.  [any] */
std::uint64_t insert_window_id(std::uint64_t insert_id) noexcept;
/** The toolkit name of that window in `secondary_window`.  [any] */
std::string insert_window_name(std::uint64_t insert_id);

/** The window state of `insert_id`, made with its defaults when missing.  [ui] */
InsertWindowState& insert_window_state(PaneState& view, std::uint64_t insert_id);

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

/** Remembers the window holding the keyboard focus now (the main window
    when no editor window has it) to get it back at `now` + 0.15 s, and asks
    for a frame then.  [ui] */
void plan_refocus(PaneState& view, editors::Ui& ui, double now);
/** Gives the remembered window the focus once `now` reached its time.  [ui] */
void refocus_window(PaneState& view, editors::Ui& ui, double now);

/** Drops every remembered place of the view's editor windows in `ui`.  [ui] */
void forget_insert_window_places(PaneState& view, editors::Ui& ui);

/** Ends an editor window: its entry leaves `selected_inserts`; its insert's
    display cells go to 0; a preset on trial gives way to the settings from
    before it, without an undo step; the notes its keyboards sound get
    their Note Off; the editor's live values end, and the live parameters
    "compare" and, when the editor held it, "solo" are let go.  [ui] */
void close_insert_editor(PaneState& view, Document& document, const Project& snapshot, const SelectedInsert& entry);

/** Closes the windows of inserts the snapshot no longer holds and empties
    `insert_order`. The parameter lists stay cached: the Rack's faces read
    the same cache.  [ui] */
void end_editing_frame(PaneState& view, Document& document, const Project& snapshot);

/** The area's frame up to its windows: forgotten places, plug-in window
    requests, the track an opened editor selects, the refocus, following
    the track selection, the picture automation and the windows to show;
    the entries of gone inserts go to `ended`.  [ui] */
std::vector<InsertWindowPlan> begin_editing_frame(PaneState& view, editors::Ui& ui, Document& document,
                                                  const Project& snapshot, std::vector<SelectedInsert>& ended);
/** After the windows: the cleanup of the `ended` entries and of gone
    inserts.  [ui] */
void finish_editing_frame(PaneState& view, Document& document, const Project& snapshot,
                          const std::vector<SelectedInsert>& ended);

/** One frame of the area in `ui`'s window, in order: forgotten places,
    plug-in window requests, the track an opened editor selects, the
    refocus, following the track selection, the picture automation, the
    editor windows, the cleanup of those closed and of gone inserts. The
    snapshot is taken here, after the frame's own edits.  [ui] */
void effect_editing_area(PaneState& view, editors::Ui& ui, Document& document);

} // namespace orvella::ui
