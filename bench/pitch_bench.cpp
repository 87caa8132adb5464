// The pitch shifter (defaults: one voice an octave up; and both voices at
// +12 and -12) and the doubler (two and four voices), each over one second
// of stereo at 48 kHz, against peers in the same run: a plain copy of the
// audio (the memory floor) and a textbook two-tap shifter per channel (taps
// sliding through a delay line, linear interpolation, triangular
// cross-fade, no correlation search). Read Pitch_Defaults / TextbookShifter.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/doubler.hpp"
#include "orvella/dsp/pitch_shifter.hpp"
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

/** A voice-like tone with a slow vibrato and a little breath. */
StereoAudio voice() {
    StereoAudio a{ std::vector<float>(frames), std::vector<float>(frames) };
    for (std::size_t i = 0; i < frames; ++i) {
        const float phase = 0.0345f * float(i) + 0.8f * std::sin(0.0008f * float(i));
        a.left[i] = 0.4f * std::sin(phase) + 0.1f * std::sin(3.0f * phase);
        a.right[i] = 0.4f * std::sin(phase + 0.2f) + 0.1f * std::sin(3.0f * phase);
    }
    return a;
}

const StereoAudio& audio() {
    static const StereoAudio a = voice();
    return a;
}

template <typename Step> void run(benchmark::State& state, Step&& step) {
    orvella::bench::process_fresh(state, audio(), step);
}

void run_processor(benchmark::State& state, Processor& p) {
    p.prepare(rate, block);
    run(state, [&](std::span<float> l, std::span<float> r) { p.process(l, r); });
}

/** The textbook shifter: two taps half a window apart, fading in triangles. */
class TextbookShifter {
public:
    explicit TextbookShifter(float ratio) : ratio_(ratio), line_(4096, 0.0f) {}

    float step(float x) {
        line_[write_] = x;
        write_ = (write_ + 1) % line_.size();
        phase_ += (1.0f - ratio_) / window_;
        phase_ -= std::floor(phase_);
        float out = 0.0f;
        for (float p : { phase_, phase_ + 0.5f - std::floor(phase_ + 0.5f) }) {
            const float delay = 4.0f + p * window_;
            const auto i = static_cast<std::size_t>(delay);
            const float t = delay - float(i);
            const std::size_t n = line_.size();
            const float a = line_[(write_ + n - 1 - i) % n];
            const float b = line_[(write_ + n - 2 - i) % n];
            out += (1.0f - std::fabs(2.0f * p - 1.0f)) * (a + (b - a) * t);
        }
        return out;
    }

private:
    float ratio_;
    float window_ = 1920.0f;
    float phase_ = 0.0f;
    std::vector<float> line_;
    std::size_t write_ = 0;
};

void BM_PlainCopy(benchmark::State& state) {
    run(state, [](std::span<float> l, std::span<float> r) {
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    });
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

void BM_TextbookShifter(benchmark::State& state) {
    TextbookShifter left(2.0f), right(2.0f);
    run(state, [&](std::span<float> l, std::span<float> r) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] = left.step(l[i]);
            r[i] = right.step(r[i]);
        }
    });
}
BENCHMARK(BM_TextbookShifter)->Unit(benchmark::kMicrosecond);

void BM_Pitch_Defaults(benchmark::State& state) {
    PitchShifter p;
    run_processor(state, p);
}
BENCHMARK(BM_Pitch_Defaults)->Unit(benchmark::kMicrosecond);

void BM_Pitch_BothVoicesOctaves(benchmark::State& state) {
    PitchShifter p;
    p.set_param(0, 12.0f);  // a_semis
    p.set_param(4, -12.0f); // b_semis
    p.set_param(6, 100.0f); // b_level
    run_processor(state, p);
}
BENCHMARK(BM_Pitch_BothVoicesOctaves)->Unit(benchmark::kMicrosecond);

void BM_Doubler(benchmark::State& state) {
    Doubler d;
    d.set_param(0, state.range(0) == 4 ? 1.0f : 0.0f); // "voices"
    run_processor(state, d);
}
BENCHMARK(BM_Doubler)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
