// A 16-channel WaveNet capture (the built-in captures' shape): the cost of
// one second of mono audio at 48 kHz through a capture set, steady and while
// the knob changes capture (both run during a change), against a floor: a
// plain 16-channel matrix-vector product per sample (one layer's 1x1 mix).
// CoreShare is the fraction of one core the second of audio takes; the
// steady goal is below 0.05. Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/capture_set.hpp"
#include "orvella/engine/realtime.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace orvella::dsp;

// Also the length of the test signal, which makes one pass of the timed loop exactly one second of
// audio.
constexpr std::uint32_t rate = 48000;
constexpr std::size_t block = 512;

// The same seed gives the same weights, so runs are comparable. The seed must not be 0: the
// xorshift below would then stay at 0.
NamRecord seeded_capture(std::uint32_t seed) {
    // With kernel size 3 each dilation d reaches back 2d samples, so ten layers reach 2046 and
    // both layer arrays together 4092, about 85 ms.
    const std::vector<int> dilations { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 };
    const auto layer = [&](int input, int head, int channels, bool bias) {
        return nlohmann::json { { "input_size", input }, { "condition_size", 1 }, { "head_size", head },
                                { "channels", channels }, { "kernel_size", 3 }, { "dilations", dilations },
                                { "activation", "Tanh" }, { "gated", false }, { "head_bias", bias } };
    };
    NamRecord r;
    r.architecture = "WaveNet";
    // The sizes must chain: the first array's 16 channels are the second's input, its head size 8
    // is the second's channel count, and the last head size 1 is the mono output.
    r.config = { { "layers", { layer(1, 8, 16, false), layer(16, 1, 8, true) } },
                 { "head", nullptr },
                 { "head_scale", 0.02 } };
    // Must match the config: 10864 weights for the first array, 2937 for the second and one for
    // the head scale.
    r.weights.resize(13802);
    for (float& w : r.weights) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Scales the 32-bit value to about -0.3 to 0.3.
        w = (static_cast<float>(seed) / 4294967296.0f - 0.5f) * 0.6f;
    }
    return r;
}

std::vector<float> guitar() {
    std::vector<float> x(rate);
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A tone near 221 Hz, struck again every 24000 samples; it decays from 0.3 to about 0.09
        // in that half second.
        x[i] = 0.3f * std::sin(0.0289f * static_cast<float>(i)) * std::exp(-0.00005f * static_cast<float>(i % 24000));
    }
    return x;
}

void run(benchmark::State& state, bool changing) {
    const orvella::engine::DenormalGuard denormals;
    auto set = CaptureSet::from_records({ seeded_capture(1), seeded_capture(2) });
    set.prepare(rate, block);
    set.warm_up(block);
    const auto input = guitar();
    std::vector<float> buffer(input);
    float knob = 0.0f;
    for (auto _ : state) {
        // Processing overwrites the buffer, so each pass starts from the same input. The sizes
        // match, so the copy needs no allocation.
        buffer = input;
        for (std::size_t i = 0; i < buffer.size(); i += block) {
            // Starts the next change as soon as a block begins with no fade running, so fades
            // follow one another almost without a gap.
            if (changing && !set.fading()) {
                knob = knob == 0.0f ? 10.0f : 0.0f;
                set.select(knob);
            }
            // 48000 is not a multiple of 512: 93 full blocks are followed by one of 384 samples.
            set.process(std::span(buffer).subspan(i, block < buffer.size() - i ? block : buffer.size() - i), false);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // The inverted rate is seconds of CPU time per pass. As a pass is one second of audio, 30 ms
    // reads as 0.03.
    state.counters["CoreShare"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Capture16_Steady(benchmark::State& state) { run(state, false); }
void Capture16_Changing(benchmark::State& state) { run(state, true); }

void PlainMix16(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    std::array<float, 256> m {};
    // Any row sums to at most 1.36, which the 0.5 below halves to 0.68, so the feedback through
    // `v` stays bounded.
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.01f * static_cast<float>(i % 17);
    const auto input = guitar();
    std::vector<float> out(input.size());
    for (auto _ : state) {
        std::array<float, 16> v {};
        for (std::size_t t = 0; t < input.size(); ++t) {
            // Kept apart from `v` because each row needs the whole previous state.
            std::array<float, 16> next {};
            for (std::size_t i = 0; i < 16; ++i) {
                float s = input[t];
                for (std::size_t j = 0; j < 16; ++j) s += m[i * 16 + j] * v[j];
                next[i] = 0.5f * s;
            }
            v = next;
            out[t] = v[0];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["CoreShare"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Capture16_Steady)->Unit(benchmark::kMillisecond);
BENCHMARK(Capture16_Changing)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainMix16)->Unit(benchmark::kMillisecond);

} // namespace
