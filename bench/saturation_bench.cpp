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
