// The whole main window's central area as a user sees it at 1600 × 1000:
// the Classic layout, the timeline over 100 tracks of 20 two-second clips
// of a real recording (waveforms drawn from the pool's peaks, a 0.1 s
// crossfade between every two neighbours) and the mixer's strips below it.
//
// A user's cost of a frame is the CPU its building takes on the interface
// thread: the widgets run into draw lists, which a GPU then draws in a
// fraction of that. That is the figure with the goal, 8 ms. Here the
// window draws with Mesa's software OpenGL (llvmpipe), and the program sets
// LP_NUM_THREADS=0 before the first context so that it rasterises on the
// calling thread: the frames drawn through the window print their building
// as `build_ms` (the goal beside it as `budget_ms`), and their time, on the
// thread's CPU clock, holds llvmpipe's rasterising besides, without a goal.
// A software renderer spends far more on a frame's pixels than a GPU, so
// those times say what the test machine costs, not what a user's does.
//
// - BM_WindowFrameBuilt: the frame's draw lists built headless, no OpenGL
//   (no pictures kept: every lane painted). Budget 8 ms.
// - BM_WindowFrameBuiltZoomed: the same with the zoom changing by a hair
//   each frame, as after a zoom: every clip's drawing and waveform made
//   again, nothing of them reused. Budget 8 ms.
// - BM_WindowFrameDrawnInFull: the same frame through our window layer, the
//   reuse of an unchanged frame off, so that every frame draws. The
//   timeline's lanes are kept as pictures from frame to frame (warm:
//   nothing they show changed), as in any frame that does not change them.
//   Its peer BM_WindowFrameDrawnInFullLanesNotKept paints the lanes
//   straight into each frame: read the two `build_ms` for what keeping
//   them saves a frame's building.
// - BM_WindowFrameDrawnInFullLanesPainted: the same with every lane's
//   picture painted again in each frame (cold: the zoom changes by a hair
//   each frame, as after a zoom), its `layers_painted` the lanes painted
//   a frame. Its peer BM_WindowFrameDrawnInFullZoomedLanesNotKept draws the
//   same frames with the lanes painted straight into them (the clips'
//   drawings and waveforms are made again at each zoom in both): read the
//   two `build_ms` for what keeping the lanes saves a frame's building.
// - BM_WindowFrameAtRest: what the window's loop does at rest, nothing
//   changed and no frame due: one turn of `WindowSession::turn`, woken once
//   as another thread's `request_repaint_after` wakes it (here with a
//   deadline far off, called on this thread), waiting out a limit of 1 ms in
//   the window system and finding no frame due. Its wall time is that
//   millisecond; its CPU time is the figure. Prints as `built` the share of
//   turns that built a frame (0: the window at rest asks for none).
//   Budget 1 ms.
// - BM_WindowFrameForcedAtRest: a frame run although none is due, nothing
//   changed: built in full, compared with the shown one and left up. Each
//   frame of the program's slow pace at rest (one every 250 ms) costs this
//   for the central area. Budget 1 ms. Its peer
//   BM_WindowFrameForcedAtRestDrawn draws and swaps each of those frames:
//   the difference is what the compare spares a window at rest.
// - BM_WindowFramePlaying: the transport runs, the playhead moves a little
//   each frame and nothing else changes.
// Each window frame prints as `drawn` the share of frames that drew (the
// rest left the shown frame up), the built frame its vertex count.
//
// What the drawn frame is made of, to read its time against:
// - BM_WindowFrameFloor: the window's clear and buffer swap alone at
//   1600 × 1000, no draw list: what any frame of this window costs
//   llvmpipe and the X server, whatever it shows.
// - BM_WindowFrameOneLayer: the same window filled once with one opaque
//   rectangle: what llvmpipe's fill of one layer of 1600 × 1000 pixels
//   through the toolkit's shader costs on the calling thread.
// - BM_WindowFrameShapes: a strip of 1300 × 70 pixels filled as one
//   rectangle (0), as 1300 one-pixel columns (1, a waveform's bands are
//   such columns), as those columns each under a clip of its own (2, each
//   its own draw): what llvmpipe costs a pixel, a thin triangle and a draw.
// - BM_WindowFrameDrawnStages: the settled frame's draw lists drawn again
//   and again, each stage on its own clock: `draw_calls_ms` the renderer's
//   work (its culling, the buffer upload, llvmpipe's vertex processing,
//   triangle setup and binning), `raster_ms` what glFinish still waits for,
//   `swap_ms` handing the picture to the X server. llvmpipe rasterises
//   part of a frame during its draw calls already (when its scene fills or
//   its state changes), so the first two together are the frame's OpenGL
//   work and the line between them is llvmpipe's. `faults` counts the
//   thread's minor page faults a frame (memory llvmpipe's scenes take
//   afresh from the system), `triangles` and `commands` what reaches OpenGL.

