// The main window's longest frame while an export of a 16-track project
// runs, the whole App drawing on a private X server with Mesa's software
// OpenGL. BM_AssistantExportFrames starts the export as an assistant does,
// through the window's control port (`orvella mcp --connect`), and draws
// until its answer comes; BM_ExportWindowFramesPeer starts the same export
// as the Export window's button does and draws until the job has ended.
// Each iteration is one export; its time is that export's longest frame,
// also given as `longest_ms` beside the frames drawn. Read ours ÷ peer; the
// goal is at most 1.25: the answer waits, the window does not.
//
// The tracks last ORVELLA_EXPORT_FRAMES_SECONDS seconds (default 30). Files
// live in a temporary folder removed at the end.
#include "tone_tracks_document.hpp"
#include "window_fixture.hpp"

#include "orvella/ui/control/window_bridge.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/frame/app.hpp"
#include "orvella/ui/frame/run_window.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

namespace orvella {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float k_width = 1280.0f;
constexpr float k_height = 800.0f;

/** The shared window, or none once the benchmark is skipped for its error. */
bench::WindowFixture* ready_fixture(benchmark::State& state) {
    static auto* made =
        new bench::WindowFixture("export frames", { k_width, k_height }); // lives to the end
    if (!made->error.empty()) {
        state.SkipWithError(made->error.c_str());
        return nullptr;
    }
    return made;
}

/** The App over the tone tracks, its control port open on a free port
    with the token in the fixture's folder, drawn by the window's own
    frames. */
struct RunningApp {
    bench::ToneTracksDocument tones{ "export-frames-bench", "ORVELLA_EXPORT_FRAMES_SECONDS" };
    std::shared_ptr<ui::Document> document{};
    std::uint16_t port = 0;
    std::unique_ptr<editors::FrameworkApp> frames{};

    explicit RunningApp(editors::WindowSession& session) {
        ::setenv("XDG_CONFIG_HOME", (tones.dir / "config").c_str(), 1);
        ui::AppStart start;
        start.environment.plugins_allowed = false;
        start.prefs.assistants = true;
        start.prefs.assistants_port = 0;
        start.prefs.check_updates = false;
        document = std::make_shared<ui::Document>(std::move(*tones.doc));
        start.document = document;
        ui::App app = ui::App::create(std::move(start));
        port = app.control_port() ? app.control_port()->port() : 0;
        frames = ui::main_window_frames(std::move(app), session);
    }
    ~RunningApp() { frames.reset(); }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;
};

/** Draws frames until `done`, timing each; the longest, in seconds. */
template <class Done>
double longest_frame_until(editors::WindowSession& session, editors::FrameworkApp& app, Done done,
                           std::int64_t& drawn) {
    double longest = 0.0;
    while (!done()) {
        const auto start = Clock::now();
        session.frame(app);
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
        ++drawn;
    }
    return longest;
}

void report(benchmark::State& state, double longest_total, std::int64_t drawn) {
    const auto exports = static_cast<double>(state.iterations());
    state.counters["longest_ms"] = exports > 0 ? longest_total * 1e3 / exports : 0.0;
    state.counters["frames"] = exports > 0 ? static_cast<double>(drawn) / exports : 0.0;
}

void BM_AssistantExportFrames(benchmark::State& state) {
    bench::WindowFixture* f = ready_fixture(state);
    if (f == nullptr)
        return;
    RunningApp running(*f->session);
    if (running.port == 0) {
        state.SkipWithError("the control port did not open");
        return;
    }
    for (int i = 0; i < 3; ++i)
        f->session->frame(*running.frames);
    ui::WindowBridge bridge(running.port);
    const ui::json args{ { "path", (running.tones.dir / "mix.wav").string() },
                         { "format", "wav24" } };
    double longest_total = 0.0;
    std::int64_t drawn = 0;
    for (auto _ : state) {
        auto answer =
            std::async(std::launch::async, [&] { return bridge.call("export_mix", args); });
        const double longest = longest_frame_until(
            *f->session, *running.frames,
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            drawn);
        if (const auto got = answer.get(); !got) {
            state.SkipWithError(got.error().c_str());
            break;
        }
        state.SetIterationTime(longest);
        longest_total += longest;
    }
    report(state, longest_total, drawn);
}
BENCHMARK(BM_AssistantExportFrames)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportWindowFramesPeer(benchmark::State& state) {
    bench::WindowFixture* f = ready_fixture(state);
    if (f == nullptr)
        return;
    RunningApp running(*f->session);
    for (int i = 0; i < 3; ++i)
        f->session->frame(*running.frames);
    ui::ExportSettings settings;
    settings.format = media::ExportFormat::Wav24;
    settings.sample_rate = running.document->project().sample_rate;
    settings.tail = 2.0f;
    double longest_total = 0.0;
    std::int64_t drawn = 0;
    for (auto _ : state) {
        if (!ui::start_export(*running.document, settings, running.tones.dir / "mix.wav")) {
            state.SkipWithError("export refused");
            break;
        }
        const double longest = longest_frame_until(
            *f->session, *running.frames, [&] { return !running.document->export_job; }, drawn);
        state.SetIterationTime(longest);
        longest_total += longest;
    }
    report(state, longest_total, drawn);
}
BENCHMARK(BM_ExportWindowFramesPeer)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
