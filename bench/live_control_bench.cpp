// One frame of automation writing with 8 controls written at once, on a
// project of 100 tracks and 2,000 clips, next to its floor: the same spans
// written between a bare copy and comparison of that project, which every
// undo step pays. The frame should stay within 1.5 times the floor: only the
// written tracks may be copied, and the document's own work must stay small.
#include "quiet_engine.hpp"

#include "orvella/ui/document/document.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace orvella {
namespace {

constexpr int k_tracks = 100;
constexpr int k_written = 8;

Project two_thousand_clips() {
    Project p = Project::create("Writing", 48000);
    p.sources[p.alloc_id()] = Source{ .path = "Audio Files/take.wav", .channels = 2, .sample_rate = 48000,
                                      .frames = 48000 * 600 };
    for (int t = 0; t < k_tracks; ++t) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(t));
        Track& track = *p.track_mut(id);
        track.automation_mode = AutomationMode::Latch;
        for (int c = 0; c < 20; ++c)
            track.clips.push_back(Clip{ .id = p.alloc_id(),
                                        .source = 1,
                                        .name = "take",
                                        .start = static_cast<std::uint64_t>(c) * 96000,
                                        .length = 90000 });
        for (auto target : { AutomationTarget::gain(), AutomationTarget::pan() }) {
            AutomationLane lane{ .target = target };
            for (int k = 0; k < 200; ++k)
                lane.points.push_back({ .time = static_cast<std::uint64_t>(k) * 9600, .value = 0.001f * k });
            track.automation.push_back(std::move(lane));
        }
    }
    return p;
}

struct Writing {
    ui::Document doc;
    std::vector<ChainOwner> owners;

    Writing()
        : doc([] {
              ui::DocumentEnv env = ui::DocumentEnv::system();
              env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
              return ui::Document::create(two_thousand_clips(), std::nullopt, ui::AppFolders{}, false, env);
          }()) {
        doc.history.limit = 4;
        set_transport(48000);
        doc.poll_automation(48000, true);
        for (int i = 0; i < k_written; ++i) {
            owners.push_back(ChainOwner::track(doc.project().tracks[static_cast<std::size_t>(i * 12)]->id));
            doc.write_automation(owners.back(), AutomationTarget::gain(), ui::ControlPhase::Changed, -6.0f);
        }
    }
    void set_transport(std::uint64_t position) {
        static_cast<bench::QuietEngine&>(*doc.engine).shown = { true, position, 0 };
    }
};

void BM_BareCopyAndCompare(benchmark::State& state) {
    // The same 8 spans written straight into a copy-on-write project between
    // its copy and the comparison, without the document's edit road.
    Writing w;
    Project p = w.doc.project();
    std::int64_t frame = 0;
    for (auto _ : state) {
        const float value = (++frame & 1) != 0 ? -3.0f : -6.0f;
        Project before = p;
        for (const ChainOwner& owner : w.owners)
            AutomationLane::write_span(p.track_mut(owner.id)->automation.front().points, 48000, 49600, value);
        benchmark::DoNotOptimize(before == p);
    }
}
BENCHMARK(BM_BareCopyAndCompare)->Unit(benchmark::kMicrosecond);

void BM_WriteEightControlsOneFrame(benchmark::State& state) {
    Writing w;
    std::int64_t frame = 0;
    for (auto _ : state) {
        // Each frame writes a new value over the same span: the playhead
        // steps back (which writes nothing) and forward again, so the lanes
        // keep their size however long the benchmark runs.
        const float value = (++frame & 1) != 0 ? -3.0f : -6.0f;
        for (const ChainOwner& owner : w.owners)
            w.doc.write_automation(owner, AutomationTarget::gain(), ui::ControlPhase::Changed, value);
        w.doc.poll_automation(48000, true);
        w.doc.poll_automation(49600, true);
    }
    state.counters["undo_steps"] = static_cast<double>(w.doc.history.undo_stack.size());
}
BENCHMARK(BM_WriteEightControlsOneFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
