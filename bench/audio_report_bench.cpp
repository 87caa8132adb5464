// The full audio report of 5 minutes of stereo at 48 kHz against libebur128
// measuring only integrated loudness, loudness range and true peak of the
// same audio. Read report / libebur128: the report also measures levels,
// stereo image, spectrum, onsets and tempo.

#include "orvella/dsp/audio_report.hpp"

#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr std::uint32_t rate = 48000;
constexpr std::size_t frames = 300 * rate;

struct Audio {
    std::vector<float> left, right, interleaved;
    Audio() : left(frames), right(frames), interleaved(2 * frames) {
        orvella::bench::Noise noise(7);
        for (std::size_t i = 0; i < frames; ++i) {
            const float n = noise.next();
            const double t = static_cast<double>(i) / rate;
            const float beat = (i % 24000) < 2400 ? 0.4f : 0.0f; // a hit every 500 ms
            left[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 220.0 * t)) + (0.05f + beat) * n;
            right[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 277.2 * t)) - (0.05f + beat) * n;
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
    }
};

const Audio& audio() {
    static const Audio a;
    return a;
}

void BM_Orvella_AudioReport(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        const auto report = orvella::dsp::analyze_audio_report(a.left, a.right, rate);
        benchmark::DoNotOptimize(report.integrated_lufs);
    }
}
BENCHMARK(BM_Orvella_AudioReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Libebur128_LoudnessRangeTruePeak(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        ebur128_state* st = ebur128_init(2, rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        for (std::size_t at = 0; at < frames; at += 4800)
            ebur128_add_frames_float(st, a.interleaved.data() + 2 * at, 4800);
        double integrated = 0.0, range = 0.0, peak_l = 0.0, peak_r = 0.0;
        ebur128_loudness_global(st, &integrated);
        ebur128_loudness_range(st, &range);
        ebur128_true_peak(st, 0, &peak_l);
        ebur128_true_peak(st, 1, &peak_r);
        benchmark::DoNotOptimize(integrated + range + peak_l + peak_r);
        ebur128_destroy(&st);
    }
}
BENCHMARK(BM_Libebur128_LoudnessRangeTruePeak)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
