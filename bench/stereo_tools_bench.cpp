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
