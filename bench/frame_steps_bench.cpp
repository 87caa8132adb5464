// The main window's two frame steps, and the edit step every undo rests on.
//
// Frame: the application object's logic step and its drawing step in their
// fixed order, the Classic pane layout with the timeline's stand-in painting
// 100 tracks of 20 clips and titled stand-ins elsewhere, through
// our window layer on a private X server with Mesa's software OpenGL; the
// peer paints the same clips in a bare frame of the same window. Read ours ÷
// peer; the goal is a frame under 8 ms of processor time. A frame at rest
// draws nothing the window shows already; the frames drawn in full (a
// moving playhead, or that reuse switched off) are timed beside it.
//
// Edit: one named step (copy, edit one track, both normalisation passes,
// compare, push) against a bare copy plus the same edit. Goal ≤ 1.5×.
#include "large_project.hpp"
#include "window_fixture.hpp"

#include "orvella/core/history.hpp"
#include "orvella/editors/window/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/frame/app.hpp"
#include "orvella/ui/frame/drawing_step.hpp"
#include "orvella/ui/frame/window_frame_host.hpp"
#include "orvella/ui/panes/show_panes.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

namespace orvella {
namespace {

constexpr int k_width = 1280;
constexpr int k_height = 800;
constexpr int k_tracks = 100;
constexpr int k_clips = 20;

/** The timeline's stand-in: a header and 20 clip boxes with a name per track,
    in `area` of the current window. As the timeline does, it paints only
    the rows inside the clip rectangle (a name reaches 3 points above its
    row and 20 below its top). */
void paint_clips(float x0, float y0, float width) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float lane = 7.5f;
    const float clip_width = (width - 124.0f) / static_cast<float>(k_clips);
    const float top = draw->GetClipRectMin().y;
    const float bottom = draw->GetClipRectMax().y;
    for (int t = 0; t < k_tracks; ++t) {
        const float y = y0 + static_cast<float>(t) * lane;
        if (y - 3.0f > bottom || y + 20.0f < top)
            continue;
        draw->AddRectFilled({ x0, y }, { x0 + 120, y + lane - 1 }, IM_COL32(58, 60, 64, 255));
        for (int c = 0; c < k_clips; ++c) {
            const float x = x0 + 124.0f + static_cast<float>(c) * clip_width;
            draw->AddRectFilled({ x, y }, { x + clip_width - 3, y + lane - 1 }, IM_COL32(82, 160, 255, 200), 2.0f);
            draw->AddText({ x + 2, y - 3 }, IM_COL32(236, 237, 240, 255), "take");
        }
    }
}

/** The peer's frame: the same clips in one bare window. */
void paint_clips_window() {
    ImGui::SetNextWindowPos({ 0, 0 });
    ImGui::SetNextWindowSize({ static_cast<float>(k_width), static_cast<float>(k_height) });
    ImGui::Begin("Timeline", nullptr, ImGuiWindowFlags_NoDecoration);
    paint_clips(0.0f, 4.0f, static_cast<float>(k_width));
    ImGui::End();
}

/** The Classic layout with the timeline painting clips and the other
    panes their titles; a playhead at `playhead` points when not negative. */
void classic_panes(ui::LayoutTree& layout, float playhead) {
    ImGui::SetNextWindowPos({ 0, 0 });
    ImGui::SetNextWindowSize({ static_cast<float>(k_width), static_cast<float>(k_height) });
    ImGui::Begin("##central", nullptr, ImGuiWindowFlags_NoDecoration);
    ui::show_panes(layout, { 0, 0, static_cast<float>(k_width), static_cast<float>(k_height) },
                   [playhead](ui::Pane pane, ui::TileRect area) {
                       if (pane == ui::Pane::Timeline) {
                           paint_clips(area.x, area.y, area.width);
                           if (playhead >= 0.0f)
                               ImGui::GetWindowDrawList()->AddLine({ area.x + playhead, area.y },
                                                                   { area.x + playhead, area.y + area.height },
                                                                   IM_COL32(255, 255, 255, 230), 1.0f);
                       }
                       else
                           ImGui::TextUnformatted(std::string(ui::pane_title(pane)).c_str());
                   });
    ImGui::End();
}

class FrameStepsApp final : public editors::FrameworkApp {
public:
    FrameStepsApp(ui::App app, editors::WindowSession& session)
        : app_(std::move(app)), host_(session.window(), session.ui()) {}
    void logic(editors::Ui& ui, editors::NativeWindow& window) override { app_.logic(ui, window); }
    void ui(editors::Ui&, editors::NativeWindow&) override {
        const auto delay = app_.repaint_delay(host_.now(), ui::FrameActivity{});
        if (moving_playhead)
            playhead_ = playhead_ >= 1000.0f ? 0.0f : playhead_ + 1.0f;
        ui::PanesOnlyFrameParts parts([this](ui::TimelineSettings&) {
            classic_panes(app_.layout(), moving_playhead ? playhead_ : -1.0f);
        },
                                      [&] { app_.end_frame(host_, delay); });
        ui::run_drawing_step(parts, ui::FrameConditions{}, settings_, view_settings_, [](ui::Action) {});
    }

