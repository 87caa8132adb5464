// Eight synthesizers at their defaults, each holding 16 notes (128 voices of
// two unison saws), rendering one second at 48 kHz in 64-frame blocks on one
// thread. One iteration is one second of audio, so its time is the share of
// one core that the 128 voices need (goal: under 25 %); `voices_per_core` is
// how many such voices one core runs in real time. The peer is a floor: the
// same 256 saw phases without band limiting, envelopes, filter or
// modulation. Read Synth_128Voices / PlainSawBank.

#include "orvella/dsp/synth.hpp"
#include "orvella/engine/realtime.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace orvella::dsp;

constexpr std::uint32_t rate = 48000;
constexpr std::size_t block = 64;
constexpr std::size_t synths = 8;
constexpr std::size_t notes = 16;

void Synth_128Voices(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    std::vector<std::unique_ptr<Synth>> bank;
    for (std::size_t s = 0; s < synths; ++s) {
        auto synth = std::make_unique<Synth>();
        synth->prepare(rate, block);
        for (std::size_t n = 0; n < notes; ++n) {
            synth->note_on(0, static_cast<std::uint8_t>(40 + 2 * n + s), 100);
        }
        bank.push_back(std::move(synth));
    }
    std::array<float, block> left{}, right{};
    for (auto _ : state) {
        for (std::size_t at = 0; at < rate; at += block) {
            for (auto& synth : bank) {
                synth->process(left, right);
                benchmark::DoNotOptimize(left.data());
            }
        }
    }
    state.counters["voices_per_core"] = benchmark::Counter(
        static_cast<double>(synths * notes), benchmark::Counter::kIsIterationInvariantRate);
}

void PlainSawBank(benchmark::State& state) {
    constexpr std::size_t oscillators = synths * notes * 2;
    std::array<float, oscillators> phase{}, increment{};
    for (std::size_t i = 0; i < oscillators; ++i) {
        increment[i] = (110.0f + static_cast<float>(i)) / static_cast<float>(rate);
    }
    std::array<float, block> left{}, right{};
    for (auto _ : state) {
        for (std::size_t at = 0; at < rate; at += block) {
            for (std::size_t s = 0; s < synths; ++s) {
                left.fill(0.0f);
                right.fill(0.0f);
                for (std::size_t o = s * notes * 2; o < (s + 1) * notes * 2; ++o) {
                    float p = phase[o];
                    const float gain = (o & 1) ? 0.7f : 0.3f;
                    for (std::size_t i = 0; i < block; ++i) {
                        const float v = 2.0f * p - 1.0f;
                        left[i] += v * gain;
                        right[i] += v * (1.0f - gain);
                        p += increment[o];
                        p -= p >= 1.0f ? 1.0f : 0.0f;
                    }
                    phase[o] = p;
                }
                benchmark::DoNotOptimize(left.data());
                benchmark::DoNotOptimize(right.data());
            }
        }
    }
    state.counters["voices_per_core"] = benchmark::Counter(
        static_cast<double>(synths * notes), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(Synth_128Voices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainSawBank)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
