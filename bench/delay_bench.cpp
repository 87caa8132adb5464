// The delay in each model and the chorus with each voice count: the cost of
// one second of stereo audio at 48 kHz, against a floor: a plain stereo
// echo with a whole-sample tap and feedback, no filters, crossfades,
// modulation or analyzer. Read Delay_Tape / PlainEcho and
// Chorus_Ensemble / PlainEcho. Flush-to-zero is set as on the engine's
// threads.

#include "orvella/dsp/chorus.hpp"
#include "orvella/dsp/delay.hpp"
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

void run(benchmark::State& state, Processor& p) {
    orvella::bench::process_on(state, audio(), p);
}

void run_delay(benchmark::State& state, float model) {
    Delay d;
    d.prepare(rate, block);
    d.set_param(Delay::model, model);
    d.set_display(false);
    run(state, d);
}

void run_chorus(benchmark::State& state, float voices) {
    Chorus c;
    c.prepare(rate, block);
    c.set_param(Chorus::voices, voices);
    c.set_param(Chorus::feedback, 30);
    run(state, c);
}

void BM_Delay_Digital(benchmark::State& s) {
    run_delay(s, 0);
}
void BM_Delay_Tape(benchmark::State& s) {
    run_delay(s, 1);
}
void BM_Delay_Analog(benchmark::State& s) {
    run_delay(s, 2);
}
void BM_Chorus_OneVoice(benchmark::State& s) {
    run_chorus(s, 0);
}
void BM_Chorus_TwoVoices(benchmark::State& s) {
    run_chorus(s, 1);
}
void BM_Chorus_Ensemble(benchmark::State& s) {
    run_chorus(s, 2);
}
BENCHMARK(BM_Delay_Digital)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delay_Tape)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delay_Analog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chorus_OneVoice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chorus_TwoVoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chorus_Ensemble)->Unit(benchmark::kMicrosecond);

void BM_PlainEcho(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    const std::size_t length = 18000;
    std::vector<float> line_left(length), line_right(length);
    std::size_t pos = 0;
    const StereoAudio& a = audio();
    std::vector<float> left = a.left, right = a.right;
    for (auto _ : state) {
        for (std::size_t f = 0; f < frames; ++f) {
            const float el = line_left[pos];
            const float er = line_right[pos];
            line_left[pos] = left[f] + 0.35f * el;
            line_right[pos] = right[f] + 0.35f * er;
            pos = pos + 1 == length ? 0 : pos + 1;
            left[f] = left[f] * 0.7f + el * 0.3f;
            right[f] = right[f] * 0.7f + er * 0.3f;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_PlainEcho)->Unit(benchmark::kMicrosecond);

} // namespace