    /** The playhead moves a point each frame, as while playing. */
    bool moving_playhead = false;

private:
    ui::App app_;
    ui::WindowFrameHost host_;
    float playhead_ = 0.0f;
    ui::TimelineSettings settings_{};
    ui::TimelineSettings view_settings_{};
};

class BarePaintingApp final : public editors::FrameworkApp {
public:
    void ui(editors::Ui&, editors::NativeWindow&) override { paint_clips_window(); }
};

using Fixture = bench::WindowFixture;

Fixture& fixture() {
    static Fixture* made = new Fixture("frame", { k_width, k_height }); // lives to the end of the program
    return *made;
}

/** The shared fixture, or nothing once the benchmark is skipped for its error. */
Fixture* ready_fixture(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return nullptr;
    }
    return &f;
}

FrameStepsApp started_app(Fixture& f) {
    ui::AppStart start;
    start.environment.plugins_allowed = false;
    return FrameStepsApp(ui::App::create(std::move(start)), *f.session);
}

void BM_FrameWithStandInPanes(benchmark::State& state) {
    Fixture* ready = ready_fixture(state);
    if (ready == nullptr)
        return;
    Fixture& f = *ready;
    FrameStepsApp app = started_app(f);
    for (int i = 0; i < 3; ++i)
        f.session->frame(app); // fonts uploaded, settings applied
    for (auto _ : state)
        f.session->frame(app);
}
BENCHMARK(BM_FrameWithStandInPanes)->Unit(benchmark::kMillisecond);

/** The same frame drawn in full every time: with a playhead moving (what
    playback costs), and at rest with the window layer's reuse of an
    unchanged frame switched off (what every frame cost before it). */
void BM_FrameWithStandInPanesDrawnInFull(benchmark::State& state) {
    Fixture* ready = ready_fixture(state);
    if (ready == nullptr)
        return;
    Fixture& f = *ready;
    FrameStepsApp app = started_app(f);
    const bool playing = state.range(0) != 0;
    app.moving_playhead = playing;
    f.session->renderer().reuse_frames(playing);
    for (int i = 0; i < 3; ++i)
        f.session->frame(app);
    const auto drawn = f.session->renderer().frames_drawn();
    for (auto _ : state)
        f.session->frame(app);
    state.counters["drawn"] = benchmark::Counter(static_cast<double>(f.session->renderer().frames_drawn() - drawn),
                                                 benchmark::Counter::kAvgIterations);
    f.session->renderer().reuse_frames(true);
}
BENCHMARK(BM_FrameWithStandInPanesDrawnInFull)->ArgName("playing")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BarePaintingPeer(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    BarePaintingApp app;
    for (int i = 0; i < 3; ++i)
        f.session->frame(app);
    for (auto _ : state)
        f.session->frame(app);
}
BENCHMARK(BM_BarePaintingPeer)->Unit(benchmark::kMillisecond);

void BM_EditStep(benchmark::State& state) {
    History history(bench::large_project());
    history.limit = 4; // the kept steps are not what is measured
    float gain = 0.0f;
    for (auto _ : state)
        history.edit("Gain", std::nullopt,
                     [&](Project& p) { track_make_mut(p.tracks[250]).gain_db = (gain -= 0.01f); });
}
BENCHMARK(BM_EditStep)->Unit(benchmark::kMicrosecond);

void BM_BareCopyPlusEdit(benchmark::State& state) {
    Project p = bench::large_project();
    float gain = 0.0f;
    for (auto _ : state) {
        Project before = p;
        track_make_mut(p.tracks[250]).gain_db = (gain -= 0.01f);
        benchmark::DoNotOptimize(before);
    }
}
BENCHMARK(BM_BareCopyPlusEdit)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
