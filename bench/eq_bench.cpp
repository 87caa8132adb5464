// The sixteen-band equalizer: the cost of one second of stereo audio at
// 48 kHz at its defaults and with eight bands in use (bells, shelves and a
// 48 dB/oct cut), against a floor: the same designed sections run as a plain
// double-precision cascade over the same audio, without smoothing, chunking,
// placement or analyzers. Read Eq_EightBands / PlainCascade_EightBands.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/eq.hpp"
#include "orvella/dsp/eq_bands.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/realtime.hpp"

#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace orvella::dsp;

using orvella::bench::block;
using orvella::bench::frames;
using orvella::bench::rate;
using orvella::bench::StereoAudio;

const StereoAudio& audio() {
    static const StereoAudio a = orvella::bench::steady_mix();
    return a;
}

/** Eight bands: a 48 dB/oct low cut, a low shelf, five bells, a high shelf. */
std::vector<float> eight_bands() {
    std::vector<float> p;
    for (const auto& spec : find_descriptor("eq")->params) {
        p.push_back(spec.default_value);
    }
    struct Band {
        float type, freq, gain, q, slope;
    };
    constexpr Band bands[] = {
        { 3, 30, 0, 0.7f, 5 },   { 1, 100, 3, 0.7f, 1 },  { 0, 250, -2, 1.5f, 1 },
        { 0, 500, 1.5f, 1, 1 },  { 0, 1000, -3, 2, 1 },   { 0, 2500, 2, 1, 1 },
        { 0, 5000, -1, 3, 1 },   { 2, 10000, 2.5f, 0.7f, 1 },
    };
    for (std::size_t i = 0; i < std::size(bands); ++i) {
        p[10 * i] = 1;
        p[10 * i + 2] = bands[i].type;
        p[10 * i + 3] = bands[i].freq;
        p[10 * i + 4] = bands[i].gain;
        p[10 * i + 5] = bands[i].q;
        p[10 * i + 6] = bands[i].slope;
    }
    return p;
}

void run_eq(benchmark::State& state, bool bands, bool display) {
    Eq eq;
    if (bands) {
        const auto p = eight_bands();
        for (std::size_t i = 0; i < p.size(); ++i) {
            eq.set_param(i, p[i]);
        }
    }
    eq.prepare(rate, block);
    eq.set_display(display);
    orvella::bench::process_on(state, audio(), eq);
}

void BM_Eq_Defaults(benchmark::State& state) {
    run_eq(state, false, true);
}
BENCHMARK(BM_Eq_Defaults)->Unit(benchmark::kMicrosecond);

void BM_Eq_EightBands(benchmark::State& state) {
    run_eq(state, true, false);
}
BENCHMARK(BM_Eq_EightBands)->Unit(benchmark::kMicrosecond);

void BM_Eq_EightBandsWithSpectra(benchmark::State& state) {
    run_eq(state, true, true);
}
BENCHMARK(BM_Eq_EightBandsWithSpectra)->Unit(benchmark::kMicrosecond);

void BM_PlainCascade_EightBands(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    const StereoAudio& a = audio();
    const auto p = eight_bands();
    std::vector<Biquad> sections;
    for (std::size_t i = 0; i < k_eq_bands; ++i) {
        if (const auto b = eq_band(p, i)) {
            const auto s = design_eq_band(*b, b->gain_db, rate);
            sections.insert(sections.end(), s.sections.begin(), s.sections.begin() + s.count);
        }
    }
    std::vector<BiquadState> left_states(sections.size()), right_states(sections.size());
    std::vector<float> left = a.left, right = a.right;
    for (auto _ : state) {
        for (std::size_t i = 0; i < frames; ++i) {
            double l = left[i], r = right[i];
            for (std::size_t s = 0; s < sections.size(); ++s) {
                l = sections[s].step(left_states[s], l);
                r = sections[s].step(right_states[s], r);
            }
            left[i] = static_cast<float>(l);
            right[i] = static_cast<float>(r);
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_PlainCascade_EightBands)->Unit(benchmark::kMicrosecond);

} // namespace
