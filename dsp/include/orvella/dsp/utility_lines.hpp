#pragma once
/** The utility's time-alignment lines: one line per channel long enough for
    its 20 ms `delay_left` and `delay_right` settings. A plain value inside
    the utility record; resize allocates, nothing else does.  [audio] */

#include <orvella/dsp/delay_line.hpp>

#include <cstdint>

namespace orvella::dsp {

struct UtilityLines {
    DelayLine left;
    DelayLine right;

    /** Zeroed lines of floor(0.02 × rate) + 4 slots, positions 0.  [worker] */
    void resize(std::uint32_t rate_hz);
};

} // namespace orvella::dsp
