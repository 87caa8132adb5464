#pragma once
/** Filing the takes of a finished recording on their tracks: each file
    becomes a source, each take a recorded clip with its take number, and a
    printed take goes on the track that holds its track's print.

    Interface thread, inside an edit of the project.  [ui] */

#include "orvella/core/project.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvella::ui {

/** One take of a finished recording, as the clip it becomes. (The
    document's `RecordedTake` is the take as the recorder left it.) */
struct RecordedClip {
    Source source{};
    Clip clip{};
    std::uint64_t track_id = 0;
    bool printed = false; ///< belongs on the track printed from `track_id`
    std::uint64_t clipped = 0;
};

/** Files the takes (a take of length 0 is dropped with its file unused);
    printed takes go on the print track named in `printed_names` for their
    track; the dropout positions (project samples) inside a take become
    positions in its file.  [ui] */
void file_recorded_takes(Project& p, std::vector<RecordedClip> takes,
                         const std::map<std::uint64_t, std::string>& printed_names,
                         const std::vector<std::uint64_t>& dropouts);

} // namespace orvella::ui
