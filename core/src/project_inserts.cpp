// Insert chains: adding, removing, moving, copying, pasting and replacing
// inserts of track, master and clip chains and of parallel branches, with the
// lanes and MIDI mappings that point at them.
#include "orvella/core/project.hpp"

#include <algorithm>
#include <span>

namespace orvella {
namespace {

constexpr std::string_view k_parallel = "parallel";
constexpr std::string_view k_channel = "channel";

bool is_container(const Insert& insert) {
    // Only the effect name decides. Having branches does not make an insert a container, and
    // add_branch gives branches to an insert of any effect.
    return insert.effect == k_parallel;
}

bool same_owner(ChainOwner a, ChainOwner b) {
    // There is one master chain, so its owner id carries no meaning and is left out of the
    // comparison.
    return a.kind == b.kind && (a.kind == ChainOwner::Kind::Master || a.id == b.id);
}

// The ids of every insert inside the insert's branches, at every depth.
std::vector<std::uint64_t> inner_ids(const Insert& insert) {
    std::vector<std::uint64_t> ids;
    for (const auto& branch : insert.branches)
        for_each_insert(branch.inserts, [&](const Insert& i) { ids.push_back(i.id); });
    return ids;
}

bool targets_one_of(const AutomationTarget& target, const std::vector<std::uint64_t>& ids) {
    // The kind is compared first because the id of another kind of target may be the same number
    // without meaning an insert.
    return target.kind == AutomationTarget::Kind::Param &&
           std::find(ids.begin(), ids.end(), target.id) != ids.end();
}

// Where a position counted in one section lands in the whole chain; with an
// empty section, the start or the end as the caller says.
std::size_t section_place(const std::vector<Insert>& chain, bool monitor, std::size_t position,
                          bool empty_at_end) {
    // Example: in a chain of normal, monitor, normal, monitor, normal position 1 gives index 2.
    // Position 5 is past the section and gives 3, right after its last member and before the
    // second monitor insert.
    std::optional<std::size_t> last;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (chain[i].monitor != monitor)
            continue;
        if (seen == position)
            return i;
        ++seen;
        last = i;
    }
    if (last)
        return *last + 1;
    return empty_at_end ? chain.size() : 0;
}

// The index of a top-level insert among the inserts of the given section;
// none when it is not a top-level insert of that section.
std::optional<std::size_t> section_index(const std::vector<Insert>& chain, std::uint64_t id,
                                         bool monitor) {
    // Counts only members of the section, the inverse of section_place: in normal, monitor, normal
    // the last insert has index 1, not 2.
    std::size_t index = 0;
    for (const auto& insert : chain) {
        if (insert.monitor != monitor)
            continue;
        if (insert.id == id)
            return index;
        ++index;
    }
    return std::nullopt;
}

// How many branches lie above the insert: 0 for a top-level insert.
std::optional<std::size_t> insert_level(const std::vector<Insert>& chain, std::uint64_t id,
                                        std::size_t level = 0) {
    // Each insert is compared before its branches are entered, and each step into a branch adds
    // one. Callers that already found the insert in the same chain dereference the result without
    // a test.
    for (const auto& insert : chain) {
        if (insert.id == id)
            return level;
        for (const auto& branch : insert.branches)
            if (auto found = insert_level(branch.inserts, id, level + 1))
                return found;
    }
    return std::nullopt;
}

// The branch nesting an insert brings with it.
std::size_t own_depth(const Insert& insert) {
    // An insert without branches gives 0. Otherwise the deepest branch counts, plus one for the
    // step into it.
    std::size_t deepest = 0;
    for (const auto& branch : insert.branches)
        deepest = std::max(deepest, 1 + branch_depth(branch.inserts));
    return deepest;
}

} // namespace

