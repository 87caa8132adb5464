// The strip-silence search over ten minutes of 48 kHz stereo (one job, read
// in place from the shared audio) against a loop taking the peak of the same
// frames, same run. Goal: at most 1.5 × the peak loop.
#include "orvella/ui/document/analysis_workers.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace orvella;

namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_frames = 600ull * k_rate;

/** Phrases of a tone, half a second of sound then a quarter of silence. */
const engine::SharedAudio& program() {
    static const engine::SharedAudio audio = [] {
        std::vector<std::vector<float>> channels(2, std::vector<float>(k_frames));
        for (std::uint64_t i = 0; i < k_frames; ++i) {
            const bool sounding = i % 36000 < 24000;
            const float x = sounding ? 0.3f * static_cast<float>(std::sin(0.02 * static_cast<double>(i))) : 0.0f;
            channels[0][i] = x;
            channels[1][i] = -0.5f * x;
        }
        return std::make_shared<const engine::AudioData>(engine::AudioData::create(std::move(channels), k_rate));
    }();
    return audio;
}

void BM_DetectSilences(benchmark::State& state) {
    const auto& audio = program();
    for (auto _ : state) {
        ui::SilenceJob job;
        job.audio = audio;
        job.clip = 1;
        job.end = k_frames;
        job.min_silence = 4800;
        job.pad_before = 480;
        job.pad_after = 480;
        job.threshold = -48.0f;
        job.stop = k_frames;
        benchmark::DoNotOptimize(ui::detect_silences({ std::move(job) }));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * k_frames));
}

void BM_PeakLoop(benchmark::State& state) {
    const auto& audio = program();
    for (auto _ : state) {
        float peak = 0.0f;
        for (const auto& channel : audio->channels)
            for (const float x : channel)
                peak = std::max(peak, std::fabs(x));
        benchmark::DoNotOptimize(peak);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * k_frames));
}

} // namespace

BENCHMARK(BM_DetectSilences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakLoop)->Unit(benchmark::kMillisecond);
