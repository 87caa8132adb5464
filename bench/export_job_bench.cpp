// Exporting a 16-track project through the document's export job (render
// thread in the idle class, polled as the interface would) against the
// offline render plus the encoder called directly, same run, to WAV 24-bit
// and FLAC 24-bit. Goal: the job at most 1.05 × the direct path.
//
// The tracks last ORVELLA_EXPORT_BENCH_SECONDS seconds (default 30; the goal
// is stated for 180). Files live in a temporary folder removed at the end.
#include "orvella/engine/export/render.hpp"
#include "orvella/media/export_encoding.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/export_job.hpp"

#include "tone_tracks_document.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace orvella;
namespace fs = std::filesystem;

namespace {

bench::ToneTracksDocument& setup() {
    static bench::ToneTracksDocument s("export-bench", "ORVELLA_EXPORT_BENCH_SECONDS");
    return s;
}

ui::ExportSettings settings_for(media::ExportFormat format) {
    ui::ExportSettings s;
    s.format = format;
    s.tail = 0.0f;
    s.dither = true;
    return s;
}

void BM_ExportJob(benchmark::State& state) {
    auto& s = setup();
    const auto format = static_cast<media::ExportFormat>(state.range(0));
    for (auto _ : state) {
        if (!ui::start_export(*s.doc, settings_for(format), s.dir / "job.wav")) {
            state.SkipWithError("export refused");
            return;
        }
        while (s.doc->export_job) {
            ui::poll_export(*s.doc);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    state.SetLabel(std::string(media::export_format_label(format)));
}

bool render_and_encode(bench::ToneTracksDocument& s, media::ExportFormat format) {
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t workers = cores == 0 ? 0 : std::min<std::size_t>(cores - 1, 7);
    auto render = engine::Render::create(s.doc->project(), *s.doc->media_pool, std::nullopt,
                                         engine::RenderRange{ 0, s.frames, 0.0 }, workers);
    if (!render)
        return false;
    while (!(*render)->render(engine::k_render_block)) {
    }
    auto result = (*render)->finish();
    if (!result)
        return false;
    benchmark::DoNotOptimize(media::encode_export(s.dir / "direct.wav", result->audio, format, true));
    return true;
}

void BM_RenderAndEncode(benchmark::State& state) {
    auto& s = setup();
    const auto format = static_cast<media::ExportFormat>(state.range(0));
    for (auto _ : state) {
        if (!render_and_encode(s, format)) {
            state.SkipWithError("render refused");
            return;
        }
    }
    state.SetLabel(std::string(media::export_format_label(format)));
}

// The same direct path driven from a thread in the idle class, as the job's
// render thread is: on a busy machine the idle class alone costs more than
// the job's own handling, and this separates the two.
void BM_RenderAndEncodeIdleClass(benchmark::State& state) {
    auto& s = setup();
    const auto format = static_cast<media::ExportFormat>(state.range(0));
    for (auto _ : state) {
        bool ok = false;
        std::thread([&] {
            ui::enter_idle_scheduling();
            ok = render_and_encode(s, format);
        }).join();
        if (!ok) {
            state.SkipWithError("render refused");
            return;
        }
    }
    state.SetLabel(std::string(media::export_format_label(format)));
}

} // namespace

BENCHMARK(BM_ExportJob)->Arg(static_cast<int>(media::ExportFormat::Wav24))->Arg(static_cast<int>(media::ExportFormat::Flac24))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderAndEncode)->Arg(static_cast<int>(media::ExportFormat::Wav24))->Arg(static_cast<int>(media::ExportFormat::Flac24))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderAndEncodeIdleClass)->Arg(static_cast<int>(media::ExportFormat::Wav24))->Arg(static_cast<int>(media::ExportFormat::Flac24))->Unit(benchmark::kMillisecond)->UseRealTime();
