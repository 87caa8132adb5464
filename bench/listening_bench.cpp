// The analyze_audio tool on the master of a 16-track project, against the
// offline render of the same range plus the audio report called directly,
// same run. Goal: the tool at most 1.05 × the direct path.
//
// The tracks last ORVELLA_LISTENING_BENCH_SECONDS seconds (default 30; the
// goal is stated for 180). Files live in a temporary folder removed at the end.
#include "orvella/dsp/audio_report.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/render_jobs.hpp"

#include "tone_tracks_document.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace orvella;
namespace fs = std::filesystem;

namespace {

bench::ToneTracksDocument& setup() {
    static bench::ToneTracksDocument s("listening-bench", "ORVELLA_LISTENING_BENCH_SECONDS");
    return s;
}

void BM_AnalyzeAudioTool(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        ui::ToolContext context{ *s.doc, true };
        auto answer = ui::dispatch_tool(context, "analyze_audio", ui::json::object());
        if (!answer) {
            state.SkipWithError(answer.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_AnalyzeAudioTool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderAndReportPeer(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        auto audio = ui::render_range_now(*s.doc, std::nullopt, 0, s.frames);
        if (!audio) {
            state.SkipWithError(audio.error().c_str());
            break;
        }
        auto report = dsp::analyze_audio_report(audio->left, audio->right, audio->sample_rate);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_RenderAndReportPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
