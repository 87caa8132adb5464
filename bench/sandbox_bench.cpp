// One block's round trip through a sandboxed plug-in: the program's
// processor copies the block into the shared exchange, wakes the child's
// audio thread (here the scripted stand-in child of the tests, a real
// process applying a fixed gain) and waits for its answer. The peer is the
// block's own duration at 48 kHz, timed in the same run; the share of the
// block spent on the round trip is reported as "share_of_block" (goals:
// at most 6% at 64 frames, 2% at 256), and blocks that came back dry as
// "dry_blocks".

#include "orvella/plugins/sandbox_instance.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <vector>

#ifdef ORVELLA_SCRIPTED_HOST

namespace {

using namespace orvella::plugins;

constexpr std::uint32_t k_rate = 48000;

PluginDescriptor scripted_gain() {
    PluginDescriptor d;
    d.format = Format::Clap;
    d.id = "audio:gain=0.5";
    d.name = "Scripted";
    d.path = "/nonexistent/scripted.clap";
    return d;
}

double block_seconds(std::size_t frames) { return static_cast<double>(frames) / k_rate; }

void BM_SandboxRoundTrip(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto frames = static_cast<std::size_t>(state.range(0));
    auto instance = SandboxInstance::start(ORVELLA_SCRIPTED_HOST, scripted_gain());
    if (!instance) {
        state.SkipWithError(instance.error().message.c_str());
        return;
    }
    auto processor = (*instance)->activate(k_rate, frames);
    if (!processor) {
        state.SkipWithError(processor.error().message.c_str());
        return;
    }
    std::vector<float> left(frames), right(frames);
    std::int64_t dry = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 1.0f);
        std::fill(right.begin(), right.end(), 1.0f);
        (*processor)->process(left, right, {}, {}, {});
        dry += left[0] == 1.0f ? 1 : 0;
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double per_block = spent.count() / static_cast<double>(state.iterations());
    state.counters["share_of_block"] = per_block / block_seconds(frames);
    state.counters["dry_blocks"] = static_cast<double>(dry);
    processor->reset();
}
BENCHMARK(BM_SandboxRoundTrip)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

/** The peer: the block's duration, waited out on the same clock. */
void BM_BlockDuration(benchmark::State& state) {
    const auto frames = static_cast<std::size_t>(state.range(0));
    const auto duration = std::chrono::duration<double>(block_seconds(frames));
    for (auto _ : state) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(duration);
        while (std::chrono::steady_clock::now() < end)
            benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlockDuration)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
