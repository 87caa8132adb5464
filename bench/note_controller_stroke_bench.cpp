// One frame of a freehand stroke in the note editor's Modulation lane on a
// clip holding 50,000 controller points: the lane's frame (its stream, the
// stroke into the working copy, the curve of the points in sight) in a
// headless toolkit context, the context built once as the canvas builds it
// once a frame. The peer is a plain copy of the 50,000 points, the least
// any edit of a copied list costs. Read ours ÷ peer; the goal is at most 3.
// BM_EmptyToolkitFrame is the headless toolkit's own frame around ours.

#include <orvella/core/project.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/piano_roll/lanes.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace orvella;
using editors::Vec2;

constexpr std::size_t k_points = 50'000;
constexpr std::uint64_t k_spacing = 96;

ControlList many_points() {
    ControlList points;
    points.reserve(k_points);
    for (std::size_t k = 0; k < k_points; ++k)
        points.push_back({ .time = k * k_spacing,
                           .controller = static_cast<std::uint16_t>(k % 2 == 0 ? 1 : 7),
                           .value = static_cast<float>(k % 100) / 100.0f,
                           .channel = 0 });
    return points;
}

struct Stroke {
    std::shared_ptr<ui::Document> document;
    ui::PianoRollView view{};
    std::optional<ui::NoteEditContext> context{};
    editors::testing::Harness harness{ { 1600, 200 } };
    ui::LaneFrame frame{};
    float x = 400.0f;

    Stroke() {
        Project project = Project::create("Bench", 48000);
        const std::uint64_t track = project.add_track("Keys");
        const std::uint64_t clip = *project.add_midi_clip(track, 0, k_points * k_spacing, {});
        project.set_clip_controls(clip, many_points());
        document = std::make_shared<ui::Document>(
            ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false));
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        view.document = document;
        view.open_clips = { clip };
        view.active_clip = clip;
        view.canvas.lane_kind = ui::LaneKind::Controller;
        view.canvas.lane_number = 1;
        // The clip's middle in sight at 24 samples a pixel.
        view.canvas.samples_per_pixel = 24.0;
        view.canvas.scroll_x = static_cast<double>(k_points * k_spacing / 2);
        view.canvas.grid_rect = { { 0, 0 }, { 1600, 60 } };
        frame = ui::lane_frame(view, { { 0, 66 }, { 1600, 186 } });
        context = ui::note_edit_context(view);
        const ui::ControllerTarget target = *ui::controller_target(view, *context);
        ui::start_controller_drag(view, target, frame, { x, 120.0f }, false);
    }

    void lane_frame() {
        x = x > 1200.0f ? 400.0f : x + 3.0f;
        harness.frame([&](editors::Ui& ui) {
            const ui::ControllerTarget target = *ui::controller_target(view, *context);
            ui::update_controller_drag(view, *context, target, frame, { x, 100.0f + (x - 400.0f) / 20.0f });
            ui::controller_lane_ui(view, ui, *context, frame);
        });
    }
};

void BM_ControllerStrokeFrame(benchmark::State& state) {
    Stroke s;
    for (auto _ : state) {
        s.lane_frame();
        benchmark::DoNotOptimize(s.view.canvas.controller_preview);
    }
}
BENCHMARK(BM_ControllerStrokeFrame);

void BM_PeerCopyOfThePoints(benchmark::State& state) {
    const ControlList points = many_points();
    for (auto _ : state) {
        ControlList copy = points;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PeerCopyOfThePoints);

void BM_EmptyToolkitFrame(benchmark::State& state) {
    editors::testing::Harness harness{ { 1600, 200 } };
    for (auto _ : state)
        harness.frame([](editors::Ui&) {});
}
BENCHMARK(BM_EmptyToolkitFrame);

} // namespace