std::optional<Insert> take_insert(std::vector<Insert>& chain, std::uint64_t insert_id) {
    // The whole top level is searched before any branch. The insert leaves with its branches
    // intact, and the function returns right after the erase, so the invalidated iterator is not
    // used again.
    for (auto it = chain.begin(); it != chain.end(); ++it)
        if (it->id == insert_id) {
            Insert taken = std::move(*it);
            chain.erase(it);
            return taken;
        }
    for (auto& insert : chain)
        for (auto& branch : insert.branches)
            if (auto taken = take_insert(branch.inserts, insert_id))
                return taken;
    return std::nullopt;
}

namespace {

// Gives the writable chain, or null for an unknown owner. For tracks and clips this may replace
// the shared track with a copy, so references taken earlier through inserts() must not be used for
// the changed chain.
std::vector<Insert>* chain_mut(Project& p, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track: {
        if (p.track(owner.id) == nullptr)
            return nullptr;
        return &p.track_mut(owner.id)->inserts;
    }
    case ChainOwner::Kind::Master:
        return &p.master.inserts;
    case ChainOwner::Kind::Clip: {
        if (p.clip(owner.id) == nullptr)
            return nullptr;
        return &p.clip_mut(owner.id)->inserts;
    }
    }
    return nullptr;
}

// The read-only twin of lanes_mut: callers look here first, so that a track with no matching lane
// is not copied.
const std::vector<AutomationLane>* lanes_of(const Project& p, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track: {
        const Track* t = p.track(owner.id);
        return t ? &t->automation : nullptr;
    }
    case ChainOwner::Kind::Master:
        return &p.master.automation;
    case ChainOwner::Kind::Clip: {
        const Clip* c = p.clip(owner.id);
        return c ? &c->automation : nullptr;
    }
    }
    return nullptr;
}

std::vector<AutomationLane>* lanes_mut(Project& p, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track: {
        if (p.track(owner.id) == nullptr)
            return nullptr;
        return &p.track_mut(owner.id)->automation;
    }
    case ChainOwner::Kind::Master:
        return &p.master.automation;
    case ChainOwner::Kind::Clip: {
        if (p.clip(owner.id) == nullptr)
            return nullptr;
        return &p.clip_mut(owner.id)->automation;
    }
    }
    return nullptr;
}

bool is_top_level(const std::vector<Insert>& chain, std::uint64_t id) {
    return std::any_of(chain.begin(), chain.end(), [&](const Insert& i) { return i.id == id; });
}

} // namespace

std::optional<std::uint64_t> Project::track_of_owner(ChainOwner owner) const noexcept {
    // A track owner's id is passed on without checking that such a track exists. The master has no
    // track, and a clip that isn't found gives none as well.
    switch (owner.kind) {
    case ChainOwner::Kind::Track: return owner.id;
    case ChainOwner::Kind::Master: return std::nullopt;
    case ChainOwner::Kind::Clip: return track_of_clip(owner.id);
    }
    return std::nullopt;
}

// VCA tracks, MIDI clips and unknown owners refuse inserts. A true result also means chain_mut
// will find the owner, which add_insert, paste_insert and copy_or_move_insert rely on when they
// dereference it.
bool Project::accepts_inserts(ChainOwner owner) const noexcept {
    switch (owner.kind) {
    case ChainOwner::Kind::Track: {
        const Track* t = track(owner.id);
        return t != nullptr && t->kind != TrackKind::Vca;
    }
    case ChainOwner::Kind::Master:
        return true;
    case ChainOwner::Kind::Clip: {
        const Clip* c = clip(owner.id);
        return c != nullptr && !c->is_midi();
    }
    }
    return false;
}

std::optional<std::uint64_t> Project::add_insert(ChainOwner owner, std::string effect,
                                                 std::map<std::string, float> params) {
    if (!accepts_inserts(owner))
        return std::nullopt;
    // The insert goes to the very end of the chain, whatever sections it has; add_parallel_chain
    // and channel_strip_insert append this way and then move it into place.
    Insert insert;
    insert.id = alloc_id();
    insert.effect = std::move(effect);
    insert.params = std::move(params);
    chain_mut(*this, owner)->push_back(std::move(insert));
    // The id is read back from the stored insert, since the local one has been moved from.
    return chain_mut(*this, owner)->back().id;
}

