// The amp rig's pedal slots: one second of audio at 48 kHz through each of
// the 22 kinds (both passes, as the rig runs them), against a floor that only
// multiplies the mono signal by a gain; and the pedal compressor against a
// peer with the same gain law whose 10 ms peak detector searches its whole
// window on every frame. Read BM_PedalKind/6 / BM_PlainGain and
// BM_PedalCompressor / BM_WindowSearchCompressor.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/pedal.hpp"
#include "orvella/engine/realtime.hpp"

#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace orvella::dsp;

using orvella::bench::block;
using orvella::bench::frames;
using orvella::bench::rate;
using orvella::bench::StereoAudio;

const StereoAudio& audio() {
    static const StereoAudio a = orvella::bench::phrases(0.05f, 0.6f);
    return a;
}

void BM_PedalKind(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    auto pedal = std::make_unique<Pedal>();
    pedal->prepare(rate, block);
    const PedalBlockConstants constants = PedalBlockConstants::for_rate(rate);
    const PedalControls controls{ static_cast<float>(state.range(0)), 1, 6, 6, 6 };
    const StereoAudio& a = audio();
    std::vector<float> mono = a.left, left(block), right(block), second(block);
    for (auto _ : state) {
        for (std::size_t at = 0; at < frames; at += block) {
            const std::size_t n = std::min(block, frames - at);
            const auto m = std::span(mono).subspan(at, n);
            pedal->first_pass(controls, m, second, true, constants);
            std::copy(m.begin(), m.end(), left.begin());
            std::copy(m.begin(), m.end(), right.begin());
            pedal->second_pass(controls, std::span(left).first(n), std::span(right).first(n));
        }
        benchmark::DoNotOptimize(mono.data());
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_PedalKind)->DenseRange(0, 21)->Unit(benchmark::kMicrosecond);

void BM_PlainGain(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    std::vector<float> mono = audio().left;
    for (auto _ : state) {
        for (float& x : mono) {
            x *= 0.999f;
        }
        benchmark::DoNotOptimize(mono.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_PlainGain)->Unit(benchmark::kMicrosecond);

void BM_PedalCompressor(benchmark::State& state) {
    PedalCompressor c;
    c.prepare(rate, block);
    c.set_param(PedalCompressor::threshold, -24.0f);
    orvella::bench::process_fresh(state, audio(), c);
}
BENCHMARK(BM_PedalCompressor)->Unit(benchmark::kMicrosecond);

/** The same detector, knee, smoothing and gain, with the peak found by
    searching the last W frames every time. */
class WindowSearchCompressor {
public:
    void operator()(std::span<float> left, std::span<float> right) {
        const std::size_t w = history_.size();
        const float slope = 1.0f / 4.0f - 1.0f;
        for (std::size_t i = 0; i < left.size(); ++i) {
            history_[at_] = std::max(std::fabs(left[i]), std::fabs(right[i]));
            at_ = (at_ + 1) % w;
            const float peak = *std::max_element(history_.begin(), history_.end());
            const float over = 20.0f * std::log10(std::max(peak, 1e-10f)) + 24.0f;
            float target = over > 0.0f ? slope * over : 0.0f;
            if (std::fabs(over) * 2.0f <= 6.0f) {
                target = slope * (over + 3.0f) * (over + 3.0f) / 12.0f;
            }
            const float c = state_ <= target ? release_ : attack_;
            state_ = target + (state_ - target) * c;
            const float g = std::pow(10.0f, state_ / 20.0f);
            left[i] *= g;
            right[i] *= g;
        }
    }

private:
    std::vector<float> history_ = std::vector<float>(480, 0.0f);
    std::size_t at_ = 0;
    float state_ = 0.0f;
    float attack_ = std::exp(-1.0f / 480.0f);
    float release_ = std::exp(-1.0f / 5760.0f);
};

void BM_WindowSearchCompressor(benchmark::State& state) {
    WindowSearchCompressor c;
    orvella::bench::process_fresh(state, audio(), c);
}
BENCHMARK(BM_WindowSearchCompressor)->Unit(benchmark::kMicrosecond);

} // namespace
