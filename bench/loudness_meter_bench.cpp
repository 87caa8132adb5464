// The loudness meter with true peak, against libebur128 (integrated,
// short-term, momentary and true peak) on the same 60 s of stereo audio, and
// against a plain pass over the samples as the floor. Read ours / libebur128.

#include "orvella/dsp/loudness_meter.hpp"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t rate = 48000;
constexpr std::size_t frames = 60 * rate;
constexpr std::size_t block = 512;

struct Audio {
    std::vector<float> left, right, interleaved;
    Audio() : left(frames), right(frames), interleaved(2 * frames) {
        std::uint32_t state = 1;
        for (std::size_t i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            const float n = static_cast<float>((state >> 8) * (1.0 / 8388608.0) - 1.0);
            left[i] = 0.3f * std::sin(0.057f * static_cast<float>(i % 10000)) + 0.1f * n;
            right[i] = 0.25f * std::sin(0.031f * static_cast<float>(i % 12000)) - 0.1f * n;
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
    }
};

const Audio& audio() {
    static const Audio a;
    return a;
}

void BM_Orvella_LoudnessMeter(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        orvella::dsp::LoudnessMeter m(rate);
        for (std::size_t at = 0; at < frames; at += block)
            m.push_block(std::span(a.left).subspan(at, block),
                         std::span(a.right).subspan(at, block));
        benchmark::DoNotOptimize(m.integrated());
        benchmark::DoNotOptimize(m.true_peak_db());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_Orvella_LoudnessMeter)->Unit(benchmark::kMillisecond);

void BM_Libebur128(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        ebur128_state* st = ebur128_init(
            2, rate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_M | EBUR128_MODE_TRUE_PEAK);
        for (std::size_t at = 0; at < frames; at += block)
            ebur128_add_frames_float(st, a.interleaved.data() + 2 * at, block);
        double lufs = 0, peak = 0;
        ebur128_loudness_global(st, &lufs);
        ebur128_true_peak(st, 0, &peak);
        benchmark::DoNotOptimize(lufs);
        benchmark::DoNotOptimize(peak);
        ebur128_destroy(&st);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_Libebur128)->Unit(benchmark::kMillisecond);

// The floor: one pass over both channels that reads every sample.
void BM_Floor_PeakScan(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        float peak = 0;
        for (std::size_t i = 0; i < frames; ++i)
            peak = std::fmax(peak, std::fmax(std::fabs(a.left[i]), std::fabs(a.right[i])));
        benchmark::DoNotOptimize(peak);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_Floor_PeakScan)->Unit(benchmark::kMillisecond);

} // namespace
