// The guard's fixed cost per period against calling the same callback
// directly. Target: under 0.5 us per period more than the direct call.
#include "orvella/io/audio_buffers.hpp"
#include "orvella/io/callback_guard.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace orvella::io;

// Light work that still touches every sample: each output is an input at half level.
class CopyCallback final : public AudioCallback {
public:
    void process(BlockBuffers& b, const BlockInfo&) override {
        for (std::size_t c = 0; c < b.outputs.size(); ++c) {
            // Inputs repeat when there are more outputs: with one input, outputs 0 and 1 both read
            // input 0. At least one input is required, since the index is taken modulo their
            // count.
            const float* in = b.inputs[c % b.inputs.size()];
            float* out = b.outputs[c];
            for (std::uint64_t i = 0; i < b.frames; ++i)
                out[i] = in[i] * 0.5f;
        }
    }
};

void BM_DirectCall(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    AudioBuffers buffers(2, 2, frames);
    CopyCallback callback;
    for (auto _ : state) {
        // Made inside the loop in both benchmarks, so its cost cancels when they are compared.
        auto block = buffers.block(frames);
        callback.process(block, BlockInfo { 0, 48000 });
        benchmark::ClobberMemory();
    }
}

void BM_GuardedCall(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    AudioBuffers buffers(2, 2, frames);
    CallbackGuard guard(std::make_unique<CopyCallback>(), std::make_shared<StreamStatus>(), 48000);
    for (auto _ : state) {
        auto block = buffers.block(frames);
        guard.run(block);
        benchmark::ClobberMemory();
    }
}

// Two block lengths help tell a fixed cost per call from one that grows with the frames.
BENCHMARK(BM_DirectCall)->Arg(64)->Arg(256);
BENCHMARK(BM_GuardedCall)->Arg(64)->Arg(256);

} // namespace
