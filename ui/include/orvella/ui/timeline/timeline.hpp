#pragma once
/** The Timeline pane of one project tab: `timeline_ui` runs one frame of it.

    The canvas holds the tab's document for the whole frame (nothing inside
    borrows it again), draws from a copy of the project (or the gesture's
    preview), lays out the rows, takes the zoom and scroll input, fits the
    project once and follows the playhead.

    The parts of the frame that belong to the ruler, the track painting, the
    track headers, the gestures and the editors join as they are built.

    Threads: [ui]. */

#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/snapping.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

namespace orvella::ui {

class Document;

/** The text an empty project shows in the clip area. */
inline constexpr std::string_view k_empty_project_hint = "Drop audio files here, or use File › Import audio";

/** Whether the document's media have settled: no import waits and no pool
    entry is still loading.  [ui] */
bool media_settled(const Document& document);

/** Draws and runs the Timeline pane in `pane` for one frame; its tool bar
    changes `settings` in place. Media files
    let go over the track area by a drag from the Browser pane are left in
    `view.media_drop` for the frame to import.  [ui] */
void timeline_ui(TimelineView& view, editors::Ui& ui, editors::Rect pane, TimelineSettings& settings);

} // namespace orvella::ui
