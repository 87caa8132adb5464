#pragma once
// What the processor benchmarks share: one second of stereo test audio at
// 48 kHz and the loops that push it through in blocks, with flush-to-zero set
// as on the engine's threads.

#include "orvella/dsp/processor.hpp"
#include "orvella/engine/realtime.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace orvella::bench {

constexpr std::uint32_t rate = 48000;
constexpr std::size_t frames = rate;
constexpr std::size_t block = 512;

struct StereoAudio {
    std::vector<float> left, right;
};

/** The noise of a small linear congruential generator, in [-1, 1). */
class Noise {
public:
    explicit Noise(std::uint32_t seed = 1) : state_(seed) {}

    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>((state_ >> 8) * (1.0 / 8388608.0) - 1.0);
    }

private:
    std::uint32_t state_;
};

/** Two sines with a little noise: a steady, busy signal. */
inline StereoAudio steady_mix() {
    StereoAudio a{ std::vector<float>(frames), std::vector<float>(frames) };
    Noise noise;
    for (std::size_t i = 0; i < frames; ++i) {
        const float n = noise.next();
        a.left[i] = 0.3f * std::sin(0.057f * static_cast<float>(i)) + 0.1f * n;
        a.right[i] = 0.25f * std::sin(0.031f * static_cast<float>(i)) - 0.1f * n;
    }
    return a;
}

/** Phrases whose level swings slowly between floor and floor + swing. */
inline StereoAudio phrases(float floor, float swing) {
    StereoAudio a{ std::vector<float>(frames), std::vector<float>(frames) };
    Noise noise;
    for (std::size_t i = 0; i < frames; ++i) {
        const float n = noise.next();
        const float envelope = floor + swing * std::fabs(std::sin(0.0004f * float(i)));
        a.left[i] = envelope * (0.7f * std::sin(0.057f * float(i)) + 0.3f * n);
        a.right[i] = envelope * (0.7f * std::sin(0.031f * float(i)) - 0.3f * n);
    }
    return a;
}

/** One block through a processor, or through any callable taking two spans. */
template <typename Step>
void step_block(Step& step, std::span<float> left, std::span<float> right) {
    if constexpr (std::is_base_of_v<dsp::Processor, std::remove_cvref_t<Step>>) {
        step.process(left, right);
    } else {
        step(left, right);
    }
}

/** Feeds the audio through `step` block by block, the output of one pass
 *  becoming the input of the next, as a long run through an effect. */
template <typename Step>
void process_on(benchmark::State& state, const StereoAudio& a, Step&& step) {
    const engine::DenormalGuard denormals;
    std::vector<float> left = a.left, right = a.right;
    for (auto _ : state) {
        for (std::size_t at = 0; at < frames; at += block) {
            const std::size_t n = std::min(block, frames - at);
            step_block(step, std::span(left).subspan(at, n), std::span(right).subspan(at, n));
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}

/** Feeds the same audio through `step` block by block on every pass. */
template <typename Step>
void process_fresh(benchmark::State& state, const StereoAudio& a, Step&& step) {
    const engine::DenormalGuard denormals;
    std::vector<float> left(frames), right(frames);
    for (auto _ : state) {
        std::copy(a.left.begin(), a.left.end(), left.begin());
        std::copy(a.right.begin(), a.right.end(), right.begin());
        for (std::size_t at = 0; at < frames; at += block) {
            const std::size_t n = std::min(block, frames - at);
            step_block(step, std::span(left).subspan(at, n), std::span(right).subspan(at, n));
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}

} // namespace orvella::bench
