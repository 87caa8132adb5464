// Starting a sandboxed plug-in: the program started as `plugin-host`, the
// test gain plug-in loaded in it and the `Load` answered. The peer is the
// same program started for `orvella help` and waited for, timed in the same
// run and reported beside it as "ratio_to_help" (goal: at most 1.5).

#include "orvella/plugins/sandbox_instance.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

#if defined(ORVELLA_PROGRAM) && defined(ORVELLA_TEST_CLAP_FULL)

namespace {

using namespace orvella::plugins;

bool run_help() {
    char* argv[] = { const_cast<char*>(ORVELLA_PROGRAM), const_cast<char*>("help"), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ORVELLA_PROGRAM, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && status == 0;
}

void BM_SandboxedPluginStart(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    PluginDescriptor gain;
    gain.format = Format::Clap;
    gain.id = "orvella.test.gain";
    gain.name = "Gain";
    gain.path = ORVELLA_TEST_CLAP_FULL;
    using Clock = std::chrono::steady_clock;
    Clock::duration sandboxed{};
    Clock::duration peer{};
    for (auto _ : state) {
        const auto start = Clock::now();
        auto instance = SandboxInstance::start(ORVELLA_PROGRAM, gain);
        sandboxed += Clock::now() - start;
        if (!instance) {
            state.SkipWithError(instance.error().message.c_str());
            return;
        }
        state.PauseTiming();
        instance->reset();  // the child ends on its own once its input closes
        const auto peer_start = Clock::now();
        if (!run_help()) {
            state.SkipWithError("orvella help failed");
            return;
        }
        peer += Clock::now() - peer_start;
        state.ResumeTiming();
    }
    if (peer.count() > 0)
        state.counters["ratio_to_help"] = std::chrono::duration<double>(sandboxed).count() /
                                          std::chrono::duration<double>(peer).count();
}
BENCHMARK(BM_SandboxedPluginStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerProgramHelp(benchmark::State& state) {
    for (auto _ : state) {
        if (!run_help()) {
            state.SkipWithError("orvella help failed");
            return;
        }
    }
}
BENCHMARK(BM_PeerProgramHelp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

#endif
