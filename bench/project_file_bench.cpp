// Saving and loading the project file of a large project, with the floors
// they are measured against: the tree library's own dump and parse of the
// same document, and a plain copy of its bytes. Bytes per second are the
// file's size; the autosave case is one whole stall of the interface thread
// (serialise, write, sync, rename).
#include "large_project.hpp"

#include "orvella/core/history.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/core/project_file/project_writer.hpp"

#include "scratch_dir.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <stdlib.h>

namespace orvella {
namespace {

const std::string& fixture_text() {
    static const std::string text = *project_to_json(bench::large_project());
    return text;
}

using bench::ScratchDir;

void BM_WriteProjectText(benchmark::State& state) {
    const Project& p = bench::large_project();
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
        Project p = bench::large_project();
        p.name = "Version " + std::to_string(n);
        (void)save_project_file(p, target);
    }
    for (auto _ : state) {
        auto saved = save_project_file(bench::large_project(), target);
        benchmark::DoNotOptimize(saved);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture_text().size()));
}
BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMillisecond);

// One autosave as the interface thread feels it.
void BM_AutosaveStall(benchmark::State& state) {
    ScratchDir dir;
    History history(bench::large_project());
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
