// Ids, lookups by id and copy-on-write access of the project's tracks.
#include "orvella/core/project.hpp"

#include <algorithm>
#include <limits>

namespace orvella {
namespace {

// Project::inserts returns this by reference for an owner it can't find, so callers can loop over
// the result without a null test.
const std::vector<Insert> k_no_inserts;

void raise_to_chain(std::uint64_t& high, const std::vector<Insert>& chain) {
    for_each_insert(chain, [&](const Insert& insert) { high = std::max(high, insert.id); });
}

} // namespace

std::uint64_t Project::alloc_id() noexcept {
    // The counter stops at the largest 64-bit value instead of wrapping to 0, so ids never restart
    // from the bottom; once there, each further call returns that same value.
    std::uint64_t id = next_id;
    if (next_id != std::numeric_limits<std::uint64_t>::max())
        ++next_id;
    return id;
}

// Takes the maximum over sources, tracks, clips, markers and the inserts of all three kinds of
// chain. A project with none of these gives 0. next_id is not consulted.
std::uint64_t Project::max_id() const noexcept {
    std::uint64_t high = 0;
    for (const auto& [id, source] : sources)
        high = std::max(high, id);
    for (const auto& box : tracks) {
        const Track& track = *box;
        high = std::max(high, track.id);
        track.for_each_clip([&](const Clip& clip) {
            high = std::max(high, clip.id);
            raise_to_chain(high, clip.inserts);
        });
        raise_to_chain(high, track.inserts);
    }
    raise_to_chain(high, master.inserts);
    for (const auto& marker : markers)
        high = std::max(high, marker.id);
    return high;
}

std::optional<std::size_t> Project::track_index(std::uint64_t id) const noexcept {
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->id == id)
            return i;
    return std::nullopt;
}

const Track* Project::track(std::uint64_t id) const noexcept {
    // The pointer goes into the shared track box, so it is for reading and short use: a later
    // track_mut on the same id may put a separate copy in the list.
    auto index = track_index(id);
    return index ? &tracks[*index].get() : nullptr;
}

Track* Project::track_mut(std::uint64_t id) {
    // The search is read-only and only a found track is made writable, so an unknown id copies
    // nothing.
    auto index = track_index(id);
    return index ? &track_make_mut(tracks[*index]) : nullptr;
}

const Clip* Project::clip(std::uint64_t id) const noexcept {
    for (const auto& track : tracks)
        for (const auto& clip : track->clips)
            if (clip.id == id)
                return &clip;
    return nullptr;
}

std::optional<std::uint64_t> Project::track_of_clip(std::uint64_t id) const noexcept {
    for (const auto& track : tracks)
        for (const auto& clip : track->clips)
            if (clip.id == id)
                return track->id;
    return std::nullopt;
}

Clip* Project::clip_mut(std::uint64_t id) {
    // Finding the owning track first means only that one track is made writable. The clip is then
    // searched again, because a pointer found before the copy would lead into the shared one.
    auto track_id = track_of_clip(id);
    if (!track_id)
        return nullptr;
    // The first track with that id, as the lookup rule says; with unique ids it
    // is the one the clip was found in.
    Track* track = track_mut(*track_id);
    for (auto& clip : track->clips)
        if (clip.id == id)
            return &clip;
    return nullptr;
}

const std::vector<Insert>& Project::inserts(ChainOwner owner) const noexcept {
    // An unknown track or clip reads as an empty chain. Code that must tell this apart from a
    // chain without inserts has to look up the owner itself.
    switch (owner.kind) {
    case ChainOwner::Kind::Track: {
        const Track* t = track(owner.id);
        return t ? t->inserts : k_no_inserts;
    }
    case ChainOwner::Kind::Master:
        return master.inserts;
    case ChainOwner::Kind::Clip: {
        const Clip* c = clip(owner.id);
        return c ? c->inserts : k_no_inserts;
    }
    }
    return k_no_inserts;
}

const Insert* Project::insert(ChainOwner owner, std::uint64_t id) const noexcept {
    return find_insert(inserts(owner), id);
}

Insert* Project::insert_mut(ChainOwner owner, std::uint64_t id) {
    // A track or clip owner is made writable before its insert is searched, so a missing insert id
    // can still cost a copy. Callers here look with insert() first.
    switch (owner.kind) {
    case ChainOwner::Kind::Track: {
        Track* t = track_mut(owner.id);
        return t ? find_insert_mut(t->inserts, id) : nullptr;
    }
    case ChainOwner::Kind::Master:
        return find_insert_mut(master.inserts, id);
    case ChainOwner::Kind::Clip: {
        Clip* c = clip_mut(owner.id);
        return c ? find_insert_mut(c->inserts, id) : nullptr;
    }
    }
    return nullptr;
}

} // namespace orvella
