// The stereo imager, the utility and the filter, each over one second of
// stereo at 48 kHz at its defaults, against peers in the same run: a plain
// copy of the audio (the memory floor) and the multiband compressor at two
// bands, a crossover plus dynamics. Read Imager / MbComp_2Bands and
// Filter / MbComp_2Bands; Utility at defaults runs no stage and should sit
// near the floor. Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/filter.hpp"
#include "orvella/dsp/imager.hpp"
#include "orvella/dsp/mb_comp.hpp"
#include "orvella/dsp/utility.hpp"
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

void BM_MbComp_2Bands(benchmark::State& state) {
    MbComp m;
    m.set_param(0, 0.0f); // "count": two bands
    run_processor(state, m);
}
BENCHMARK(BM_MbComp_2Bands)->Unit(benchmark::kMicrosecond);

void BM_Imager(benchmark::State& state) {
    Imager im;
    run_processor(state, im);
}
BENCHMARK(BM_Imager)->Unit(benchmark::kMicrosecond);

void BM_Utility(benchmark::State& state) {
    Utility u;
    run_processor(state, u);
}
BENCHMARK(BM_Utility)->Unit(benchmark::kMicrosecond);

void BM_Filter(benchmark::State& state) {
    Filter f;
    run_processor(state, f);
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMicrosecond);

} // namespace
