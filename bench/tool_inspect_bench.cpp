// The assistant's project inspection at full detail on the large project,
// next to the project file writer on the same project: both walk every
// track, clip and insert and produce one JSON document.
#include "large_project.hpp"

#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/ui/control/project_inspection.hpp"

#include <benchmark/benchmark.h>

namespace orvella {
namespace {

ui::Document& large_document() {
    static ui::Document document =
        ui::Document::create(bench::large_project(), std::nullopt, ui::AppFolders{}, false);
    return document;
}

void BM_InspectProjectFull(benchmark::State& state) {
    const ui::Document& document = large_document();
    for (auto _ : state) {
        auto text = ui::inspect_project_json(document, true).dump();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_InspectProjectFull)->Unit(benchmark::kMillisecond);

void BM_InspectProjectFullValue(benchmark::State& state) {
    const ui::Document& document = large_document();
    for (auto _ : state) {
        auto value = ui::inspect_project_json(document, true);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_InspectProjectFullValue)->Unit(benchmark::kMillisecond);

void BM_ProjectWriterPeer(benchmark::State& state) {
    const Project& project = large_document().project();
    for (auto _ : state) {
        auto text = project_to_json(project);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ProjectWriterPeer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
