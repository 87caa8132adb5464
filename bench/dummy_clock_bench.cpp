// How well the dummy back-end keeps time: 64-frame periods at 48 kHz for 10 s,
// reporting the mean period error (%) and the xruns, next to a naive loop
// that sleeps one period after each block and so drifts by its own overhead.
// Targets: mean error under 0.5 %, no xruns.
#include "orvella/io/backend.hpp"
#include "orvella/io/dummy_backend.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace orvella::io;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t k_frames = 64;
constexpr double k_rate = 48000.0;
constexpr auto k_run = std::chrono::seconds(10);

class NullCallback final : public AudioCallback {
public:
    void process(BlockBuffers& b, const BlockInfo&) override { b.silence_outputs(); }
};

void BM_DummyClock(benchmark::State& state) {
    DummyBackend backend;
    StreamConfig config;
    config.buffer_size = k_frames;
    config.inputs = 2;
    config.outputs = 2;
    for (auto _ : state) {
        auto stream = open_stream(backend, config, std::make_unique<NullCallback>());
        if (!stream) {
            state.SkipWithError(stream.error().message().c_str());
            return;
        }
        const auto start = Clock::now();
        const auto first = (*stream)->status().cycles.load();
        std::this_thread::sleep_for(k_run);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cycles = static_cast<double>((*stream)->status().cycles.load() - first);
        const double expected = seconds * k_rate / k_frames;
        state.counters["period_error_pct"] = std::abs(expected - cycles) / expected * 100.0;
        state.counters["xruns"] = static_cast<double>((*stream)->status().xruns.load());
    }
}

void BM_NaiveSleepLoop(benchmark::State& state) {
    const auto period = std::chrono::nanoseconds(
        static_cast<std::int64_t>(std::llround(k_frames / k_rate * 1e9)));
    for (auto _ : state) {
        const auto start = Clock::now();
        double cycles = 0;
        while (Clock::now() - start < k_run) {
            std::this_thread::sleep_for(period);
            ++cycles;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double expected = seconds * k_rate / k_frames;
        state.counters["period_error_pct"] = std::abs(expected - cycles) / expected * 100.0;
    }
}

BENCHMARK(BM_DummyClock)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_NaiveSleepLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
