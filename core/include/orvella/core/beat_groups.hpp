#pragma once
/** Beat groupings of odd meters ("3+2+2"): which beats of a bar begin a
    group, for the metronome's accents.  [any] */

#include <cstdint>
#include <string_view>

namespace orvella {

/** The mask of the beats that begin a group (bit 0 the first beat); 0 when
    the text is not a grouping of exactly `numerator` beats: an empty part,
    a part that is not a positive decimal number fitting 32 bits, or a group
    starting past beat 31. White space around each part is ignored.  [any] */
std::uint32_t parse_beat_groups(std::string_view text, std::uint32_t numerator) noexcept;

} // namespace orvella
