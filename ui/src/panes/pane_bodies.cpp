/*
 * Answers the panes' questions from the project and the selection alone, without drawing, and
 * makes the two edits that panes start themselves: adding a marker and dropping a dragged insert.
 * Both edits go through the document's history as one named step. Ids that the project no longer
 * knows are passed over.
 */
#include "panes/pane_bodies.hpp"

#include "orvella/editors/text/translation.hpp"

#include <algorithm>

namespace orvella::ui {

std::optional<ChainOwner> rack_chain_owner(const Project& project, const std::optional<ChainOwner>& rack_owner,
                                           std::optional<std::uint64_t> focused_clip,
                                           const std::vector<std::uint64_t>& selected_tracks,
                                           bool master_selected) {
    // A set owner decides alone: when its track or clip is gone the result is none, and the
    // selection is not consulted.
    if (rack_owner) {
        switch (rack_owner->kind) {
        case ChainOwner::Kind::Master:
            return rack_owner;
        case ChainOwner::Kind::Track:
            return project.track(rack_owner->id) != nullptr ? rack_owner : std::nullopt;
        case ChainOwner::Kind::Clip:
            return project.clip(rack_owner->id) != nullptr ? rack_owner : std::nullopt;
        }
    }
    std::optional<std::uint64_t> usable;
    // Just the last selected track counts. With tracks 4 and 7 selected and 7 a VCA, 4 is not
    // tried; the focused clip or the master may still be chosen.
    if (!selected_tracks.empty()) {
        const Track* last = project.track(selected_tracks.back());
        if (last != nullptr && last->kind != TrackKind::Vca)
            usable = last->id;
    }
    if (focused_clip) {
        const Clip* clip = project.clip(*focused_clip);
        // A clip without effects of its own gives way to the track, so focusing a plain clip does
        // not empty the Rack.
        if (clip != nullptr && !clip->inserts.empty() &&
            (!usable || project.track_of_clip(*focused_clip) == usable))
            return ChainOwner::clip(*focused_clip);
    }
    if (usable)
        return ChainOwner::track(*usable);
    if (master_selected)
        return ChainOwner::master();
    return std::nullopt;
}

std::optional<std::uint64_t> piano_roll_clip(const Project& project, const std::vector<std::uint64_t>& selected_clips) {
    // Walked from the back: with clips 3, 8, 5 selected and 5 holding audio, the answer is 8.
    for (auto it = selected_clips.rbegin(); it != selected_clips.rend(); ++it)
        if (const Clip* clip = project.clip(*it); clip != nullptr && clip->is_midi())
            return *it;
    return std::nullopt;
}

std::vector<std::uint64_t> note_editor_clips(const Project& project, const std::vector<std::uint64_t>& selected_clips) {
    std::vector<std::uint64_t> clips;
    for (std::uint64_t id : selected_clips)
        if (const Clip* clip = project.clip(id); clip != nullptr && clip->is_midi())
            clips.push_back(id);
    return clips;
}

// Tracks are told apart by name, so two tracks with the same name appear once.
std::string note_editor_title(const Project& project, const std::vector<std::uint64_t>& clips) {
    std::string title(editors::tr("Notes"));
    std::vector<std::string> tracks;
    for (std::uint64_t id : clips)
        if (const auto track_id = project.track_of_clip(id))
            if (const Track* track = project.track(*track_id);
                track != nullptr && std::find(tracks.begin(), tracks.end(), track->name) == tracks.end())
                tracks.push_back(track->name);
    if (clips.empty() || tracks.empty())
        return title;
    title += " \xC2\xB7 "; // a middle dot
    // The single clip gave a track name above, so it exists and its name can be read. Two clips of
    // one track show just the track's name.
    if (clips.size() == 1 && tracks.size() == 1)
        return title + tracks.front() + ": " + project.clip(clips.front())->name;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        title += (i == 0 ? "" : ", ") + tracks[i];
    return title;
}

// The right and lower limits are excluded: in a window 560 wide, x runs from 0 to just below 528
// and y to just below 28. A window of 32 or less has no such strip.
bool note_editor_fullscreen_click(float x, float y, float width) noexcept {
    return y >= 0.0f && y < 28.0f && x >= 0.0f && x < width - 32.0f;
}


void add_marker_at_playhead(Document& document) {
    const std::uint64_t position = document.transport.position;
    document.history.edit(std::string(editors::tr("Add marker")), std::nullopt,
                          [&](Project& p) { p.add_marker(position); });
}

bool drop_dragged_insert(History& history, ChainOwner owner, std::uint64_t insert_id,
                         const std::vector<RackDropZone>& zones, std::optional<std::pair<float, float>> pointer) {
    if (!pointer)
        return false;
    const editors::Vec2 at{ pointer->first, pointer->second };
    const auto zone =
        std::find_if(zones.begin(), zones.end(), [&](const RackDropZone& z) { return z.rect.contains(at); });
    if (zone == zones.end())
        return false;
    const InsertTarget& target = zone->target;
    std::optional<std::pair<std::uint64_t, std::size_t>> branch;
    // `parallel` and `branch` are read for kind 1 alone; for other kinds the branch stays empty
    // and the move names a position only.
    if (target.kind == 1)
        branch = std::pair{ target.parallel, static_cast<std::size_t>(target.branch) };
    history.edit(std::string(editors::tr("Move insert")), std::nullopt, [&](Project& p) {
        p.move_insert(owner, insert_id, static_cast<std::size_t>(target.position), branch);
    });
    // True means that a zone was hit; whether the project accepted the move is not reported.
    return true;
}

// Compares the effect's stored identifier, not its translated name, so the test does not depend on
// the language.
std::string rack_drag_label(const Insert& insert, std::string_view display_name) {
    if (insert.effect == "parallel")
        return std::string(editors::tr("Parallel chain"));
    return std::string(display_name);
}

} // namespace orvella::ui
