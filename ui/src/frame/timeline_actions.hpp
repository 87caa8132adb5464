#pragma once
/** The actions on the timeline of the active tab: its clip, range and
    automation point selections, the clipboard, splitting, duplicating and
    nudging clips, the transients, the three editors that open under a clip,
    loops from the selection, markers, zoom, track heights and the tools.
    The App hands every action it does not carry out itself to
    `run_timeline_action`, after a focused note editor has had its turn.

    Each case reads one context gathered before it runs (the playhead at the
    project's rate, a copy of the selected clips, the current track, the
    window's edit mode and grid) and changes the project only through named
    undo steps; the view changes it makes are not undo steps.

    Threads: [ui], with the tab's view and its document held exclusively for
    the whole case; the operations it calls take them as references. */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/frame/app.hpp"
#include "orvella/ui/timeline/snapping.hpp"

#include <memory>

namespace orvella::ui {

class Document;
struct TabView;
struct FloatingNoteEditor;

/** What a timeline command works on besides the action. */
struct TimelinePlace {
    TabView& view;
    /** The active document, which the view is told it shows. */
    const std::shared_ptr<Document>& document;
    /** The floating note editor's window, whose held preview note ends when
        the note editor closes. */
    FloatingNoteEditor& note_window;
    EditMode mode = EditMode::Slip;
    GridStep grid = GridStep::Quarter;
};

/** Carries out one timeline command; an action that is none does nothing.  [ui] */
void run_timeline_action(TimelinePlace place, Action action);

} // namespace orvella::ui
