// Time stretch by 1.25 of 60 s of stereo at 48 kHz, channels in turn on one
// thread, as the media loader renders a stretched clip. Peer: our resampler
// making the same length change (pitch changes with it), the cheapest way to
// reach the same length; floor: a plain copy. Read stretch / resample.
// The stretch's purity on a steady 1001.3 Hz tone (largest component beyond
// 8 Hz of it, dB re the tone) is reported as the counter spur_db.

#include "orvella/dsp/real_fft.hpp"
#include "orvella/dsp/resampler.hpp"
#include "orvella/dsp/stretch.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr std::uint32_t rate = 48000;
constexpr std::size_t frames = 60 * rate;
constexpr double ratio = 1.25;

struct Audio {
    std::vector<float> left, right;
    Audio() : left(frames), right(frames) {
        std::uint32_t state = 1;
        for (std::size_t i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            const float n = static_cast<float>((state >> 8) * (1.0 / 8388608.0) - 1.0);
            const double t = static_cast<double>(i) / rate;
            left[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220.0 * t)) + 0.05f * n;
            right[i] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 331.0 * t)) - 0.05f * n;
        }
    }
};

const Audio& audio() {
    static const Audio a;
    return a;
}

double spur_db(double stretch_ratio) {
    std::vector<float> tone(2 * rate);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5011872 * std::sin(2 * std::numbers::pi * 1001.3 * static_cast<double>(i) / rate));
    const std::vector<float> out = orvella::dsp::time_stretch(tone, stretch_ratio);
    constexpr std::size_t size = 32768;
    orvella::dsp::RealFft fft(size);
    const std::size_t start = (out.size() - size) / 2;
    auto t = fft.time();
    for (std::size_t i = 0; i < size; ++i) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / size;
        t[i] = static_cast<float>(out[start + i] * (0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) -
                                                    0.01168 * std::cos(3 * a)));
    }
    fft.forward();
    double top = 0.0, worst = 0.0;
    const double bin_hz = static_cast<double>(rate) / size;
    for (std::size_t b = 0; b < fft.bins().size(); ++b) {
        const double p = std::norm(fft.bins()[b]);
        const double f = static_cast<double>(b) * bin_hz;
        top = std::max(top, p);
        if (f >= 20.0 && f <= 20000.0 && std::abs(f - 1001.3) > 8.0)
            worst = std::max(worst, p);
    }
    return 10.0 * std::log10(std::max(worst, 1e-30) / top);
}

void BM_TimeStretch(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        auto l = orvella::dsp::time_stretch(a.left, ratio);
        auto r = orvella::dsp::time_stretch(a.right, ratio);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["spur_db_1.25"] = spur_db(1.25);
    state.counters["spur_db_0.8"] = spur_db(0.8);
}
BENCHMARK(BM_TimeStretch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResampleSameLength(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        auto l = orvella::dsp::resample_buffer(a.left, 48000, 60000);
        auto r = orvella::dsp::resample_buffer(a.right, 48000, 60000);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_ResampleSameLength)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFloor(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        std::vector<float> l(a.left), r(a.right);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
