#pragma once
// Plays a prepared processor for a few blocks of quiet noise and tells
// whether every output sample stayed finite: the verdict of every fuzz entry
// whose input reaches the sound. Any sample that is not finite is a failure.

#include "orvella/dsp/processor.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::fuzzing {

inline constexpr std::size_t k_play_block = 256;

inline bool all_finite(std::span<const float> samples) {
    for (const float x : samples)
        if (!std::isfinite(x))
            return false;
    return true;
}

inline bool plays_finite(dsp::Processor& processor, std::size_t blocks = 8) {
    std::vector<float> left(k_play_block), right(k_play_block);
    std::uint32_t state = 1;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < k_play_block; ++i) {
            state = state * 1664525u + 1013904223u;
            left[i] = static_cast<float>(static_cast<std::int32_t>(state)) * 2.3e-10f;
            right[i] = -left[i];
        }
        processor.process(left, right);
        if (!all_finite(left) || !all_finite(right))
            return false;
    }
    return true;
}

} // namespace orvella::fuzzing
