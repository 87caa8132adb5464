// One frame of an automation drag in the large project (bench/large_project.hpp),
// whose first track's volume lane holds 10,000 points, 100 of them selected
// and carried by the pointer: the lane editor's frame in a headless toolkit
// context, with the lane rebuilt from the gesture's copy and written as the
// merged undo step. The peer is the bare floor of any edit of that project:
// one copy of it and its comparison with the original. Read ours ÷ peer; the
// goal is at most 2. BM_LaneUndoStepAlone, the merged undo step of such a
// frame by itself, shows how much of ours the edit's own copy, passes and
// comparison take, BM_SelectedDotsAlone the painting of the selected points'
// highlight, and BM_EmptyToolkitFrame the headless toolkit's own frame
// around it.

#include "large_project.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/timeline/automation/lane_editor.hpp>

#include <benchmark/benchmark.h>

namespace {

using namespace orvella;
using editors::InputEvent;
using editors::Vec2;

constexpr std::size_t k_points = 10'000;
constexpr std::size_t k_first_selected = 50;
constexpr std::size_t k_selected = 100;

Project drag_project() {
    Project p = bench::large_project();
    AutomationLane& volume = p.tracks.front().make_mut().automation.front();
    volume.points.clear();
    for (std::size_t k = 0; k < k_points; ++k)
        volume.points.push_back({ .time = k * 480, .value = -30.0f + 20.0f * static_cast<float>(k % 7) / 7.0f });
    return p;
}

struct Drag {
    History history{ drag_project() };
    ui::TimelineView view{};
    editors::testing::Harness harness{ { 1600, 240 } };
    ui::AutomationTargetInfo info{};
    ui::AutomationLaneKey key = ui::AutomationLaneKey::track(history.project.tracks.front()->id, AutomationTarget::gain());
    float x = 0.0f;
    float y = 0.0f;

    Drag() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        info.kind = ui::TargetKind::Level;
        info.min = -60.0f;
        info.max = 12.0f;
        std::vector<std::uint64_t> times;
        for (std::size_t k = k_first_selected; k < k_first_selected + k_selected; ++k)
            times.push_back(k * 480);
        view.automation_selection = ui::AutomationPointSelection{ key, times };
        // Press on the middle selected point and leave the drag threshold.
        const AutomationPoint& grabbed = history.project.tracks.front()->automation.front().points[100];
        x = ui::lane_time_to_x(lane(), grabbed.time);
        y = ui::lane_value_to_y(lane(), grabbed.value);
        pointer(x, y);
        frame();
        button(true);
        frame();
        x += 20.0f;
        pointer(x, y);
        frame();
        frame();
    }
    ui::AutomationLaneView lane() const {
        return ui::AutomationLaneView{ .key = key,
                                       .info = &info,
                                       .rect = { { 0, 20 }, { 1600, 220 } },
                                       .clip = { { 0, 0 }, { 1600, 240 } },
                                       .scroll = 0.0,
                                       .samples_per_pixel = 48.0,
                                       .left = 0.0f };
    }
    void pointer(float px, float py) {
        InputEvent e;
        e.kind = InputEvent::Kind::PointerMoved;
        e.pos = { px, py };
        harness.ui().push_event(e);
    }
    void button(bool down) {
        InputEvent e;
        e.kind = InputEvent::Kind::Button;
        e.pos = { x, y };
        e.pressed = down;
        harness.ui().push_event(e);
    }
    void frame() {
        harness.frame([&](editors::Ui& ui) { ui::automation_lane_ui(view, ui, history, lane()); });
    }
};

void BM_AutomationDragFrame(benchmark::State& state) {
    Drag drag;
    float step = 1.0f;
    for (auto _ : state) {
        drag.x += step;
        step = -step;
        drag.pointer(drag.x, drag.y);
        drag.frame();
    }
    if (!drag.view.automation_drag || drag.history.undo_stack.size() != 1)
        state.SkipWithError("the drag did not run as one gesture");
}
BENCHMARK(BM_AutomationDragFrame);

void BM_PeerProjectCopyAndCompare(benchmark::State& state) {
    const History history{ drag_project() };
    for (auto _ : state) {
        Project copy = history.project;
        benchmark::DoNotOptimize(copy == history.project);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PeerProjectCopyAndCompare);

/** For reading the figure: the undo step alone that the drag frame makes,
    the lane replaced by a copy moved the other way each time, merged. */
void BM_LaneUndoStepAlone(benchmark::State& state) {
    History history{ drag_project() };
    const ui::AutomationLaneKey key = ui::AutomationLaneKey::track(history.project.tracks.front()->id,
                                                                   AutomationTarget::gain());
    AutomationLane moved[2] = { *key.find(history.project), *key.find(history.project) };
    for (std::size_t k = k_first_selected; k < k_first_selected + k_selected; ++k)
        moved[1].points[k].value += 1.0f;
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        history.edit("Move automation point", std::string(ui::k_automation_gesture_id), [&](Project& p) {
            *key.find_mut(p) = moved[which];
        });
    }
}
BENCHMARK(BM_LaneUndoStepAlone);

/** For reading the figure: the toolkit's frame painting the highlight of
    the same 100 selected points and nothing else, as each drag frame does. */
void BM_SelectedDotsAlone(benchmark::State& state) {
    Drag drag;
    for (auto _ : state) {
        drag.harness.frame([&](editors::Ui& ui) {
            editors::Painter painter = ui.painter().with_clip_rect(drag.lane().clip);
            ui::paint_selected_points(drag.view, painter, drag.history.project, drag.lane(),
                                      ui.style().visuals.selection_fill);
        });
    }
}
BENCHMARK(BM_SelectedDotsAlone);

/** For reading the figure: the headless toolkit's frame around the lane
    editor with nothing in it, which every frame of ours pays. */
void BM_EmptyToolkitFrame(benchmark::State& state) {
    editors::testing::Harness harness{ { 1600, 240 } };
    harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    for (auto _ : state)
        harness.frame([](editors::Ui&) {});
}
BENCHMARK(BM_EmptyToolkitFrame);

} // namespace
