#pragma once
/** The named model edits of the interface. Each is one undo step made by
    `History::edit`: nothing is recorded when the project did not change, and
    the drum step gesture merges into one step. Labels are stored as given
    (callers translate them). Results go to places the caller passes; they are
    written whether or not a step is recorded.

    Interface thread, with the document held exclusively.  [ui] */

#include "orvella/core/history.hpp"
#include "orvella/core/project.hpp"
#include "orvella/ui/document/recorded_takes.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

using Ids = std::vector<std::uint64_t>;

/** Where a moved or new track goes: next to `target`, after it or before. */
struct TrackPlacement {
    std::uint64_t target = 0;
    bool after = true;
};

/** The merge id of the drum step gesture. */
inline constexpr std::string_view k_drum_steps_merge = "drum-steps";

/** Files the takes of a finished recording (takes of length 0 are dropped);
    printed takes go on the print track named in `printed_names` for their
    track; the dropout positions inside a take become positions in its file. */
void edit_add_recorded_clips(History& h, std::string label, std::vector<RecordedClip> takes,
                             const std::map<std::uint64_t, std::string>& printed_names, const Ids& dropouts);
void edit_move_tracks(History& h, std::string label, const Ids& track_ids, TrackPlacement placement);
void edit_loop_range(History& h, std::string label, std::uint64_t start, std::uint64_t end, bool on);
void edit_remove_preparation(History& h, std::string label, Ids track_ids);
/** Switches the preparation of each track off (bypass) or back on. */
void edit_preparation_bypass(History& h, std::string label, const Ids& track_ids, bool bypass);
void edit_duplicate_tracks(History& h, std::string label, const Ids& track_ids, Ids& new_ids);
void edit_delete_tracks(History& h, std::string label, const Ids& track_ids);
void edit_track_switch(History& h, std::string label, const Ids& track_ids, GroupProperty property, bool value);
void edit_move_track(History& h, std::string label, std::uint64_t track_id, bool up);
/** A new track named `name`, with the built-in drum machine when `drums`,
    placed when asked; its id goes to `new_id`. */
void edit_add_drum_track(History& h, std::string label, std::string name, bool drums,
                         std::optional<TrackPlacement> placement, std::optional<std::uint64_t>& new_id);
/** The merge id of a run of renames of one marker: "marker:{id}". */
std::string marker_merge_id(std::uint64_t marker_id);
/** Every marker with this id takes `name`; successive renames of one marker
    merge into one step until the caller ends the run. */
void edit_rename_marker(History& h, std::string label, std::uint64_t marker_id, std::string_view name);
/** Every marker with this id goes; the others keep their order. */
void edit_delete_marker(History& h, std::string label, std::uint64_t marker_id);
void edit_punch_range(History& h, std::string label, std::optional<SampleRange> range);
void edit_delete_range(History& h, std::string label, std::uint64_t start, std::uint64_t end, const Ids& track_ids,
                       bool shuffle);
void edit_split_range(History& h, std::string label, const Ids& track_ids, std::uint64_t start, std::uint64_t end);
void edit_set_loop_on(History& h, std::string label, std::uint64_t start, std::uint64_t end);
/** Takes the loop range away; whether the loop is on stays as it was. */
void edit_clear_loop(History& h, std::string label);
void edit_remove_clips(History& h, std::string label, const Ids& clip_ids, bool shuffle);
void edit_split_clips(History& h, std::string label, Ids& right_ids, std::uint64_t position, const Ids& clip_ids);
void edit_copy_clips(History& h, std::string label, Ids& copy_ids, const Ids& clip_ids);
void edit_new_playlist(History& h, std::string label, std::uint64_t track_id);
void edit_switch_playlist(History& h, std::string label, std::uint64_t track_id);
/** The step sequencer's edit of a MIDI clip: notes, the variation of each
    bar and maybe a new length (cutting away what the clip now covers). With
    `merge`, successive edits are one step. */
void edit_drum_clip_notes(History& h, std::string label, bool merge, std::uint64_t clip_id, std::uint64_t track_id,
                          NoteList notes, std::vector<std::uint8_t> variations,
                          std::optional<std::uint64_t> new_length);

} // namespace orvella::ui
