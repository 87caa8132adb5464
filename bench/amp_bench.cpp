// The simulated amps: one second of mono audio at 48 kHz through each
// catalogue row at Gain 5, against a peer of the same shape: a drive pedal
// stage (a curve and three sections at four times the rate through the same
// 32-tap oversampler, two sections at the base rate). Read SimulatedAmp/row ÷ DriveStagePeer; the goal is at most
// twice the peer's cost (the amp runs three to five curves, a third-order
// tone stack, three sections and a sagging power amp per oversampled value).
// CoreShare is the fraction of one core the second of audio takes.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/drive_stage.hpp"
#include "orvella/dsp/simulated_amp.hpp"
#include "orvella/engine/realtime.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace orvella::dsp;

constexpr std::size_t rate = 48000;
constexpr std::size_t block = 256;

// Decaying plucked notes, a new one every quarter second.
std::vector<float> guitar() {
    std::vector<float> x(rate);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const auto t = static_cast<float>(i % 12000) / static_cast<float>(rate);
        const float hz = 110.0f * static_cast<float>(1 + (i / 12000) % 4);
        x[i] = 0.3f * std::sin(6.2831853f * hz * t) * std::exp(-4.0f * t);
    }
    return x;
}

void share(benchmark::State& state) {
    state.counters["CoreShare"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Run> void over_blocks(std::vector<float>& buffer, Run&& run) {
    for (std::size_t i = 0; i < buffer.size(); i += block) {
        run(std::span(buffer).subspan(i, block < buffer.size() - i ? block : buffer.size() - i));
    }
}

void SimulatedAmpRow(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    SimulatedAmp amp;
    amp.configure(static_cast<std::size_t>(state.range(0)) - 1, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, rate);
    const auto input = guitar();
    std::vector<float> buffer(input);
    for (auto _ : state) {
        buffer = input;
        over_blocks(buffer, [&](std::span<float> b) { amp.process(b); });
        benchmark::DoNotOptimize(buffer.data());
    }
    share(state);
}

void DriveStagePeer(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    DriveStage stage;
    stage.configure(*drive_stage_voicing(17), 0.5f, 0.5f, 0.5f, rate); // a mid section in use: all five run
    const auto input = guitar();
    std::vector<float> buffer(input);
    for (auto _ : state) {
        buffer = input;
        over_blocks(buffer, [&](std::span<float> b) { stage.process(b); });
        benchmark::DoNotOptimize(buffer.data());
    }
    share(state);
}

BENCHMARK(SimulatedAmpRow)->DenseRange(1, 13)->Unit(benchmark::kMillisecond);
BENCHMARK(DriveStagePeer)->Unit(benchmark::kMillisecond);

} // namespace
