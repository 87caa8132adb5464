/*
 * Turns the name of one automation lane, an owner plus a target, into text or into the lane itself
 * inside a project. The const lookup reports a missing lane as null and changes nothing, while the
 * mutable one appends the lane to its owner when it is not there yet. Both give null when the
 * track or clip is gone, so callers must test the result.
 */
#include "orvella/ui/document/automation_lane_key.hpp"

namespace orvella::ui {

namespace {

std::string target_text(const AutomationTarget& target) {
    switch (target.kind) {
    case AutomationTarget::Kind::Gain: return "Gain";
    case AutomationTarget::Kind::Pan: return "Pan";
    case AutomationTarget::Kind::Mute: return "Mute";
    case AutomationTarget::Kind::Send: return "Send(" + std::to_string(target.id) + ")";
    case AutomationTarget::Kind::Param: return "Param(" + std::to_string(target.id) + ", " + target.param + ")";
    }
    return "?";
}

} // namespace

std::string AutomationLaneKey::text() const {
    switch (owner) {
    case Owner::Track: return "Track(" + std::to_string(id) + ", " + target_text(target) + ")";
    case Owner::Master: return "Master(" + target_text(target) + ")";
    case Owner::Clip: return "Clip(" + std::to_string(id) + ", " + target_text(target) + ")";
    }
    return "?";
}

const AutomationLane* AutomationLaneKey::find(const Project& project) const {
    switch (owner) {
    case Owner::Track: {
        const Track* track = project.track(id);
        return track != nullptr ? find_entry_by_key(track->automation, target) : nullptr;
    }
    case Owner::Master: return find_entry_by_key(project.master.automation, target);
    case Owner::Clip: {
        const Clip* clip = project.clip(id);
        return clip != nullptr ? find_entry_by_key(clip->automation, target) : nullptr;
    }
    }
    return nullptr;
}

// The pointer leads into the owner's vector of lanes, so it holds only until that vector grows;
// use it before another lane is added.
AutomationLane* AutomationLaneKey::find_mut(Project& project) const {
    switch (owner) {
    case Owner::Track: {
        Track* track = project.track_mut(id);
        return track != nullptr ? &automation_lane_or_add(track->automation, target) : nullptr;
    }
    case Owner::Master: return &automation_lane_or_add(project.master.automation, target);
    case Owner::Clip: {
        Clip* clip = project.clip_mut(id);
        return clip != nullptr ? &automation_lane_or_add(clip->automation, target) : nullptr;
    }
    }
    return nullptr;
}

// Owners arrive as numbers, 0 for a track and 1 for the master, which written_lane gets by casting
// its own owner kind, so that enum must keep its order. Other numbers give null.
AutomationLane* find_automation_lane(Project& project, std::uint8_t owner_kind, std::uint64_t track_id,
                                     const AutomationTarget& target) {
    switch (owner_kind) {
    case 0: return AutomationLaneKey::track(track_id, target).find_mut(project);
    case 1: return AutomationLaneKey::master(target).find_mut(project);
    default: return nullptr;
    }
}

} // namespace orvella::ui