#include "quiet_engine.hpp"
#include "window_fixture.hpp"

#include "orvella/media/wav_writer.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/panes/opening_layout.hpp>
#include <orvella/ui/panes/pane_ui.hpp>
#include <orvella/ui/panes/show_panes.hpp>

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace orvella;

constexpr float k_width = 1600.0f;
constexpr float k_height = 1000.0f;
constexpr ui::TileRect k_area{ 0, 0, k_width, k_height };
constexpr std::uint32_t k_rate = 48000;
constexpr int k_tracks = 100;
constexpr int k_clips = 20;
constexpr std::uint64_t k_clip_frames = 2 * k_rate;    // each clip 2 s
constexpr std::uint64_t k_step = k_clip_frames - 4800; // neighbours overlap by 0.1 s

/** The recording every clip plays, written to a folder of its own. */
struct Recording {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvella-window-frame-" + std::to_string(::getpid()));
    std::filesystem::path file = dir / "tone.wav";

    Recording() {
        std::filesystem::create_directories(dir);
        std::vector<float> tone(k_clip_frames);
        for (std::uint64_t i = 0; i < k_clip_frames; ++i)
            tone[i] = 0.6f * static_cast<float>(std::sin(0.02 * static_cast<double>(i)) *
                                                std::sin(0.0001 * static_cast<double>(i)));
        (void)media::write_wav_f32(file, media::AudioData::create({ tone }, k_rate));
    }
    ~Recording() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Project arrangement(const std::filesystem::path& file) {
    Project p = Project::create("Window", k_rate);
    p.sources[1] = Source{ FilePath(file.string()), 1, k_rate, k_clip_frames };
    p.next_id = 2;
    for (int t = 0; t < k_tracks; ++t) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(t + 1));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < k_clips; ++c)
            track.clips.push_back(Clip{ .id = p.alloc_id(), .source = 1, .name = "Take " + std::to_string(c + 1),
                                        .start = static_cast<std::uint64_t>(c) * k_step, .offset = 0,
                                        .length = k_clip_frames });
    }
    return p;
}

/** One window's pane states over the shared document. */
struct Panes {
    ui::TabView view;
    ui::TimelineSettings settings;
    ui::FloatingNoteEditor editor;
    ui::PaneState mixer;
    ui::LayoutTree tree = ui::classic_layout_tree();

    explicit Panes(const std::shared_ptr<ui::Document>& document) { view.timeline = ui::TimelineView::create(document); }

    void draw(editors::Ui& ui) {
        ui::PaneViews views{ view, settings, editor, mixer };
        benchmark::DoNotOptimize(
            ui::show_panes(tree, k_area, [&](ui::Pane pane, ui::TileRect area) { ui::pane_ui(views, ui, pane, area); }));
    }
};

struct Fixture {
    Recording recording;
    bench::QuietEngine* engine = nullptr; // owned by the document
    std::shared_ptr<ui::Document> document;
    editors::testing::Harness headless{ { k_width, k_height } };
    std::unique_ptr<Panes> headless_panes;
    std::unique_ptr<bench::WindowFixture> window;
    std::unique_ptr<Panes> window_panes;

