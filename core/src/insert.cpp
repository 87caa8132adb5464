/*
 * Looks up, flattens and measures chains of inserts that nest, since an insert's branches each
 * hold a chain of their own. The pointers handed out refer to the caller's own vectors, so adding
 * to or removing from a chain can leave them dangling.
 */
#include "orvella/core/insert.hpp"

#include <algorithm>

namespace orvella {

// Depth first: an insert comes before its branches, and those before its next neighbour, so the
// first match in that order wins.
const Insert* find_insert(const std::vector<Insert>& chain, std::uint64_t id) noexcept {
    for (const auto& insert : chain) {
        if (insert.id == id)
            return &insert;
        for (const auto& branch : insert.branches)
            if (const Insert* found = find_insert(branch.inserts, id))
                return found;
    }
    return nullptr;
}

Insert* find_insert_mut(std::vector<Insert>& chain, std::uint64_t id) noexcept {
    return const_cast<Insert*>(find_insert(chain, id));
}

std::vector<const Insert*> flatten_inserts(const std::vector<Insert>& chain) {
    std::vector<const Insert*> out;
    for_each_insert(chain, [&](const Insert& insert) { out.push_back(&insert); });
    return out;
}

std::vector<Insert*> flatten_inserts_mut(std::vector<Insert>& chain) {
    std::vector<Insert*> out;
    for_each_insert(chain, [&](Insert& insert) { out.push_back(&insert); });
    return out;
}

// Counts levels of branches: 0 without any, 1 for a branch whose chain is empty.
std::size_t branch_depth(const std::vector<Insert>& chain) noexcept {
    std::size_t deepest = 0;
    for (const auto& insert : chain)
        for (const auto& branch : insert.branches)
            deepest = std::max(deepest, 1 + branch_depth(branch.inserts));
    return deepest;
}

void collect_insert_ids(const std::vector<Insert>& chain, std::unordered_set<std::uint64_t>& ids) {
    for_each_insert(chain, [&](const Insert& insert) { ids.insert(insert.id); });
}

} // namespace orvella
