#pragma once
/** The attacks in a track's audio as positions on the timeline, for the
    commands that move the playhead to the next or previous transient.

    Each media file is analysed once, on a worker of its own (the whole-file
    analysis the audio editor draws from); its onsets are kept in the view's
    `transient_analyses` under the media key. A file still loading or still
    being analysed contributes nothing until a later call.

    Threads: [ui], with the tab's document held by the caller. */

#include <cstdint>
#include <vector>

namespace orvella::ui {

class Document;
struct TimelineView;

/** The onset positions (timeline samples, ascending, duplicates kept) of
    the track's unmuted audio clips on its main lane: each onset of the
    clip's media, at the project's rate, placed at the clip's start when it
    falls within the clip's offset .. offset + length. Empty for a track
    that does not exist. Starts the analysis of a loaded file that has
    none yet.  [ui] */
std::vector<std::uint64_t> track_transients(TimelineView& view, const Document& document, std::uint64_t track_id);

} // namespace orvella::ui
