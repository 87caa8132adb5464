#pragma once
// A half-open range of sample indices, exchanged by the onset, silence and
// retouch code.

#include <cstdint>

namespace orvella::dsp {

/** The samples [start, end). */
struct SampleRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const SampleRange&, const SampleRange&) = default;
};

} // namespace orvella::dsp
