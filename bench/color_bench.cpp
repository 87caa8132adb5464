// The console colour (each model, channel and bus variant, noise on) and the
// tube program equalizer, each over one second of stereo at 48 kHz, against
// peers in the same run: a plain copy of the audio (the memory floor) and
// the sixteen-band equalizer at its defaults. Read Console_* / Eq and
// VintageEq / Eq. Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/console_color.hpp"
#include "orvella/dsp/eq.hpp"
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

void BM_Eq(benchmark::State& state) {
    Eq eq;
    eq.prepare(rate, block);
    run(state, [&](std::span<float> l, std::span<float> r) { eq.process(l, r); });
}
BENCHMARK(BM_Eq)->Unit(benchmark::kMicrosecond);

/** Arguments: model 1..4, bus 0/1. */
void BM_Console(benchmark::State& state) {
    ConsoleColor colour(rate);
    colour.configure(static_cast<std::uint64_t>(state.range(0)), state.range(1) != 0, true, 1234,
                     50.0f);
    run(state, [&](std::span<float> l, std::span<float> r) { colour.process(l, r); });
}
BENCHMARK(BM_Console)
    ->ArgsProduct({ { 1, 2, 3, 4 }, { 0, 1 } })
    ->ArgNames({ "model", "bus" })
    ->Unit(benchmark::kMicrosecond);

void BM_VintageEq(benchmark::State& state) {
    VintageEq eq;
    eq.prepare(rate, block);
    run(state, [&](std::span<float> l, std::span<float> r) { eq.process(l, r); });
}
BENCHMARK(BM_VintageEq)->Unit(benchmark::kMicrosecond);

} // namespace