    Fixture() {
        // llvmpipe reads this when the first context is made: from then on it
        // rasterises on the thread that draws.
        ::setenv("LP_NUM_THREADS", "0", 0);
        editors::set_theme(editors::dark_palette());
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [this] {
            auto made = std::make_unique<bench::QuietEngine>();
            engine = made.get();
            return made;
        };
        document = std::make_shared<ui::Document>(
            ui::Document::create(arrangement(recording.file), std::nullopt, ui::AppFolders{}, false, env));
        (void)ui::run_document_until_idle(*document, std::chrono::seconds(120));
        document->selected_tracks = { document->project().tracks[3]->id };
        headless.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        headless_panes = std::make_unique<Panes>(document);
        window = std::make_unique<bench::WindowFixture>("window frame", editors::Vec2{ k_width, k_height });
        if (window->error.empty()) {
            window->session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
            window_panes = std::make_unique<Panes>(document);
        }
    }
};

Fixture& fixture() {
    static Fixture* made = new Fixture(); // lives to the end of the program
    return *made;
}

/** The central area in one borderless window covering the display. */
class CentralArea final : public editors::FrameworkApp {
public:
    explicit CentralArea(Panes& panes) : panes_(panes) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        ++built;
        clock.time([&] {
            ImGui::SetNextWindowPos({ 0, 0 });
            ImGui::SetNextWindowSize({ k_width, k_height });
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0, 0 });
            ImGui::Begin("##central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ImGui::PopStyleVar();
            panes_.draw(ui);
            ImGui::End();
        });
    }

    std::uint64_t built = 0;
    bench::BuildClock clock; ///< the timed loop's frames only

private:
    Panes& panes_;
};

void budget(benchmark::State& state, double ms) { state.counters["budget_ms"] = ms; }

/** The zoom of the `frame`th frame of a run zooming by a hair each frame:
    a new one every time, so that nothing kept for an earlier zoom (a
    clip's drawing, its waveform's bands, a lane's picture) is found again,
    as after a zoom by hand. */
double zoom_of_frame(double zoom, std::uint64_t frame) {
    return zoom * (1.0 + 1e-7 * static_cast<double>(frame % 100000 + 1));
}

/** The frame's draw lists built headless, the zoom unchanged or a new one
    each frame. */
void built_frames(benchmark::State& state, bool zooming) {
    Fixture& f = fixture();
    const editors::testing::Harness::Body body = [&](editors::Ui& ui) { f.headless_panes->draw(ui); };
    for (int i = 0; i < 3; ++i)
        f.headless.frame(body); // the project fitted, the layout settled
    ui::TimelineView& view = f.headless_panes->view.timeline;
    const double zoom = view.samples_per_pixel;
    std::uint64_t frame = 0;
    ImDrawData* data = nullptr;
    for (auto _ : state) {
        if (zooming)
            view.samples_per_pixel = zoom_of_frame(zoom, frame++);
        benchmark::DoNotOptimize(data = f.headless.frame(body));
    }
    view.samples_per_pixel = zoom;
    state.counters["vertices"] = data != nullptr ? data->TotalVtxCount : 0;
    budget(state, 8.0);
}

void BM_WindowFrameBuilt(benchmark::State& state) { built_frames(state, false); }
void BM_WindowFrameBuiltZoomed(benchmark::State& state) { built_frames(state, true); }
BENCHMARK(BM_WindowFrameBuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameBuiltZoomed)->Unit(benchmark::kMillisecond);

/** Whether the benchmark's window opened; if not, the benchmark is skipped
    with the reason. */
bool window_opened(benchmark::State& state, const Fixture& f) {
    if (f.window->error.empty())
        return true;
    state.SkipWithError(f.window->error.c_str());
    return false;
}

/** Window frames of the central area, the layer's reuse on or off, the
    transport playing or not; counts the frames that drew. */
void window_frames(benchmark::State& state, bool reuse, bool playing, double budget_ms, bool keep_lanes = true) {
    Fixture& f = fixture();
    if (!window_opened(state, f))
        return;
    editors::WindowSession& session = *f.window->session;
    CentralArea app(*f.window_panes);
    session.renderer().reuse_frames(reuse);
    session.renderer().keep_layers(keep_lanes);
    f.engine->shown = ui::TransportView{ .playing = playing, .position = 0 };
    for (int i = 0; i < 3; ++i)
        session.frame(app);
    const bench::FrameCounts counts(session.renderer());
    app.clock = {};
    for (auto _ : state) {
        if (playing)
            f.engine->shown.position = (f.engine->shown.position + 1600) % (k_clips * k_step);
        session.frame(app);
    }
    counts.report(state, session.renderer());
    app.clock.report(state);
    f.engine->shown = ui::TransportView{};
    session.renderer().keep_layers(true);
    session.renderer().reuse_frames(true);
    if (budget_ms > 0.0)
        budget(state, budget_ms);
}

