#pragma once
// Where a render put its click or impulse: the sample of the largest
// magnitude. Test support only.

#include <cmath>
#include <cstddef>

namespace orvella::engine::testing {

/** The index of the sample of `samples` (any range of floats) whose
    magnitude is largest, the first of equals; 0 when there is none. */
template <typename Samples>
std::size_t loudest(const Samples& samples) {
    std::size_t best = 0;
    std::size_t at = 0;
    float top = -1.0f;
    for (const float v : samples) {
        if (std::fabs(v) > top) {
            top = std::fabs(v);
            best = at;
        }
        ++at;
    }
    return best;
}

} // namespace orvella::engine::testing
