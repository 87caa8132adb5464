#pragma once
// Deterministic test signals shared by the analysis tests.

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <numbers>
#include <span>
#include <vector>

namespace orvella::dsp::test_signals {

/** amplitude * sin(2 pi f n / rate + phase) for n = 0..frames-1, computed in double. */
inline std::vector<float> sine(double hz, double rate, std::size_t frames, double amplitude = 1.0,
                               double phase = 0.0) {
    std::vector<float> out(frames);
    for (std::size_t n = 0; n < frames; ++n)
        out[n] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate + phase));
    return out;
}

/** Uniform white noise in [-amplitude, amplitude] from a fixed LCG, the same on every platform. */
inline std::vector<float> noise(std::size_t frames, double amplitude, std::uint32_t seed) {
    std::vector<float> out(frames);
    std::uint32_t state = seed;
    for (auto& x : out) {
        state = state * 1664525u + 1013904223u;
        x = static_cast<float>(amplitude * ((state >> 8) * (1.0 / 8388608.0) - 1.0));
    }
    return out;
}

/** Frequency of MIDI note n (69 = A4 = 440 Hz). */
inline double note_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

/** Two channels of audio. */
struct Stereo {
    std::vector<float> left, right;
};

/** `s` through the processor in blocks of at most `block` frames. */
template <typename P> Stereo run(P& p, Stereo s, std::size_t block = 256) {
    for (std::size_t at = 0; at < s.left.size(); at += block) {
        const std::size_t n = std::min(block, s.left.size() - at);
        p.process(std::span<float>(s.left).subspan(at, n), std::span<float>(s.right).subspan(at, n));
    }
    return s;
}

} // namespace orvella::dsp::test_signals
