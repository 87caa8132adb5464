// The multiband compressor (2, 3 and 4 bands), the de-esser and the
// transient shaper, each over one second of stereo at 48 kHz at its
// defaults, against peers in the same run: a plain copy of the audio (the
// memory floor) and the single-band compressor at its Clean defaults, one
// band of dynamics without a crossover. Read MbComp_3Bands / Compressor_Clean.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/compressor.hpp"
#include "orvella/dsp/deesser.hpp"
#include "orvella/dsp/mb_comp.hpp"
#include "orvella/dsp/transient.hpp"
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

// Phrases that rise above and fall below the default thresholds.
const StereoAudio& audio() {
    static const StereoAudio a = orvella::bench::phrases(0.05f, 0.45f);
    return a;
}

template <typename Step> void run(benchmark::State& state, Step&& step) {
    orvella::bench::process_fresh(state, audio(), step);
}

void run_processor(benchmark::State& state, Processor& p) {
    p.prepare(rate, block);
    run(state, [&](std::span<float> l, std::span<float> r) { p.process(l, r); });
}

void BM_PlainCopy(benchmark::State& state) {
    run(state, [](std::span<float> l, std::span<float> r) {
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    });
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

void BM_Compressor_Clean(benchmark::State& state) {
    Compressor c;
    run_processor(state, c);
}
BENCHMARK(BM_Compressor_Clean)->Unit(benchmark::kMicrosecond);

void BM_MbComp(benchmark::State& state) {
    MbComp m;
    m.set_param(0, static_cast<float>(state.range(0) - 2)); // "count": bands - 2
    run_processor(state, m);
}
BENCHMARK(BM_MbComp)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_Deesser(benchmark::State& state) {
    Deesser d;
    run_processor(state, d);
}
BENCHMARK(BM_Deesser)->Unit(benchmark::kMicrosecond);

void BM_Transient(benchmark::State& state) {
    Transient t;
    run_processor(state, t);
}
BENCHMARK(BM_Transient)->Unit(benchmark::kMicrosecond);

} // namespace
