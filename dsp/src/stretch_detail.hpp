#pragma once
// The stretch with a look inside, for tests: which frames reset their phases.

#include <cstddef>
#include <span>
#include <vector>

namespace orvella::dsp::detail {

/** time_stretch, also listing the frames treated as transients in `resets`
    when given.  [worker] */
std::vector<float> time_stretch(std::span<const float> samples, double ratio, std::vector<std::size_t>* resets);

} // namespace orvella::dsp::detail
