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

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace orvella;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr int k_tracks = 16;

std::uint64_t seconds() {
    if (const char* s = std::getenv("ORVELLA_LISTENING_BENCH_SECONDS"))
        if (const long v = std::atol(s); v > 0)
            return static_cast<std::uint64_t>(v);
    return 30;
}

struct Setup {
    fs::path dir = fs::temp_directory_path() / ("orvella-listening-bench-" + std::to_string(::getpid()));
    std::optional<ui::Document> doc{};
    std::uint64_t frames = seconds() * k_rate;

    Setup() {
        fs::create_directories(dir);
        std::vector<float> tone(frames);
        for (std::uint64_t i = 0; i < frames; ++i)
            tone[i] = 0.1f * static_cast<float>(std::sin(0.03 * static_cast<double>(i)));
        const fs::path file = dir / "tone.wav";
        (void)media::write_wav_f32(file, media::AudioData::create({ tone }, k_rate));
        Project p = Project::create("bench", k_rate);
        p.sources[1] = Source{ FilePath(file.string()), 1, k_rate, frames };
        p.next_id = 2;
        for (int t = 0; t < k_tracks; ++t) {
            Track track;
            track.id = p.alloc_id();
            track.name = "T" + std::to_string(t);
            track.gain_db = -12.0f - static_cast<float>(t % 5);
            track.clips.push_back(Clip{ .id = p.alloc_id(), .source = 1, .name = "c", .start = 0, .offset = 0,
                                        .length = frames });
            p.tracks.emplace_back(std::move(track));
        }
        doc.emplace(ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false));
        (void)ui::run_document_until_idle(*doc, std::chrono::seconds(120));
    }
    ~Setup() {
        doc.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Setup& setup() {
    static Setup s;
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
