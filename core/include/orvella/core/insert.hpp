#pragma once
/** Insert chains: the Insert slot, the parallel Branch inside a container
    insert, ChainOwner naming where a chain lives, and the read-only walks over
    a chain (depth-first search, flattening, id collection).

    A chain is a std::vector<Insert>; branches nest to any depth. Every walk
    visits inserts in pre-order: an insert, then the inserts of each of its
    branches in branch order, before the next insert of the chain.  [ui] */

#include "orvella/core/file_path.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvella {

struct Insert;

/** One parallel branch of a container insert. Declared before Insert, whose
    `branches` needs it complete; its own `inserts` therefore carries no
    default member initialiser (name it in designated initialisers). */
struct Branch {
    std::string name{};
    std::vector<Insert> inserts;
    float gain_db = 0.0f;
    bool mute = false;
    bool solo = false;

    friend bool operator==(const Branch& a, const Branch& b);
};

/** One slot of an effect chain. */
struct Insert {
    std::uint64_t id = 0;
    /** A built-in processor identifier, "parallel" for a container of
        branches, "channel" for the channel strip, or "format:plugin-id". */
    std::string effect{};
    bool bypass = false;
    std::map<std::string, float> params{};
    /** A plug-in's saved state, standard base64. */
    std::optional<std::string> state{};
    /** The file chosen for each file slot, by slot identifier. */
    std::map<std::string, FilePath> files{};
    /** The track feeding the sidechain input. */
    std::optional<std::uint64_t> sidechain{};
    /** Heard while playing, never exported. */
    bool monitor = false;
    float gain_db = 0.0f;
    std::vector<Branch> branches{};
    std::vector<std::string> macros{};

    friend bool operator==(const Insert&, const Insert&) = default;
};

inline bool operator==(const Branch& a, const Branch& b) {
    return a.name == b.name && a.inserts == b.inserts && a.gain_db == b.gain_db &&
           a.mute == b.mute && a.solo == b.solo;
}

/** Where an insert chain lives: a track's, the master's, or a clip's own
    (looked up on the main lanes). An argument, never stored. */
struct ChainOwner {
    enum class Kind : std::uint8_t { Track = 0, Master = 1, Clip = 2 };
    Kind kind = Kind::Master;
    std::uint64_t id = 0; ///< the track or clip id; ignored for the master

    static ChainOwner track(std::uint64_t id) { return { Kind::Track, id }; }
    static ChainOwner master() { return { Kind::Master, 0 }; }
    static ChainOwner clip(std::uint64_t id) { return { Kind::Clip, id }; }

    friend bool operator==(const ChainOwner&, const ChainOwner&) = default;
};

/** The first insert with the id in pre-order; none when the tree holds none.  [ui] */
const Insert* find_insert(const std::vector<Insert>& chain, std::uint64_t id) noexcept;
Insert* find_insert_mut(std::vector<Insert>& chain, std::uint64_t id) noexcept;

/** Every insert of the chain and of all its branches, in pre-order.  [ui] */
std::vector<const Insert*> flatten_inserts(const std::vector<Insert>& chain);
std::vector<Insert*> flatten_inserts_mut(std::vector<Insert>& chain);

/** Calls f(insert) for every insert of the chain in pre-order, without
    building a list.  [any] */
template <class Chain, class F>
void for_each_insert(Chain& chain, F&& f) {
    for (auto& insert : chain) {
        f(insert);
        for (auto& branch : insert.branches)
            for_each_insert(branch.inserts, f);
    }
}

/** The deepest nesting of parallel branches in the chain: 0 when no insert
    has branches, 1 when branches hold only plain inserts, and so on.  [any] */
std::size_t branch_depth(const std::vector<Insert>& chain) noexcept;

/** The deepest branch nesting a project may hold. A file keeps every chain
    within the nesting depth its reader accepts; this many levels fit in the
    deepest place a chain is written (a clip of a take lane), so an edit that
    would nest further is refused and a save of such a project fails.  [any] */
inline constexpr std::size_t k_max_branch_depth = 29;

/** Adds the id of every insert of the chain, branches included, to `ids`.  [ui] */
void collect_insert_ids(const std::vector<Insert>& chain, std::unordered_set<std::uint64_t>& ids);

} // namespace orvella
