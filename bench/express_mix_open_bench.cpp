// Opening an Express Mix run on 200 tracks, each with a few inserts, sends
// and an automation lane: BM_OpenExpressMix builds the rows with their
// baselines, BM_PeerProjectCopy copies the same project, every track made a
// copy of its own (what a snapshot for undo costs once the tracks change).
// Read ours ÷ peer; the goal is at most 3.

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace orvella;

const Project& song() {
    static const Project p = [] {
        Project p = Project::create("Bench", 48000);
        const std::uint64_t room = p.add_track("Room");
        p.track_mut(room)->kind = TrackKind::Bus;
        p.track_mut(room)->prepared = Prepared{ .instrument = "space_room" };
        for (int i = 0; i < 200; ++i) {
            const std::uint64_t id = p.add_track("Track " + std::to_string(i));
            Track& t = *p.track_mut(id);
            for (const char* effect : { "channel", "eq", "compressor" }) {
                Insert insert;
                insert.id = p.alloc_id();
                insert.effect = effect;
                insert.params = { { "gain", 0.5f }, { "freq", 1000.0f }, { "q", 0.7f } };
                t.inserts.push_back(insert);
            }
            t.sends.push_back(TrackSend{ .target = room });
            AutomationLane lane;
            t.automation.push_back(lane);
        }
        return p;
    }();
    return p;
}

std::vector<std::uint64_t> audio_ids() {
    std::vector<std::uint64_t> ids;
    for (const auto& t : song().tracks)
        if (t->kind == TrackKind::Audio)
            ids.push_back(t->id);
    return ids;
}

void BM_OpenExpressMix(benchmark::State& state) {
    const std::vector<std::uint64_t> ids = audio_ids();
    for (auto _ : state) {
        ui::ExpressMixState s;
        ui::open_express_mix(s, song(), ids, ui::ExpressMixMode::Both);
        benchmark::DoNotOptimize(s.rows.data());
    }
}
BENCHMARK(BM_OpenExpressMix);

void BM_PeerProjectCopy(benchmark::State& state) {
    for (auto _ : state) {
        Project copy = song();
        for (auto& t : copy.tracks)
            benchmark::DoNotOptimize(&t.make_mut());
        benchmark::DoNotOptimize(copy.tracks.data());
    }
}
BENCHMARK(BM_PeerProjectCopy);

} // namespace