// Lanes are dropped only from the owner that held the inserts, while MIDI mappings are searched
// across the whole project.
void Project::remove_insert_targets(ChainOwner owner, const std::vector<std::uint64_t>& insert_ids) {
    if (insert_ids.empty())
        return;
    // Tested on the read-only lanes first, so a track is made writable only when a lane will
    // really go.
    if (const auto* lanes = lanes_of(*this, owner);
        lanes != nullptr && std::any_of(lanes->begin(), lanes->end(), [&](const AutomationLane& l) {
            return targets_one_of(l.target, insert_ids);
        }))
        std::erase_if(*lanes_mut(*this, owner),
                      [&](const AutomationLane& l) { return targets_one_of(l.target, insert_ids); });
    std::erase_if(midi_map, [&](const MidiMapping& m) { return targets_one_of(m.target, insert_ids); });
}

void Project::renumber_insert(Insert& insert) {
    // The insert gets its id before the inserts inside it: with next_id at 10 and two plain
    // inserts in its branches, they become 10, 11 and 12. Lanes and mappings still hold the old
    // ids, so a caller that wants them to follow must change them itself.
    insert.id = alloc_id();
    for (auto& branch : insert.branches)
        for (auto& inner : branch.inserts)
            renumber_insert(inner);
}

std::optional<Insert> Project::remove_insert(ChainOwner owner, std::uint64_t insert_id) {
    std::optional<Insert> taken;
    if (find_insert(inserts(owner), insert_id) != nullptr)
        taken = take_insert(*chain_mut(*this, owner), insert_id);
    // The given id is listed even when no insert was found, so lanes and mappings left pointing at
    // it are still cleared. Inserts inside the removed one go with it, so their ids are added.
    std::vector<std::uint64_t> ids{ insert_id };
    if (taken) {
        const auto inner = inner_ids(*taken);
        ids.insert(ids.end(), inner.begin(), inner.end());
    }
    remove_insert_targets(owner, ids);
    return taken;
}

std::optional<std::uint64_t>
Project::move_insert(ChainOwner owner, std::uint64_t insert_id, std::size_t position,
                     std::optional<std::pair<std::uint64_t, std::size_t>> branch) {
    // Position is counted with the insert still in its old place. Without a branch it counts
    // top-level inserts outside the monitor section; with one it counts that branch's inserts.
    const std::vector<Insert>& chain = inserts(owner);
    const Insert* moving = find_insert(chain, insert_id);
    if (moving == nullptr)
        return std::nullopt;
    if (branch) {
        // A container is never put into a branch; it can only be moved along the top level.
        if (is_container(*moving))
            return std::nullopt;
        const Insert* host = find_insert(chain, branch->first);
        if (host == nullptr || branch->second >= host->branches.size())
            return std::nullopt;
        const auto& target = host->branches[branch->second].inserts;
        // Taking out an insert that stands before the position shifts the rest down by one. Moving
        // a to position 2 in a, b, c makes the position 1 and ends as b, a, c.
        for (std::size_t i = 0; i < target.size() && i < position; ++i)
            if (target[i].id == insert_id) {
                --position;
                break;
            }
        // Into a branch of itself, or of something inside it, would lose it.
        if (host == moving)
            return std::nullopt;
        for (const auto& own : moving->branches)
            if (find_insert(own.inserts, branch->first) != nullptr)
                return std::nullopt;
        // Deeper than a file can hold would make the project unsavable.
        if (*insert_level(chain, branch->first) + 1 + own_depth(*moving) > k_max_branch_depth)
            return std::nullopt;
    } else if (auto index = section_index(chain, insert_id, false); index && *index < position) {
        --position;
    }

    // Every refusal comes before this line, so a refused move changes and copies nothing. From
    // here on chain, moving and host may refer to the old copy and must not be used.
    std::vector<Insert>& writable = *chain_mut(*this, owner);
    Insert taken = *take_insert(writable, insert_id);
    if (branch) {
        // The host is searched again because taking the insert out may have shifted it in memory.
        // It is still there: the checks above ruled out that it left with the moved insert.
        auto& target = find_insert_mut(writable, branch->first)->branches[branch->second].inserts;
        const std::size_t at = std::min(position, target.size());
        target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), std::move(taken));
    } else {
        const std::size_t at = section_place(writable, false, position, false);
        writable.insert(writable.begin() + static_cast<std::ptrdiff_t>(at), std::move(taken));
    }
    return insert_id;
}

