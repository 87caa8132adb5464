#pragma once
// What the preparation operations share: the channel strip, the level ride
// and the space-bus tags.

#include "orvella/core/track.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::preparation {

/** The strip modules in the order they are listed. */
inline constexpr std::array<std::string_view, 4> k_modules{ "filters", "gate", "eq", "comp" };

inline constexpr std::array<std::string_view, 4> k_space_tags{ "space", "space_room", "space_plate",
                                                              "space_echo" };

/** The first top-level insert that is the channel strip. */
inline const Insert* channel_strip(const std::vector<Insert>& chain) {
    for (const Insert& insert : chain)
        if (insert.effect == "channel")
            return &insert;
    return nullptr;
}

/** The lane of the level ride: the strip's output. */
inline AutomationTarget ride_target(std::uint64_t strip_id) {
    return AutomationTarget::param_of(strip_id, "output");
}

inline bool contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

inline bool is_space_bus(const Track& t) {
    return t.kind == TrackKind::Bus && t.prepared &&
           std::find(k_space_tags.begin(), k_space_tags.end(), t.prepared->instrument) !=
               k_space_tags.end();
}

} // namespace orvella::preparation
