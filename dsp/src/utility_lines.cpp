/*
 * Sizes both delay lines for 20 ms plus four slots: 964 at 48000 Hz, where Utility reads at most
 * 961 back.
 */
#include <orvella/dsp/utility_lines.hpp>

#include <cmath>

namespace orvella::dsp {

void UtilityLines::resize(std::uint32_t rate_hz) {
    const auto slots =
        static_cast<std::size_t>(std::floor(0.02 * static_cast<double>(rate_hz))) + 4;
    left.allocate(slots);
    right.allocate(slots);
}

} // namespace orvella::dsp