void Project::reorder_insert(ChainOwner owner, std::uint64_t insert_id, bool up) {
    const std::vector<Insert>& chain = inserts(owner);
    // Only top-level inserts are found here; one inside a branch is left where it is.
    auto it = std::find_if(chain.begin(), chain.end(), [&](const Insert& i) { return i.id == insert_id; });
    if (it == chain.end())
        return;
    const std::size_t at = static_cast<std::size_t>(it - chain.begin());
    // The first can't go up and the last can't go down. Returning here, before chain_mut, also
    // avoids copying a track for nothing.
    if (up ? at == 0 : at + 1 == chain.size())
        return;
    std::vector<Insert>& writable = *chain_mut(*this, owner);
    // The neighbour is the next one in the whole chain, whichever section it belongs to.
    std::swap(writable[at], writable[up ? at - 1 : at + 1]);
}

std::optional<std::uint64_t> Project::copy_or_move_insert(ChainOwner from, std::uint64_t insert_id,
                                                          ChainOwner to, bool monitor_section,
                                                          std::size_t position, bool copy) {
    if (!accepts_inserts(to))
        return std::nullopt;
    const std::vector<Insert>& source = inserts(from);
    auto found = std::find_if(source.begin(), source.end(),
                              [&](const Insert& i) { return i.id == insert_id; });
    if (found == source.end())
        return std::nullopt;
    // Working on a copy leaves the source chain untouched until all refusals are past.
    Insert placed = *found;
    const bool within = same_owner(from, to);
    // A key the new chain's own audio reaches would close a loop the engine
    // can only skip: refused as setting that key would be.
    bool closes_loop = false;
    const std::span<const Insert> moving(&placed, 1);
    // Within one owner the inserts already feed the same track, so only a change of owner is
    // tested. Keys inside branches count too, and only a feedback loop refuses: a key naming an
    // unknown track does not.
    if (!within)
        for_each_insert(moving, [&](const Insert& i) {
            closes_loop = closes_loop ||
                          (i.sidechain && sidechain_error(to, *i.sidechain) == RoutingError::FeedbackLoop);
        });
    if (closes_loop)
        return std::nullopt;
    // Only a move within one section shifts the positions after the insert; a copy leaves the
    // original in place. From index 0 to position 2 the insert lands at 1 once it has been taken
    // out.
    if (!copy && within && placed.monitor == monitor_section) {
        if (auto index = section_index(source, insert_id, monitor_section); index && *index < position)
            --position;
    }
    // Copied now, while the source still has them: the chains and lanes change below.
    std::vector<AutomationLane> lanes;
    if (const auto* own = lanes_of(*this, from))
        for (const auto& lane : *own)
            if (lane.target.is_param_of(insert_id))
                lanes.push_back(lane);

    // The copy and all inserts inside it get ids of their own, and the copied lanes follow the new
    // outer id. MIDI mappings keep pointing at the original.
    if (copy) {
        renumber_insert(placed);
        for (auto& lane : lanes)
            lane.target.id = placed.id;
    } else {
        std::erase_if(*chain_mut(*this, from), [&](const Insert& i) { return i.id == insert_id; });
        // The id and the owner stay the same, so the existing lanes still fit; adding the gathered
        // ones would double them.
        if (within) {
            lanes.clear();
        } else {
            if (!lanes.empty())
                std::erase_if(*lanes_mut(*this, from),
                              [&](const AutomationLane& l) { return l.target.is_param_of(insert_id); });
            // A mapping also records the track its target is on, so it must follow the insert; for
            // the master this is none.
            const auto track = track_of_owner(to);
            for (auto& mapping : midi_map)
                if (mapping.target.is_param_of(insert_id))
                    mapping.track = track;
        }
    }
    // The monitor section exists only in the master chain, so the flag is cleared everywhere else.
    placed.monitor = to.kind == ChainOwner::Kind::Master && monitor_section;
    const std::uint64_t placed_id = placed.id;
    // Fetched only now: a move has already erased the insert, so for the same owner the place is
    // found in the shortened chain. Unlike in move_insert, the first insert of an empty section
    // goes to the end.
    std::vector<Insert>& destination = *chain_mut(*this, to);
    const std::size_t at = section_place(destination, monitor_section, position, true);
    destination.insert(destination.begin() + static_cast<std::ptrdiff_t>(at), std::move(placed));
    if (!lanes.empty()) {
        auto& target_lanes = *lanes_mut(*this, to);
        target_lanes.insert(target_lanes.end(), std::make_move_iterator(lanes.begin()),
                            std::make_move_iterator(lanes.end()));
    }
    return placed_id;
}

