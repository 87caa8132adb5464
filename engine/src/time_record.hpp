#pragma once
/** Building the `TimeRecord` of a chunk from the tempo map.  [audio] */

#include "orvella/engine/node.hpp"
#include "orvella/engine/tempo.hpp"

#include <cstdint>

namespace orvella::engine {

/** The transport and musical time of a chunk starting at `position`. During
    a count-in the beat runs from the count-in frames already played, at the
    tempo and metre in force at the start position, from beat 1. No
    allocation.  [audio] */
TimeRecord build_time_record(const TempoMap& map, std::uint64_t position, bool playing,
                             bool count_in, std::uint64_t count_in_elapsed,
                             std::uint32_t sample_rate) noexcept;

} // namespace orvella::engine