void BM_WindowFrameDrawnInFull(benchmark::State& state) { window_frames(state, false, false, 0.0); }
void BM_WindowFrameDrawnInFullLanesNotKept(benchmark::State& state) {
    window_frames(state, false, false, 0.0, false);
}

/** Frames drawn in full, the zoom changing by a hair each frame, with the
    lanes kept as pictures (each painted again) or painted into the frame. */
void zoomed_frames(benchmark::State& state, bool keep_lanes) {
    Fixture& f = fixture();
    if (!window_opened(state, f))
        return;
    editors::WindowSession& session = *f.window->session;
    CentralArea app(*f.window_panes);
    session.renderer().reuse_frames(false);
    session.renderer().keep_layers(keep_lanes);
    for (int i = 0; i < 3; ++i)
        session.frame(app);
    ui::TimelineView& view = f.window_panes->view.timeline;
    const double zoom = view.samples_per_pixel;
    const bench::FrameCounts counts(session.renderer());
    app.clock = {};
    std::uint64_t frame = 0;
    for (auto _ : state) {
        view.samples_per_pixel = zoom_of_frame(zoom, frame++);
        session.frame(app);
    }
    view.samples_per_pixel = zoom;
    counts.report(state, session.renderer());
    app.clock.report(state);
    session.renderer().keep_layers(true);
    session.renderer().reuse_frames(true);
}

void BM_WindowFrameDrawnInFullLanesPainted(benchmark::State& state) { zoomed_frames(state, true); }
void BM_WindowFrameDrawnInFullZoomedLanesNotKept(benchmark::State& state) { zoomed_frames(state, false); }
void BM_WindowFrameForcedAtRest(benchmark::State& state) { window_frames(state, true, false, 1.0); }
void BM_WindowFrameForcedAtRestDrawn(benchmark::State& state) { window_frames(state, false, false, 0.0); }
void BM_WindowFramePlaying(benchmark::State& state) { window_frames(state, true, true, 0.0); }

void BM_WindowFrameAtRest(benchmark::State& state) {
    using namespace std::chrono_literals;
    Fixture& f = fixture();
    if (!window_opened(state, f))
        return;
    editors::WindowSession& session = *f.window->session;
    CentralArea app(*f.window_panes);
    f.engine->shown = ui::TransportView{};
    for (int i = 0; i < 3; ++i)
        session.frame(app);
    // Then turns until one finds nothing due: the window at rest.
    for (int i = 0; i < 100 && session.turn(app, 20ms); ++i) {
    }
    const std::uint64_t built = app.built;
    for (auto _ : state) {
        // Wakes the loop without making a frame due (a deadline kept is the
        // earliest, an hour away).
        session.window().request_repaint_after(1h);
        benchmark::DoNotOptimize(session.turn(app, 1ms));
    }
    state.counters["built"] =
        benchmark::Counter(static_cast<double>(app.built - built), benchmark::Counter::kAvgIterations);
    budget(state, 1.0);
}

long thread_minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

constexpr std::array<float, 4> k_clear{ 0.0f, 0.0f, 0.0f, 1.0f };

void BM_WindowFrameFloor(benchmark::State& state) {
    Fixture& f = fixture();
    if (!window_opened(state, f))
        return;
    editors::WindowSession& session = *f.window->session;
    session.renderer().reuse_frames(false);
    GLFWwindow* window = session.window().handle();
    glfwMakeContextCurrent(window);
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    for (auto _ : state) {
        session.renderer().render(nullptr, width, height, k_clear);
        glfwSwapBuffers(window);
    }
    session.renderer().reuse_frames(true);
    state.counters["pixels"] = static_cast<double>(width) * height;
}

/** One opaque rectangle over the whole window, under everything. */
class OneLayer final : public editors::FrameworkApp {
public:
    void ui(editors::Ui&, editors::NativeWindow&) override {
        ImGui::GetBackgroundDrawList()->AddRectFilled({ 0, 0 }, { k_width, k_height }, IM_COL32(38, 33, 30, 255));
    }
};