std::optional<std::uint64_t> Project::paste_insert(ChainOwner owner, const Insert& insert) {
    // A pasted insert lands on the top level, so its own nesting is all that counts against the
    // limit.
    if (!accepts_inserts(owner) || own_depth(insert) > k_max_branch_depth)
        return std::nullopt;
    // The given insert stays as it is, so it can be pasted repeatedly; each paste gets fresh ids
    // throughout.
    Insert pasted = insert;
    renumber_insert(pasted);
    pasted.sidechain.reset();
    if (owner.kind != ChainOwner::Kind::Master)
        pasted.monitor = false;
    const std::uint64_t id = pasted.id;
    chain_mut(*this, owner)->push_back(std::move(pasted));
    return id;
}

std::optional<std::uint64_t> Project::replace_insert(ChainOwner owner, std::uint64_t replaced,
                                                     std::uint64_t with) {
    // Moves one insert of the chain into the place of another, which is dropped with its lanes and
    // mappings. The chain loses one insert, and the newcomer keeps its id and its own lanes.
    if (replaced == with)
        return std::nullopt;
    const std::vector<Insert>& chain = inserts(owner);
    const Insert* a = find_insert(chain, replaced);
    const Insert* b = find_insert(chain, with);
    if (a == nullptr || b == nullptr)
        return std::nullopt;
    // A container may only take a top-level place, as in move_insert.
    if (!is_top_level(chain, replaced) && is_container(*b))
        return std::nullopt;
    // If the replaced insert is inside the newcomer, its place would leave the chain together with
    // it.
    for (const auto& branch : b->branches)
        if (find_insert(branch.inserts, replaced) != nullptr)
            return std::nullopt;
    if (*insert_level(chain, replaced) + own_depth(*b) > k_max_branch_depth)
        return std::nullopt;

    std::vector<Insert>& writable = *chain_mut(*this, owner);
    // Taken out before the exchange, so a newcomer that sits inside the replaced insert survives.
    // Its id is then also missing from the inner ids gathered below, which keeps its lanes and
    // mappings.
    Insert newcomer = *take_insert(writable, with);
    Insert* slot = find_insert_mut(writable, replaced);
    // The newcomer takes over the section of the place it fills.
    newcomer.monitor = slot->monitor;
    Insert old = std::exchange(*slot, std::move(newcomer));
    std::vector<std::uint64_t> ids{ old.id };
    const auto inner = inner_ids(old);
    ids.insert(ids.end(), inner.begin(), inner.end());
    remove_insert_targets(owner, ids);
    return with;
}

