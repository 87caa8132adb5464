// The track analysis of the automatic preparation on 4 minutes of stereo at
// 48 kHz against the audio report alone on the same audio, which is its first
// step. Read analysis / report: the goal is at most 2.5 (the extra filter
// passes, level lists, excerpt and pitch frames).

#include "orvella/dsp/audio_report.hpp"
#include "orvella/dsp/prepare_analysis.hpp"

#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr std::uint32_t rate = 48000;
constexpr std::size_t frames = 240 * rate;

struct Audio {
    std::vector<float> left, right;
    Audio() : left(frames), right(frames) {
        orvella::bench::Noise noise(7);
        for (std::size_t i = 0; i < frames; ++i) {
            const float n = noise.next();
            const double t = static_cast<double>(i) / rate;
            const float beat = (i % 24000) < 2400 ? 0.4f : 0.0f; // a hit every 500 ms
            // A pitched line with harmonics, so that every pitch frame is searched.
            const double tone = 0.2 * std::sin(2 * std::numbers::pi * 220.0 * t) +
                                0.1 * std::sin(2 * std::numbers::pi * 440.0 * t);
            left[i] = static_cast<float>(tone) + (0.05f + beat) * n;
            right[i] = static_cast<float>(tone) - (0.05f + beat) * n;
        }
    }
};

const Audio& audio() {
    static const Audio a;
    return a;
}

void BM_Orvella_PreparationAnalysis(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        const auto analysis = orvella::dsp::analyze_for_preparation(a.left, a.right, rate);
        benchmark::DoNotOptimize(analysis.peak_db);
    }
}
BENCHMARK(BM_Orvella_PreparationAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_AudioReportAlone(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        const auto report = orvella::dsp::analyze_audio_report(a.left, a.right, rate);
        benchmark::DoNotOptimize(report.integrated_lufs);
    }
}
BENCHMARK(BM_Peer_AudioReportAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
