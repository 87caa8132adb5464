/*
 * Changes to tracks, clips, markers, ranges and playlists are made here as undo steps, by handing
 * `History::edit` a label, a merge id or none, and a lambda that alters the project. The lambdas
 * capture parameters by reference and move some of them out, so they must run once and before the
 * function returns. New ids come back through reference parameters that are filled inside the
 * lambda. Renaming a marker always passes a merge id and editing drum notes can pass one; the
 * other edits pass none.
 */
#include "orvella/ui/edits/edits.hpp"

#include "orvella/core/numeric.hpp"

namespace orvella::ui {

void edit_add_recorded_clips(History& h, std::string label, std::vector<RecordedClip> takes,
                             const std::map<std::uint64_t, std::string>& printed_names, const Ids& dropouts) {
    h.edit(std::move(label), std::nullopt,
           [&](Project& p) { file_recorded_takes(p, std::move(takes), printed_names, dropouts); });
}

void edit_move_tracks(History& h, std::string label, const Ids& track_ids, TrackPlacement placement) {
    h.edit(std::move(label), std::nullopt,
           [&](Project& p) { p.move_tracks(track_ids, placement.target, placement.after); });
}

// The range is stored even when `on` is false: start 100, end 500 and off gives a remembered range
// with `loop_off` set, not a missing one.
void edit_loop_range(History& h, std::string label, std::uint64_t start, std::uint64_t end, bool on) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        p.loop_range = SampleRange{ start, end };
        p.loop_off = !on;
    });
}

// Takes the preparation off each listed track, then tidies the buses in the same step, so one undo
// brings both back.
void edit_remove_preparation(History& h, std::string label, Ids track_ids) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        for (std::uint64_t id : track_ids)
            p.remove_preparation(id);
        // Runs after the whole loop, because a bus that two listed tracks use is still in use once
        // only the first has been handled.
        p.remove_unused_space_buses();
    });
}

void edit_preparation_bypass(History& h, std::string label, const Ids& track_ids, bool bypass) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        for (std::uint64_t id : track_ids)
            p.bypass_preparation(id, bypass);
    });
}

// Appends to `new_ids` without clearing it. A track that gives no copy adds nothing, so the list
// can be shorter than `track_ids` and must not be matched to it by index.
void edit_duplicate_tracks(History& h, std::string label, const Ids& track_ids, Ids& new_ids) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        for (std::uint64_t id : track_ids)
            if (const auto copy = p.duplicate_track(id))
                new_ids.push_back(*copy);
    });
}

void edit_delete_tracks(History& h, std::string label, const Ids& track_ids) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        for (std::uint64_t id : track_ids)
            p.remove_track(id);
        // Comes after the last removal, since a source can be shared by several of the tracks
        // being deleted.
        p.prune_sources();
    });
}

void edit_track_switch(History& h, std::string label, const Ids& track_ids, GroupProperty property, bool value) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        for (std::uint64_t id : track_ids)
            p.set_grouped_flag(id, property, value);
    });
}

void edit_move_track(History& h, std::string label, std::uint64_t track_id, bool up) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { p.move_track(track_id, up); });
}

// Creates the track, its optional "drums" insert and its placement in one step. The id from
// `add_track` is needed by both later calls, so the track has to come first; without a placement
// it stays where `add_track` put it.
void edit_add_drum_track(History& h, std::string label, std::string name, bool drums,
                         std::optional<TrackPlacement> placement, std::optional<std::uint64_t>& new_id) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) {
        const std::uint64_t id = p.add_track(std::move(name));
        if (drums)
            (void)p.add_insert(ChainOwner::track(id), "drums", {});
        if (placement)
            p.move_tracks({ id }, placement->target, placement->after);
        new_id = id;
    });
}

// Marker 7 gives "marker:7". Edits of one marker share this id while those of another marker
// differ, which keeps their renames apart when steps are merged.
std::string marker_merge_id(std::uint64_t marker_id) { return "marker:" + std::to_string(marker_id); }

void edit_rename_marker(History& h, std::string label, std::uint64_t marker_id, std::string_view name) {
    h.edit(std::move(label), marker_merge_id(marker_id), [&](Project& p) {
        for (Marker& m : p.markers)
            if (m.id == marker_id)
                m.name = name;
    });
}

void edit_delete_marker(History& h, std::string label, std::uint64_t marker_id) {
    h.edit(std::move(label), std::nullopt,
           [&](Project& p) { std::erase_if(p.markers, [&](const Marker& m) { return m.id == marker_id; }); });
}

// An empty `range` removes the punch range.
void edit_punch_range(History& h, std::string label, std::optional<SampleRange> range) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { p.punch_range = range; });
}

void edit_delete_range(History& h, std::string label, std::uint64_t start, std::uint64_t end, const Ids& track_ids,
                       bool shuffle) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { p.delete_range(track_ids, start, end, shuffle); });
}

void edit_split_range(History& h, std::string label, const Ids& track_ids, std::uint64_t start, std::uint64_t end) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { (void)p.split_range(track_ids, start, end); });
}

void edit_set_loop_on(History& h, std::string label, std::uint64_t start, std::uint64_t end) {
    edit_loop_range(h, std::move(label), start, end, true);
}

// Drops the range itself and leaves `loop_off` as it was; `edit_loop_range` with `on` false keeps
// the range instead.
void edit_clear_loop(History& h, std::string label) {
    h.edit(std::move(label), std::nullopt, [](Project& p) { p.loop_range.reset(); });
}

void edit_remove_clips(History& h, std::string label, const Ids& clip_ids, bool shuffle) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { p.remove_clips(clip_ids, shuffle); });
}

// `right_ids` is replaced, not extended, by what the split returns.
void edit_split_clips(History& h, std::string label, Ids& right_ids, std::uint64_t position, const Ids& clip_ids) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { right_ids = p.split_clips(position, clip_ids); });
}

void edit_copy_clips(History& h, std::string label, Ids& copy_ids, const Ids& clip_ids) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { copy_ids = p.duplicate_clips(clip_ids); });
}

void edit_new_playlist(History& h, std::string label, std::uint64_t track_id) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { p.new_playlist(track_id); });
}

void edit_switch_playlist(History& h, std::string label, std::uint64_t track_id) {
    h.edit(std::move(label), std::nullopt, [&](Project& p) { p.switch_playlist(track_id); });
}

// Replaces a clip's notes and variations and, when `new_length` is given, its length. An empty
// `new_length` keeps the length and skips the carving.
void edit_drum_clip_notes(History& h, std::string label, bool merge, std::uint64_t clip_id, std::uint64_t track_id,
                          NoteList notes, std::vector<std::uint8_t> variations,
                          std::optional<std::uint64_t> new_length) {
    std::optional<std::string> merge_id;
    if (merge)
        merge_id = std::string(k_drum_steps_merge);
    // With `merge` false the id is empty and the edit stands as its own step; with it true, the
    // shared id lets successive drum edits join.
    h.edit(std::move(label), std::move(merge_id), [&](Project& p) {
        p.set_clip_notes(clip_id, std::move(notes));
        if (Clip* clip = p.clip_mut(clip_id)) {
            clip->variations = std::move(variations);
            // Set before `carve_under` runs, so that the carving sees the new length and not the
            // old one.
            if (new_length)
                clip->length = *new_length;
        }
        // Also for a clip that is gone: carving finds nothing then, as the
        // sequencer's own bookkeeping expects.
        if (new_length)
            p.carve_under(track_id, { clip_id });
    });
}

} // namespace orvella::ui