void BM_WindowFrameOneLayer(benchmark::State& state) {
    Fixture& f = fixture();
    if (!window_opened(state, f))
        return;
    editors::WindowSession& session = *f.window->session;
    OneLayer app;
    session.renderer().reuse_frames(false);
    for (auto _ : state)
        session.frame(app);
    session.renderer().reuse_frames(true);
}

/** A strip drawn one of three ways (see the top). */
class Strip final : public editors::FrameworkApp {
public:
    explicit Strip(int way) : way_(way) {}
    void ui(editors::Ui&, editors::NativeWindow&) override {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        const ImU32 colour = IM_COL32(120, 90, 60, 255);
        if (way_ == 0) {
            list->AddRectFilled({ 100, 100 }, { 1400, 170 }, colour);
            return;
        }
        for (int i = 0; i < 1300; ++i) {
            const float x = 100.0f + static_cast<float>(i);
            // Clips that differ but cut nothing: each column its own command.
            if (way_ == 2)
                list->PushClipRect({ 0, 0 }, { i % 2 == 0 ? k_width : k_width - 1.0f, k_height });
            list->AddRectFilled({ x, 100 }, { x + 1.0f, 170 }, colour);
            if (way_ == 2)
                list->PopClipRect();
        }
    }

private:
    int way_;
};

void BM_WindowFrameShapes(benchmark::State& state) {
    Fixture& f = fixture();
    if (!window_opened(state, f))
        return;
    editors::WindowSession& session = *f.window->session;
    Strip app(static_cast<int>(state.range(0)));
    session.renderer().reuse_frames(false);
    for (auto _ : state)
        session.frame(app);
    session.renderer().reuse_frames(true);
}

void BM_WindowFrameDrawnStages(benchmark::State& state) {
    Fixture& f = fixture();
    if (!window_opened(state, f))
        return;
    editors::WindowSession& session = *f.window->session;
    CentralArea app(*f.window_panes);
    session.renderer().reuse_frames(false);
    for (int i = 0; i < 3; ++i)
        session.frame(app);
    // The last frame's lists stay valid until the next frame begins.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(session.ui().context());
    ImDrawData* data = ImGui::GetDrawData();
    ImGui::SetCurrentContext(previous);
    GLFWwindow* window = session.window().handle();
    glfwMakeContextCurrent(window);
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    double draw_calls = 0.0;
    double raster = 0.0;
    double swap = 0.0;
    long faults = 0;
    for (auto _ : state) {
        const long faults_before = thread_minor_faults();
        const double start = bench::thread_cpu_ms();
        session.renderer().render(data, width, height, k_clear);
        const double drawn = bench::thread_cpu_ms();
        glFinish();
        const double rasterised = bench::thread_cpu_ms();
        glfwSwapBuffers(window);
        const double swapped = bench::thread_cpu_ms();
        faults += thread_minor_faults() - faults_before;
        draw_calls += drawn - start;
        raster += rasterised - drawn;
        swap += swapped - rasterised;
    }
    const auto frames = static_cast<double>(state.iterations());
    if (frames > 0) {
        state.counters["draw_calls_ms"] = draw_calls / frames;
        state.counters["raster_ms"] = raster / frames;
        state.counters["swap_ms"] = swap / frames;
        state.counters["faults"] = static_cast<double>(faults) / frames;
    }
    int commands = 0;
    for (int i = 0; data != nullptr && i < data->CmdListsCount; ++i)
        commands += data->CmdLists[i]->CmdBuffer.Size;
    state.counters["triangles"] = data != nullptr ? data->TotalIdxCount / 3 : 0;
    state.counters["commands"] = commands;
    session.renderer().reuse_frames(true);
}

BENCHMARK(BM_WindowFrameDrawnInFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameDrawnInFullLanesNotKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameDrawnInFullLanesPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameDrawnInFullZoomedLanesNotKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameOneLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameShapes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameDrawnStages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameAtRest)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_WindowFrameForcedAtRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameForcedAtRestDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFramePlaying)->Unit(benchmark::kMillisecond);

} // namespace
