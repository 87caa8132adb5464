#pragma once
/** AutomationLaneKey: the name of one automation curve of the project, by
    owner (a track, the master or a clip) and target, resolved against the
    current project every frame. Keys hold only ids and targets, never
    references, because every undo step copies the project.

    Also here: the one lane lookup that everything shares (read-only, and for
    editing with copy-on-write and lane creation), used by the timeline's
    lanes and by the document's automation writing.

    Threads: [ui] only, inside the frame. */

#include <orvella/core/project.hpp>

#include <cstdint>
#include <string>
#include <utility>

namespace orvella::ui {

struct AutomationLaneKey {
    enum class Owner : std::uint8_t { Track, Master, Clip };

    Owner owner = Owner::Track;
    /** The track or clip id; 0 and ignored for the master. */
    std::uint64_t id = 0;
    AutomationTarget target{};

    static AutomationLaneKey track(std::uint64_t track_id, AutomationTarget target) {
        return {Owner::Track, track_id, std::move(target)};
    }
    static AutomationLaneKey master(AutomationTarget target) { return {Owner::Master, 0, std::move(target)}; }
    static AutomationLaneKey clip(std::uint64_t clip_id, AutomationTarget target) {
        return {Owner::Clip, clip_id, std::move(target)};
    }

    /** Same owner kind, same id (not for the master) and equal targets. */
    friend bool operator==(const AutomationLaneKey& a, const AutomationLaneKey& b) noexcept {
        return a.owner == b.owner && (a.owner == Owner::Master || a.id == b.id) && a.target == b.target;
    }

    /** The stable text form mixed into the lane widget's id: the owner, then
        its fields in parentheses ("Track(4, Send(9))", "Master(Gain)",
        "Clip(12, Param(3, freq))").  [any] */
    std::string text() const;

    /** The curve in the project: the first track with the id (list order),
        the master, or the first clip with the id on the tracks' main lanes
        (playlists and takes are not searched); then the first lane with an
        equal target. None when any of them is missing.  [ui] */
    const AutomationLane* find(const Project& project) const;

    /** The curve ready to be changed: its track made unique first, and a new
        lane (the target, no points, enabled, visible, height 1) appended when
        the owner has none for the target. None only when the track or clip
        does not exist; nothing is created then. Call inside the undo step of
        the edit that wants the lane, so the lane is part of it.  [ui] */
    AutomationLane* find_mut(Project& project) const;
};

/** A lane of a track (owner kind 0, by id) or of the master (owner kind 1),
    created when missing; the writer of automation calls it inside its own
    edit. Any other owner kind, or a track that does not exist: none, and
    nothing changes. The same lookup as AutomationLaneKey::find_mut.  [ui] */
AutomationLane* find_automation_lane(Project& project, std::uint8_t owner_kind, std::uint64_t track_id,
                                     const AutomationTarget& target);

} // namespace orvella::ui
