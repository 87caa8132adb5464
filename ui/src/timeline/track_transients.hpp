#pragma once
/** The attacks in a track's audio as positions on the timeline, for the
    commands that move the playhead to the next or previous transient and
    for the audio editor, whose moved hits snap to the real hits.

    Each media file is analysed once, on a worker of its own (the whole-file
    analysis the audio editor draws from), whichever mode asks; its onsets,
    and its hits once asked for, are kept in the view's `onset_cache` under
    the media key. A file still loading or still being analysed contributes
    nothing until a later call.

    Threads: [ui], with the tab's document held by the caller. */

#include <cstdint>
#include <vector>

namespace orvella::ui {

class Document;
struct TimelineView;

/** The attack positions (timeline samples, ascending, duplicates kept) of
    the track's unmuted audio clips on its main lane: each onset of the
    clip's media (with `hits`, only those that are real hits), at the
    project's rate, placed at the clip's start when it falls within the
    clip's offset .. offset + length. Empty for a track that does not exist.
    Starts the analysis of a loaded file that has none yet.  [ui] */
std::vector<std::uint64_t> track_onsets(TimelineView& view, const Document& document, std::uint64_t track_id,
                                        bool hits);

} // namespace orvella::ui
