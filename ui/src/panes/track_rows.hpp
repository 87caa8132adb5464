#pragma once
/** The ids of the tracks the track list shows, for the actions that move the
    selection to the previous or the next visible track.  [any] */

#include "orvella/core/project.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The ids of the tracks at the rows' indexes ((index, depth) pairs in
    display order), in the same order; an index past the track list is
    skipped.  [any] */
std::vector<std::uint64_t> track_ids_at(const Project& project,
                                        const std::vector<std::pair<std::uint64_t, std::uint64_t>>& rows);

} // namespace orvella::ui
