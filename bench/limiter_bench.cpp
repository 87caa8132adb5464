// The limiter (sample peak and true peak) and the maximizer, each over one
// second of stereo at 48 kHz at its defaults, against peers in the same run:
// a plain copy of the audio (the memory floor) and a textbook true-peak
// look-ahead limiter that rescans its window for the minimum and re-sums the
// minima every sample (same 2 ms look-ahead, same detector, one follower,
// the same input and output loudness meters).
// Read Limiter_TruePeak / TextbookTruePeakLimiter.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/limiter.hpp"
#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/dsp/maximizer.hpp"
#include "orvella/dsp/true_peak.hpp"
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

// Music-like level changes that cross the ceiling now and then.
const StereoAudio& audio() {
    static const StereoAudio a = orvella::bench::phrases(0.3f, 0.9f);
    return a;
}

template <typename Step> void run(benchmark::State& state, Step&& step) {
    orvella::bench::process_fresh(state, audio(), step);
}

void run_processor(benchmark::State& state, Processor& p) {
    run(state, [&](std::span<float> l, std::span<float> r) { p.process(l, r); });
}

/** The plain look-ahead limiter of the textbooks: O(window) per sample. */
class TextbookTruePeakLimiter {
public:
    explicit TextbookTruePeakLimiter(std::size_t window)
        : targets_(window, 1.0f), minima_(window, 1.0f), line_l_(window + 5, 0.0f),
          line_r_(window + 5, 0.0f) {}

    void process(std::span<float> left, std::span<float> right) {
        const float ceiling = std::pow(10.0f, -0.3f / 20.0f);
        const float release = std::exp(-1.0f / (60.0f * 0.001f * float(rate)));
        const std::size_t e = targets_.size();
        for (std::size_t i = 0; i < left.size(); ++i) {
            input_meter_.push(left[i], right[i]);
            const StereoPeak p = detector_.push(left[i], right[i]);
            const float peak = std::max(p.left, p.right);
            targets_[pos_] = peak > ceiling ? ceiling / peak : 1.0f;
            minima_[pos_] = *std::min_element(targets_.begin(), targets_.end());
            float sum = 0.0f;
            for (float m : minima_) {
                sum += m;
            }
            const float mean = sum / float(e);
            follower_ = mean < follower_ ? mean : mean + (follower_ - mean) * release;
            const float dl = line_l_[line_pos_];
            const float dr = line_r_[line_pos_];
            line_l_[line_pos_] = left[i];
            line_r_[line_pos_] = right[i];
            line_pos_ = (line_pos_ + 1) % line_l_.size();
            left[i] = std::clamp(dl * follower_, -ceiling, ceiling);
            right[i] = std::clamp(dr * follower_, -ceiling, ceiling);
            output_meter_.push(left[i], right[i]);
            pos_ = (pos_ + 1) % e;
        }
    }

private:
    TruePeak detector_;
    LoudnessMeter input_meter_{ rate };
    LoudnessMeter output_meter_{ rate };
    std::vector<float> targets_, minima_, line_l_, line_r_;
    std::size_t pos_ = 0, line_pos_ = 0;
    float follower_ = 1.0f;
};

void BM_PlainCopy(benchmark::State& state) {
    run(state, [](std::span<float> l, std::span<float> r) {
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    });
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

void BM_Limiter_SamplePeak(benchmark::State& state) {
    Limiter l;
    l.prepare(rate, block);
    run_processor(state, l);
}
BENCHMARK(BM_Limiter_SamplePeak)->Unit(benchmark::kMicrosecond);

void BM_Limiter_TruePeak(benchmark::State& state) {
    Limiter l;
    l.set_param(6, 1.0f);
    l.prepare(rate, block);
    run_processor(state, l);
}
BENCHMARK(BM_Limiter_TruePeak)->Unit(benchmark::kMicrosecond);

void BM_TextbookTruePeakLimiter(benchmark::State& state) {
    TextbookTruePeakLimiter t(96);
    run(state, [&](std::span<float> l, std::span<float> r) { t.process(l, r); });
}
BENCHMARK(BM_TextbookTruePeakLimiter)->Unit(benchmark::kMicrosecond);

void BM_Maximizer(benchmark::State& state) {
    Maximizer m;
    m.prepare(rate, block);
    run_processor(state, m);
}
BENCHMARK(BM_Maximizer)->Unit(benchmark::kMicrosecond);

} // namespace