std::optional<std::size_t> Project::add_branch(ChainOwner owner, std::uint64_t insert_id) {
    const auto level = insert_level(inserts(owner), insert_id);
    // Inserts in the new branch would be one level below the host, so that level must still fit
    // the limit.
    if (!level || *level + 1 > k_max_branch_depth)
        return std::nullopt;
    Insert* host = insert_mut(owner, insert_id);
    const std::size_t index = host->branches.size();
    // Names run from A to Z by index and then start again: index 26 gives A, index 27 gives B.
    // They are labels and need not be unique.
    Branch branch{ .name = std::string(1, static_cast<char>('A' + index % 26)), .inserts = {} };
    host->branches.push_back(std::move(branch));
    return index;
}

void Project::remove_branch(ChainOwner owner, std::uint64_t insert_id, std::size_t index) {
    const Insert* host = insert(owner, insert_id);
    if (host == nullptr || index >= host->branches.size())
        return;
    auto& branches = insert_mut(owner, insert_id)->branches;
    // Moved out before the erase, so the ids inside it can still be gathered for clearing their
    // lanes and mappings.
    Branch removed = std::move(branches[index]);
    branches.erase(branches.begin() + static_cast<std::ptrdiff_t>(index));
    std::vector<std::uint64_t> ids;
    for_each_insert(removed.inserts, [&](const Insert& i) { ids.push_back(i.id); });
    remove_insert_targets(owner, ids);
}

std::optional<std::uint64_t> Project::add_parallel_chain(ChainOwner owner, std::size_t position) {
    auto id = add_insert(owner, std::string(k_parallel), {});
    if (!id)
        return std::nullopt;
    Insert* container = insert_mut(owner, *id);
    container->branches.push_back(Branch{ .name = "A", .inserts = {} });
    container->branches.push_back(Branch{ .name = "B", .inserts = {} });
    // The container was appended last, so a position within the old chain needs no shift: with
    // three normal inserts and position 1 it moves from index 3 to 1.
    return move_insert(owner, *id, position);
}

std::optional<std::uint64_t> Project::channel_strip_insert(ChainOwner owner, bool after_first) {
    // An existing one on the top level is returned where it stands, so repeated calls add no
    // second.
    for (const auto& insert : inserts(owner))
        if (insert.effect == k_channel)
            return insert.id;
    auto id = add_insert(owner, std::string(k_channel), {});
    if (!id)
        return std::nullopt;
    // The size already includes the insert just added, so 2 means there is one to stand after. In
    // an empty chain the size is 1 and the position stays 0.
    const std::size_t position = after_first && inserts(owner).size() >= 2 ? 1 : 0;
    return copy_or_move_insert(owner, *id, owner, false, position, false);
}

void Project::set_insert_param(ChainOwner owner, std::uint64_t insert_id, const std::string& name,
                               float value) {
    // Looked up read-only first, so a missing insert never makes a track writable. A name not yet
    // in the map is added.
    if (insert(owner, insert_id) == nullptr)
        return;
    insert_mut(owner, insert_id)->params[name] = value;
}

void Project::set_insert_file(ChainOwner owner, std::uint64_t insert_id, const std::string& slot,
                              std::optional<FilePath> path) {
    const Insert* found = insert(owner, insert_id);
    // Without a path the call clears the slot; if the slot holds nothing there is no change to
    // make, and no track is copied.
    if (found == nullptr || (!path && !found->files.count(slot)))
        return;
    auto& files = insert_mut(owner, insert_id)->files;
    if (path)
        files[slot] = std::move(*path);
    else
        files.erase(slot);
}

} // namespace orvella
