// The frame's poll of file dialogs that have not answered, against the
// plain hash look-ups it rests on: 16 keys polled each iteration through the
// service, and 16 `std::unordered_map` finds of the same keys. Read ours ÷
// peer; the goal is at most 2.
#include "orvella/ui/dialogs/file_dialogs.hpp"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace orvella;

std::vector<std::string> keys() {
    std::vector<std::string> k{ "save-project", "open-project", "open-project-tab", "archive", "import-midi",
                                "export-midi",  "export-track", "reference",        "locate",  "rig-ir",
                                "plugin-folder", "trigger-own-file", "nam-folder" };
    // Effect file slots are keyed by owner, insert and slot: longer than a
    // short string's own storage.
    for (int i = 0; i < 3; ++i)
        k.push_back("effect-file:track:" + std::to_string(40 + i) + ":insert:7:impulse");
    return k;
}

void BM_PollUnansweredDialogs(benchmark::State& state) {
    // Workers are kept, never run: every slot stays pending.
    std::vector<std::function<void()>> kept;
    ui::FileDialogService::Options options;
    options.start_thread = [&kept](std::function<void()> work) -> Status<std::string> {
        kept.push_back(std::move(work));
        return k_ok;
    };
    ui::FileDialogService service(std::move(options));
    const auto all = keys();
    for (const std::string& key : all) {
        ui::FileDialogLaunch launch;
        launch.key = key;
        (void)service.open(std::move(launch));
    }
    for (auto _ : state)
        for (const std::string& key : all)
            benchmark::DoNotOptimize(service.take_answer(key));
}
BENCHMARK(BM_PollUnansweredDialogs);

void BM_UnorderedMapFinds(benchmark::State& state) {
    std::unordered_map<std::string, std::shared_ptr<int>> map;
    const auto all = keys();
    for (const std::string& key : all)
        map.emplace(key, std::make_shared<int>(0));
    for (auto _ : state)
        for (const std::string& key : all)
            benchmark::DoNotOptimize(map.find(key));
}
BENCHMARK(BM_UnorderedMapFinds);

} // namespace
