/*
 * Chooses whose effect chain the rack shows, from an explicit owner down to the selection.
 */
#include "orvella/ui/frame/pane_bodies.hpp"

namespace orvella::ui {

std::optional<ChainOwner> rack_chain_owner(const Project& project, const std::optional<ChainOwner>& rack_owner,
                                           std::optional<std::uint64_t> focused_clip,
                                           const std::vector<std::uint64_t>& selected_tracks,
                                           bool master_selected) {
    // An explicit owner decides alone: if its track or clip is gone the result is empty, with no
    // fall back to the selection.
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
    // Only the last selected track counts, and a VCA track gives none.
    if (!selected_tracks.empty()) {
        const Track* last = project.track(selected_tracks.back());
        if (last != nullptr && last->kind != TrackKind::Vca)
            usable = last->id;
    }
    if (focused_clip) {
        const Clip* clip = project.clip(*focused_clip);
        // A clip needs inserts of its own and must not contradict the track: with track 3
        // selected, a focused clip on track 5 is passed over and track 3 is chosen.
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

} // namespace orvella::ui
