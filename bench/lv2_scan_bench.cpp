// The scan of the installed LV2 bundles: each bundle scanned in a child
// process of its own that starts lilv from nothing (as scanner children do),
// per bundle, against one run of lv2ls listing every installed plug-in;
// ratio ScanChildPerBundle / Lv2ls, goal <= 1.5. This program never opens
// lilv itself, so no child inherits a loaded world.

#include "orvella/plugins/lv2_host.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace orvella::plugins;

std::vector<std::filesystem::path> installed_bundles() {
    std::vector<std::filesystem::path> bundles;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/lv2", ec))
        if (entry.is_directory() && std::filesystem::exists(entry.path() / "manifest.ttl"))
            bundles.push_back(entry.path());
    return bundles;
}

void BM_ScanChildPerBundle(benchmark::State& state) {
    const auto bundles = installed_bundles();
    if (bundles.empty()) {
        state.SkipWithError("no LV2 bundles are installed");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const std::filesystem::path& bundle = bundles[next++ % bundles.size()];
        // The benchmark process never opens lilv itself, so every child
        // starts from nothing, as a scanner child does.
        const pid_t pid = fork();
        if (pid == 0) {
            auto found = scan_lv2_bundle(bundle);
            _exit(found ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("the scan of " + bundle.string() + " failed").c_str());
            return;
        }
    }
    state.counters["bundles"] = static_cast<double>(bundles.size());
}
BENCHMARK(BM_ScanChildPerBundle)->Unit(benchmark::kMillisecond);

void BM_Lv2ls(benchmark::State& state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char name[] = "lv2ls";
    char* argv[] = { name, nullptr };
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "lv2ls", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("lv2ls is not installed (lilv-utils)");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_Lv2ls)->Unit(benchmark::kMillisecond);

} // namespace
