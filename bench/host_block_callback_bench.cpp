// The window's block callback's own work on 64 inputs and 64 outputs of 256
// frames: a processor handed over every period and the peak cells of every
// channel raised, around a processor that leaves the buffers as they are.
// Its floor is a plain copy of the inputs to the outputs, which touches the
// same memory once. Target: at most 1.3 times the plain copy (the meters
// read twice the bytes the copy reads, so memory sets the floor).
//
// With the test tone on, 2 inputs and 64 outputs: the whole callback (tone,
// copies, peak cells) against a plain loop that writes the same sine into
// the first output and copies it into the others. Target: at most 1.2 times
// the plain loop.
#include "orvella/app/host_block_callback.hpp"
#include "orvella/io/audio_buffers.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

using namespace orvella;

constexpr std::uint32_t k_channels = 64;

void plain_copy(const io::BlockBuffers& b) {
    for (std::size_t c = 0; c < b.outputs.size(); ++c)
        std::memcpy(b.outputs[c], b.inputs[c], b.frames * sizeof(float));
}

/** Leaves the outputs as the last period wrote them: what is timed is the
    callback's own share. */
class IdleProcessor final : public io::AudioCallback {
public:
    void process(io::BlockBuffers&, const io::BlockInfo&) override {}
};

io::AudioBuffers filled_buffers(std::uint64_t frames) {
    io::AudioBuffers buffers(k_channels, k_channels, frames);
    auto block = buffers.block(frames);
    for (std::size_t c = 0; c < k_channels; ++c)
        for (std::uint64_t i = 0; i < frames; ++i)
            block.inputs[c][i] = block.outputs[c][i] = static_cast<float>((i * 7 + c * 13) % 97) / 97.0f - 0.5f;
    return buffers;
}

/** One stream opened at 48000 Hz with `inputs` inputs and 64 outputs, its
    callback around an idle processor, the host's ring ends kept. */
struct Opened {
    Opened(std::uint64_t frames, std::uint32_t inputs, bool tone) {
        auto [to, from_host] = engine::make_ring<app::BlockProcessor>(2);
        auto [to_host, from] = engine::make_ring<app::BlockProcessor>(2);
        to_audio = std::move(to);
        from_audio = std::move(from);
        builder.emplace([](const io::StreamInfo&) { return std::make_unique<IdleProcessor>(); }, std::move(from_host),
                        std::move(to_host), std::make_shared<std::atomic<bool>>(tone));
        io::StreamInfo info;
        info.sample_rate = 48000;
        info.buffer_size = static_cast<std::uint32_t>(frames);
        info.inputs = inputs;
        info.outputs = k_channels;
        callback = builder->take(info);
    }
    app::ProcessorProducer to_audio;
    app::ProcessorConsumer from_audio;
    std::optional<app::HostStreamBuilder> builder;
    std::unique_ptr<io::AudioCallback> callback;
};

void BM_PlainCopy(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    io::AudioBuffers buffers = filled_buffers(frames);
    for (auto _ : state) {
        auto block = buffers.block(frames);
        plain_copy(block);
        benchmark::ClobberMemory();
    }
}

void BM_HandOverAndMeters(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    io::AudioBuffers buffers = filled_buffers(frames);
    Opened opened(frames, k_channels, false);
    auto& [to_audio, from_audio, builder, callback] = opened;
    app::BlockProcessor spare = std::make_unique<IdleProcessor>();
    for (auto _ : state) {
        // The host's side of a tab switch, on every period: the spare goes
        // in, the one it replaced comes back and becomes the next spare.
        (void)to_audio.push(std::move(spare));
        auto block = buffers.block(frames);
        callback->process(block, io::BlockInfo{ 0, 48000 });
        spare = std::move(*from_audio.pop());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(builder->meters()->outputs->take(0));
}

constexpr std::uint32_t k_tone_inputs = 2;

io::AudioBuffers tone_buffers(std::uint64_t frames) {
    io::AudioBuffers buffers(k_tone_inputs, k_channels, frames);
    auto block = buffers.block(frames);
    for (std::size_t c = 0; c < k_tone_inputs; ++c)
        for (std::uint64_t i = 0; i < frames; ++i)
            block.inputs[c][i] = static_cast<float>((i * 5 + c * 3) % 89) / 89.0f - 0.5f;
    return buffers;
}

void BM_PlainToneLoop(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    io::AudioBuffers buffers = tone_buffers(frames);
    float phase = 0.0f;
    const float step = 440.0f / 48000.0f;
    for (auto _ : state) {
        auto block = buffers.block(frames);
        float* first = block.outputs[0];
        for (std::uint64_t i = 0; i < frames; ++i) {
            first[i] = std::sin(6.2831855f * phase) * 0.12589255f;
            phase += step;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        for (std::size_t c = 1; c < block.outputs.size(); ++c)
            std::memcpy(block.outputs[c], first, frames * sizeof(float));
        benchmark::ClobberMemory();
    }
}

void BM_ToneCallback(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    io::AudioBuffers buffers = tone_buffers(frames);
    Opened opened(frames, k_tone_inputs, true);
    for (auto _ : state) {
        auto block = buffers.block(frames);
        opened.callback->process(block, io::BlockInfo{ 0, 48000 });
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(opened.builder->meters()->outputs->take(0));
}

BENCHMARK(BM_PlainCopy)->Arg(256);
BENCHMARK(BM_HandOverAndMeters)->Arg(256);
BENCHMARK(BM_PlainToneLoop)->Arg(256);
BENCHMARK(BM_ToneCallback)->Arg(256);

} // namespace
