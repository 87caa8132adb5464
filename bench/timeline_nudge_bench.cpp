// Nudging every clip of a 2,000-clip project (100 tracks of 20) one grid
// step through the App's action, as a held key does: the timeline's context
// and one merged undo step (copy, move, both normalisation passes, compare),
// next to Project::move_clips alone on the same clips. Read ours ÷ peer;
// the goal is at most 1.3.
#include "large_project.hpp"
#include "quiet_engine.hpp"

#include "orvella/ui/frame/app.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace orvella {
namespace {

constexpr int k_tracks = 100;
constexpr int k_clips = 20;

Project two_thousand_clips() { return bench::take_tracks_project("Nudge", k_tracks, k_clips); }

std::vector<std::uint64_t> every_clip(const Project& p) {
    std::vector<std::uint64_t> ids;
    for (const auto& track : p.tracks)
        for (const Clip& clip : track->clips)
            ids.push_back(clip.id);
    return ids;
}

void BM_NudgeRightAction(benchmark::State& state) {
    ui::DocumentEnv env = ui::DocumentEnv::system();
    env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
    ui::AppStart start;
    start.environment.plugins_allowed = false;
    start.document_env = [env] { return env; };
    start.document =
        std::make_shared<ui::Document>(ui::Document::create(two_thousand_clips(), std::nullopt, ui::AppFolders{},
                                                            false, env));
    ui::App app = ui::App::create(std::move(start));
    editors::Ui ui;
    app.run_action(ui, ui::Action::SelectAll);
    for (auto _ : state)
        app.run_action(ui, ui::Action::NudgeRight);
    benchmark::DoNotOptimize(app.document()->project().tracks.front()->clips.front().start);
}
BENCHMARK(BM_NudgeRightAction)->Unit(benchmark::kMillisecond);

void BM_MoveClipsPeer(benchmark::State& state) {
    Project p = two_thousand_clips();
    const std::vector<std::uint64_t> ids = every_clip(p);
    for (auto _ : state)
        p.move_clips(ids, 24000, 0);
    benchmark::DoNotOptimize(p.tracks.front()->clips.front().start);
}
BENCHMARK(BM_MoveClipsPeer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
