/*
 * Fades between processed and dry stereo audio over 10 ms when a bypass is switched. decide must
 * see the input before it is processed in place, and crossfade then blends the result with that
 * saved copy; a mix of 1 is fully processed.
 */
#include "orvella/engine/nodes/bypass.hpp"

#include <algorithm>
#include <cstring>

namespace orvella::engine {

void Bypass::prepare(std::uint32_t sample_rate, std::size_t max_frames) {
    step = 1.0f / std::max(static_cast<float>(sample_rate) * 0.01f, 1.0f);
    dry_left.assign(max_frames, 0.0f);
    dry_right.assign(max_frames, 0.0f);
}

void Bypass::decide(bool bypassed, const float* left, const float* right, std::size_t n) noexcept {
    const float target = bypassed ? 0.0f : 1.0f;
    if (mix == target) {
        pending = false;
        return;
    }
    // A block longer than prepared cannot be saved, so the switch is immediate.
    pending = n <= dry_left.size();
    if (pending) {
        std::memcpy(dry_left.data(), left, n * sizeof(float));
        std::memcpy(dry_right.data(), right, n * sizeof(float));
    } else {
        mix = target;
    }
}

void Bypass::crossfade(bool bypassed, float* left, float* right, std::size_t n) noexcept {
    if (!pending)
        return;
    pending = false;
    const float d = bypassed ? -step : step;
    const std::size_t m = std::min(n, dry_left.size());
    float* channels[2] = { left, right };
    const float* dry[2] = { dry_left.data(), dry_right.data() };
    for (int c = 0; c < 2; ++c) {
        // Both channels restart from the same mix, which advances once below: at 48000 Hz, 120
        // frames move it by 0.25.
        float t = mix;
        for (std::size_t i = 0; i < m; ++i) {
            t = std::clamp(t + d, 0.0f, 1.0f);
            channels[c][i] = dry[c][i] + (channels[c][i] - dry[c][i]) * t;
        }
    }
    mix = std::clamp(mix + d * static_cast<float>(n), 0.0f, 1.0f);
}

} // namespace orvella::engine
