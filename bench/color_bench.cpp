// The console colour (each model, channel and bus variant, noise on) and the
// tube program equalizer, each over one second of stereo at 48 kHz, against
// peers in the same run: a plain copy of the audio (the memory floor) and
// the sixteen-band equalizer at its defaults. Read Console_* / Eq and
// VintageEq / Eq. Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/console_color.hpp"
#include "orvella/dsp/eq.hpp"
#include "orvella/dsp/vintage_eq.hpp"
#include "orvella/engine/realtime.hpp"

#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace orvella::dsp;

using orvella::bench::block;
using orvella::bench::frames;
using orvella::bench::rate;
using orvella::bench::StereoAudio;

const StereoAudio& audio() {
    static const StereoAudio a = orvella::bench::phrases(0.05f, 0.45f);
    return a;
}

template <typename Step> void run(benchmark::State& state, Step&& step) {
    orvella::bench::process_fresh(state, audio(), step);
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
