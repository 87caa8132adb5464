/*
 * Sizes and silences a delay line's buffer, and blends reads at an old and a new distance while
 * the delay changes.
 */
#include <orvella/dsp/delay_line.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {

void DelayLine::allocate(std::size_t slots) {
    // At least two slots, so the upper clamp bound in `read_crossfade`, size - 1, never falls
    // below 1.
    buffer_.assign(std::max<std::size_t>(slots, 2), 0.0f);
    position_ = 0;
}

void DelayLine::clear() noexcept {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
}

float DelayLine::read_crossfade(float offset, float max_distance, float start, float target,
                                float position) const noexcept {
    const auto held = [&](float d) noexcept {
        return std::clamp(std::clamp(d, 1.0f, max_distance), 1.0f,
                          static_cast<float>(buffer_.size() - 1));
    };
    const float fresh = read(held(target + offset));
    if (position >= 1.0f) {
        return fresh;
    }
    const float old = read(held(start + offset));
    const float angle = position * (std::numbers::pi_v<float> / 2.0f);
    // Equal power: the squared gains sum to 1; at position 0.5 both are about 0.707.
    return fresh * std::sin(angle) + old * std::cos(angle);
}

} // namespace orvella::dsp
