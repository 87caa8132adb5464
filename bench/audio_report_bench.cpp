// The full audio report of 5 minutes of stereo at 48 kHz against the textbook
// meter the loudness tests measure against (dsp/tests/support/), measuring
// only integrated loudness, loudness range and true peak of the same audio. Read report / textbook: the report
// also measures levels, stereo image, spectrum, onsets and tempo.

#include "orvella/dsp/audio_report.hpp"

#include "stereo_fixture.hpp"
#include "support/textbook_loudness.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr std::uint32_t rate = 48000;
constexpr std::size_t frames = 300 * rate;

struct Audio {
    std::vector<float> left, right;
    Audio() : left(frames), right(frames) {
        orvella::bench::Noise noise(7);
        for (std::size_t i = 0; i < frames; ++i) {
            const float n = noise.next();
            const double t = static_cast<double>(i) / rate;
            const float beat = (i % 24000) < 2400 ? 0.4f : 0.0f; // a hit every 500 ms
            left[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 220.0 * t)) + (0.05f + beat) * n;
            right[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 277.2 * t)) - (0.05f + beat) * n;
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

void BM_Textbook_LoudnessRangeTruePeak(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        orvella::dsp::test_signals::BasicTextbookMeter<float> m(rate);
        for (std::size_t at = 0; at < frames; at += 4800)
            m.add(a.left.data() + at, a.right.data() + at, 4800);
        benchmark::DoNotOptimize(m.integrated() + m.range() + m.true_peak_db());
    }
}
BENCHMARK(BM_Textbook_LoudnessRangeTruePeak)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
