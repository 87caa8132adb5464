// The flanger, the phaser at each stage count and the modulator in each
// mode: the cost of one second of stereo audio at 48 kHz, against a floor:
// a plain tremolo (one sine gain per frame on both channels, no smoothing,
// modes or mix). Read Phaser_TwelveStages / PlainTremolo and so on.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/flanger.hpp"
#include "orvella/dsp/modulator.hpp"
#include "orvella/dsp/phaser.hpp"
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

// Built on the first call and then kept, so the benchmarks that read it share the same samples.
// Callers only get a const reference and must copy it before changing anything.
const StereoAudio& audio() {
    static const StereoAudio a = orvella::bench::steady_mix();
    return a;
}

// Takes the processor by its base type, so each effect goes through the same loop. The caller
// prepares it and sets its parameters first.
void run(benchmark::State& state, Processor& p) {
    orvella::bench::process_on(state, audio(), p);
}

void BM_Flanger(benchmark::State& s) {
    Flanger f;
    f.prepare(rate, block);
    run(s, f);
}
void BM_Flanger_ThroughZero(benchmark::State& s) {
    Flanger f;
    f.prepare(rate, block);
    f.set_param(Flanger::through_zero, 1);
    run(s, f);
}
BENCHMARK(BM_Flanger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flanger_ThroughZero)->Unit(benchmark::kMicrosecond);

// `stages` is the index of a choice, not a count: 0 picks four stages, 1 six, 2 eight and 3
// twelve.
void run_phaser(benchmark::State& s, float stages) {
    Phaser p;
    p.prepare(rate, block);
    p.set_param(Phaser::stages, stages);
    run(s, p);
}
void BM_Phaser_FourStages(benchmark::State& s) {
    run_phaser(s, 0);
}
void BM_Phaser_SixStages(benchmark::State& s) {
    run_phaser(s, 1);
}
void BM_Phaser_EightStages(benchmark::State& s) {
    run_phaser(s, 2);
}
void BM_Phaser_TwelveStages(benchmark::State& s) {
    run_phaser(s, 3);
}
BENCHMARK(BM_Phaser_FourStages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Phaser_SixStages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Phaser_EightStages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Phaser_TwelveStages)->Unit(benchmark::kMicrosecond);

void run_modulator(benchmark::State& s, float mode) {
    Modulator m;
    m.prepare(rate, block);
    m.set_param(Modulator::mode, mode);
    // Comes after the mode is set, so the reset already sees the mode that will be timed.
    m.reset();
    run(s, m);
}
void BM_Modulator_Tremolo(benchmark::State& s) {
    run_modulator(s, 0);
}
void BM_Modulator_AutoPan(benchmark::State& s) {
    run_modulator(s, 1);
}
void BM_Modulator_Cutter(benchmark::State& s) {
    run_modulator(s, 2);
}
void BM_Modulator_Vibrato(benchmark::State& s) {
    run_modulator(s, 3);
}
void BM_Modulator_RingMod(benchmark::State& s) {
    run_modulator(s, 4);
}
BENCHMARK(BM_Modulator_Tremolo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Modulator_AutoPan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Modulator_Cutter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Modulator_Vibrato)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Modulator_RingMod)->Unit(benchmark::kMicrosecond);

void BM_PlainTremolo(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    const StereoAudio& a = audio();
    // Private copies, because the loop writes its result in place. They are not refilled between
    // passes, so the samples shrink towards zero, which is where flush-to-zero matters.
    std::vector<float> left = a.left, right = a.right;
    float phase = 0.0f;
    // Phase counts cycles, so this is a 4 Hz sine: at 48 kHz one cycle takes 12000 frames.
    const float step = 4.0f / rate;
    for (auto _ : state) {
        for (std::size_t f = 0; f < frames; ++f) {
            phase += step;
            // Wraps without an explicit branch. One subtraction is enough because the step is far
            // below 1, so phase stays in [0, 1).
            phase -= phase >= 1.0f ? 1.0f : 0.0f;
            // The gain swings between 0.4 and 1.0: phase 0.25 gives 1.0, phase 0.75 gives 0.4.
            const float g = 0.7f + 0.3f * std::sin(6.2831853f * phase);
            left[f] *= g;
            right[f] *= g;
        }
        benchmark::DoNotOptimize(left.data());
    }
    // An item is one stereo frame, so items per second divided by the sample rate tells how many
    // times faster than real time the loop runs.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_PlainTremolo)->Unit(benchmark::kMicrosecond);

} // namespace
