// One drag frame of the timeline's MoveClips gesture on 100 tracks of 20
// clips: the snap context, the row under the pointer, the working copy from
// the origin with the move applied, and the status label. The peer is the
// least any frame must do: a project copy and Project::move_clips called
// directly. Read ours ÷ peer.
//
// One frame of a rubber band over the same project, from the first row to
// the last across half the clips, widened for group editing, against a bare
// copy of the project. Read BM_MarqueeFrame ÷ BM_PeerProjectCopy.
#include "large_project.hpp"

#include "orvella/ui/timeline/gestures/gestures.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace orvella;
using namespace orvella::ui;

constexpr int k_tracks = 100;
constexpr int k_clips = 20;

Project make_project() { return bench::take_tracks_project("Drag", k_tracks, k_clips); }

struct Drag {
    Project project = make_project();
    TimelineView view = TimelineView::create(nullptr);
    TimelineGesture gesture;
    std::vector<std::uint64_t> selected;

    Drag() {
        lay_out_rows(view, project);
        // Four clips on two neighbouring tracks, dragged one row down.
        for (const int t : { 40, 41 })
            for (const int c : { 5, 6 })
                selected.push_back(project.tracks[static_cast<std::size_t>(t)]->clips[static_cast<std::size_t>(c)].id);
        view.selected_clips = selected;
        gesture.kind = GestureKind::MoveClips;
        gesture.anchor = selected.front();
        gesture.origin = project;
        gesture.press = { 500.0f, 40.0f * 72.0f + 30.0f };
    }
};

void run_frame(benchmark::State& state, const TimelineSettings& settings) {
    Drag d;
    const float y = 41.0f * 72.0f + 30.0f;
    for (auto _ : state) {
        SnapContext snap(settings, d.gesture.origin, 0, d.view.selected_clips, d.view.samples_per_pixel);
        const std::int64_t rows = track_offset_of(d.view, d.gesture.origin, d.gesture.anchor, y);
        d.view.preview_project = drag_frame(d.gesture, d.view.selected_clips, d.view.samples_per_pixel, 61.5f,
                                            y - d.gesture.press.y, rows, settings.edit_mode, snap);
        std::string status = gesture_status(d.gesture, *d.view.preview_project, d.view.selected_clips);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(d.view.preview_project);
    }
}

void BM_MoveClipsDragFrame(benchmark::State& state) { run_frame(state, TimelineSettings{}); }
BENCHMARK(BM_MoveClipsDragFrame);

void BM_MoveClipsDragFrameSnapping(benchmark::State& state) {
    TimelineSettings settings;
    settings.snap = true;
    run_frame(state, settings);
}
BENCHMARK(BM_MoveClipsDragFrameSnapping);

void BM_PeerCopyAndMoveClips(benchmark::State& state) {
    Drag d;
    std::optional<Project> preview;
    for (auto _ : state) {
        Project work = d.gesture.origin;
        work.move_clips(d.selected, 24600, 1);
        preview = std::move(work);
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_PeerCopyAndMoveClips);

void BM_MarqueeFrame(benchmark::State& state) {
    Drag d;
    const editors::Rect canvas{ { 0.0f, 0.0f }, { 2000.0f, 1000.0f } };
    const ViewMapping mapping{ 0.0, d.view.samples_per_pixel, canvas.min.x };
    std::vector<std::uint64_t> selected;
    for (auto _ : state) {
        selected = marquee_clips(d.view, d.project, mapping, canvas, { 1800.0f, 10.0f }, { 200.0f, 99.0f * 72.0f });
        selected = d.project.group_edit_selection(selected);
        benchmark::DoNotOptimize(selected);
    }
    state.counters["clips"] = static_cast<double>(selected.size());
}
BENCHMARK(BM_MarqueeFrame);

void BM_PeerProjectCopy(benchmark::State& state) {
    Drag d;
    std::optional<Project> copy;
    for (auto _ : state) {
        copy = d.project;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PeerProjectCopy);

} // namespace
