// The drive (each mode at its defaults) and the tape machine (wow 50 %,
// hiss 20 %), each over one second of stereo at 48 kHz, against peers in the
// same run: a plain copy of the audio (the memory floor) and the tube
// program equalizer, another saturation at four times the rate through the
// same oversampling filters. Read Drive / VintageEq and Tape / VintageEq.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/drive.hpp"
#include "orvella/dsp/tape.hpp"
#include "orvella/dsp/vintage_eq.hpp"
#include "orvella/engine/realtime.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace orvella::dsp;

constexpr std::uint32_t rate = 48000;
constexpr std::size_t frames = rate;
constexpr std::size_t block = 512;

struct Audio {
    std::vector<float> left, right;
    Audio() : left(frames), right(frames) {
        std::uint32_t state = 1;
        for (std::size_t i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            const float n = static_cast<float>((state >> 8) * (1.0 / 8388608.0) - 1.0);
            const float envelope = 0.05f + 0.45f * std::fabs(std::sin(0.0004f * float(i)));
            left[i] = envelope * (0.7f * std::sin(0.057f * float(i)) + 0.3f * n);
            right[i] = envelope * (0.7f * std::sin(0.031f * float(i)) - 0.3f * n);
        }
    }
};

const Audio& audio() {
    static const Audio a;
    return a;
}

template <typename Step>
void run(benchmark::State& state, Step&& step) {
    const orvella::engine::DenormalGuard denormals;
    const Audio& a = audio();
    std::vector<float> left(frames), right(frames);
    for (auto _ : state) {
        std::copy(a.left.begin(), a.left.end(), left.begin());
        std::copy(a.right.begin(), a.right.end(), right.begin());
        for (std::size_t at = 0; at < frames; at += block) {
            const std::size_t n = std::min(block, frames - at);
            step(std::span(left).subspan(at, n), std::span(right).subspan(at, n));
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}

void BM_PlainCopy(benchmark::State& state) {
    run(state, [](std::span<float> l, std::span<float> r) {
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    });
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

void BM_VintageEq(benchmark::State& state) {
    VintageEq eq;
    eq.prepare(rate, block);
    run(state, [&](std::span<float> l, std::span<float> r) { eq.process(l, r); });
}
BENCHMARK(BM_VintageEq)->Unit(benchmark::kMicrosecond);

void BM_Drive(benchmark::State& state) {
    Drive drive;
    drive.set_param(0, static_cast<float>(state.range(0))); // mode
    drive.set_display(false);
    drive.prepare(rate, block);
    run(state, [&](std::span<float> l, std::span<float> r) { drive.process(l, r); });
}
BENCHMARK(BM_Drive)->DenseRange(0, 6)->ArgName("mode")->Unit(benchmark::kMicrosecond);

void BM_Tape(benchmark::State& state) {
    Tape tape;
    tape.set_param(3, 50.0f); // wow
    tape.set_param(4, 20.0f); // hiss
    tape.prepare(rate, block);
    run(state, [&](std::span<float> l, std::span<float> r) { tape.process(l, r); });
}
BENCHMARK(BM_Tape)->Unit(benchmark::kMicrosecond);

} // namespace
