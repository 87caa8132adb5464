// Saving and loading the project file of a large project, with the floors
// they are measured against: the tree library's own dump and parse of the
// same document, and a plain copy of its bytes. Bytes per second are the
// file's size; the autosave case is one whole stall of the interface thread
// (serialise, write, sync, rename).
#include "orvella/core/history.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/core/project_file/project_writer.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <stdlib.h>

namespace orvella {
namespace {

// The large project of the model benchmark: 500 tracks, each with 20 audio
// clips, 4 inserts of 20 parameters, 2 automation lanes of 500 points and
// one MIDI clip of 500 notes.
Project large_project() {
    Project p = Project::create("Large", 48000);
    p.sources[p.alloc_id()] = Source{
        .path = "Audio Files/take.wav", .channels = 2, .sample_rate = 48000, .frames = 48000 * 600
    };
    const std::uint64_t source = 1;
    for (int t = 0; t < 500; ++t) {
        std::uint64_t id = p.add_track("Track " + std::to_string(t));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < 20; ++c)
            track.clips.push_back(Clip{ .id = p.alloc_id(),
                                        .source = source,
                                        .name = "take",
                                        .start = static_cast<std::uint64_t>(c) * 96000,
                                        .offset = 0,
                                        .length = 90000,
                                        .fade_in = 64,
                                        .fade_out = 64 });
        for (int i = 0; i < 4; ++i) {
            Insert insert{ .id = p.alloc_id(), .effect = "eq" };
            for (int k = 0; k < 20; ++k)
                insert.params["param " + std::to_string(k)] = 0.5f * k;
            track.inserts.push_back(std::move(insert));
        }
        for (auto target : { AutomationTarget::gain(), AutomationTarget::pan() }) {
            AutomationLane lane{ .target = target };
            for (int k = 0; k < 500; ++k)
                lane.points.push_back(
                    { .time = static_cast<std::uint64_t>(k) * 4800, .value = 0.001f * k });
            track.automation.push_back(std::move(lane));
        }
        NoteList notes;
        for (int n = 0; n < 500; ++n)
            notes.push_back({ .start = static_cast<std::uint64_t>(n) * 2400,
                              .length = 1200,
                              .key = static_cast<std::uint8_t>(36 + n % 48),
                              .velocity = 100 });
        p.add_midi_clip(id, 2'000'000, 1'200'000, std::move(notes));
    }
    return p;
}

const Project& fixture() {
    static const Project project = large_project();
    return project;
}

const std::string& fixture_text() {
    static const std::string text = *project_to_json(fixture());
    return text;
}

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvella-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

void BM_WriteProjectText(benchmark::State& state) {
    const Project& p = fixture();
    for (auto _ : state) {
        auto text = project_to_json(p);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture_text().size()));
}
BENCHMARK(BM_WriteProjectText)->Unit(benchmark::kMillisecond);

void BM_TreeDumpPeer(benchmark::State& state) {
    const nlohmann::json tree = nlohmann::json::parse(fixture_text());
    for (auto _ : state) {
        std::string text = tree.dump(2);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture_text().size()));
}
BENCHMARK(BM_TreeDumpPeer)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state) {
    const std::string& text = fixture_text();
    for (auto _ : state) {
        auto project = project_from_json(text);
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

void BM_TreeParsePeer(benchmark::State& state) {
    const std::string& text = fixture_text();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TreeParsePeer)->Unit(benchmark::kMillisecond);

void BM_CopyTextFloor(benchmark::State& state) {
    const std::string& text = fixture_text();
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CopyTextFloor)->Unit(benchmark::kMillisecond);

// A save over an existing file with 30 versions kept: backup copy, two reads
// and a byte compare, then the synced atomic write.
void BM_SaveProjectFile(benchmark::State& state) {
    ScratchDir dir;
    std::filesystem::path target = dir.path / "song.kesto";
    for (int n = 0; n < 31; ++n) {
        Project p = fixture();
        p.name = "Version " + std::to_string(n);
        (void)save_project_file(p, target);
    }
    for (auto _ : state) {
        auto saved = save_project_file(fixture(), target);
        benchmark::DoNotOptimize(saved);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture_text().size()));
}
BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMillisecond);

// One autosave as the interface thread feels it.
void BM_AutosaveStall(benchmark::State& state) {
    ScratchDir dir;
    History history(fixture());
    AutosaveState autosave = AutosaveState::create(true, AutosaveState::Clock::time_point{});
    auto now = AutosaveState::Clock::time_point{} + std::chrono::hours(1);
    for (auto _ : state) {
        autosave.last_count = history.change_count + 1; // due every time
        now += std::chrono::minutes(1);
        auto outcome = autosave_tick(autosave, history, dir.path / "song.kesto.autosave", now);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_AutosaveStall)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
