// The reverb: the cost of one second of stereo audio at 48 kHz in each space
// (Room, Hall, Space, Plate, Spring, Shimmer) with the spectra off, and Hall
// with the spectra and the Vintage colour on. The peer is a floor: a plain
// sixteen-line feedback delay network of the same line lengths, with a
// one-pole damping per line and the same Hadamard mixing, but without
// modulation, early reflections, diffusers, crossovers or output filters.
// Read Reverb_Hall / PlainNetwork. Flush-to-zero is set as on the engine's
// threads.

#include "orvella/dsp/reverb.hpp"
#include "orvella/engine/realtime.hpp"

#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace orvella::dsp;

using orvella::bench::block;
using orvella::bench::frames;
using orvella::bench::rate;
using orvella::bench::StereoAudio;

const StereoAudio& audio() {
    static const StereoAudio a = orvella::bench::steady_mix();
    return a;
}

void run_reverb(benchmark::State& state, float space, bool display, float colour) {
    Reverb reverb;
    reverb.prepare(rate, block);
    reverb.set_param(Reverb::type, space);
    reverb.set_param(Reverb::color, colour);
    reverb.set_param(Reverb::mix, 50);
    reverb.set_display(display);
    orvella::bench::process_on(state, audio(), reverb);
}

void BM_Reverb_Room(benchmark::State& s) {
    run_reverb(s, 0, false, 0);
}
void BM_Reverb_Hall(benchmark::State& s) {
    run_reverb(s, 1, false, 0);
}
void BM_Reverb_Space(benchmark::State& s) {
    run_reverb(s, 2, false, 0);
}
void BM_Reverb_Plate(benchmark::State& s) {
    run_reverb(s, 3, false, 0);
}
void BM_Reverb_Spring(benchmark::State& s) {
    run_reverb(s, 4, false, 0);
}
void BM_Reverb_Shimmer(benchmark::State& s) {
    run_reverb(s, 5, false, 0);
}
void BM_Reverb_HallVintageWithSpectra(benchmark::State& s) {
    run_reverb(s, 1, true, 2);
}
BENCHMARK(BM_Reverb_Room)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverb_Hall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverb_Space)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverb_Plate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverb_Spring)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverb_Shimmer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverb_HallVintageWithSpectra)->Unit(benchmark::kMicrosecond);

void BM_PlainNetwork(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    constexpr std::array<float, 16> times_ms{ 23.3f, 26.9f, 29.7f, 33.1f, 36.7f, 40.9f,
                                              44.3f, 48.7f, 53.9f, 58.1f, 63.7f, 69.1f,
                                              74.3f, 80.9f, 87.7f, 95.3f };
    std::array<std::vector<float>, 16> lines;
    std::array<std::size_t, 16> positions{};
    std::array<float, 16> gains{};
    std::array<float, 16> damped{};
    for (std::size_t i = 0; i < 16; ++i) {
        const float length = times_ms[i] * 1.1f * 0.001f * rate;
        lines[i].assign(static_cast<std::size_t>(length), 0.0f);
        gains[i] = std::pow(10.0f, -3.0f * length / rate / 2.0f);
    }
    const StereoAudio& a = audio();
    std::vector<float> left = a.left, right = a.right;
    for (auto _ : state) {
        for (std::size_t f = 0; f < frames; ++f) {
            std::array<float, 16> o{};
            for (std::size_t i = 0; i < 16; ++i) {
                o[i] = lines[i][positions[i]] * gains[i];
            }
            for (std::size_t half = 1; half < 16; half *= 2) {
                for (std::size_t i = 0; i < 16; i += 2 * half) {
                    for (std::size_t j = i; j < i + half; ++j) {
                        const float x = o[j];
                        const float y = o[j + half];
                        o[j] = x + y;
                        o[j + half] = x - y;
                    }
                }
            }
            const float in = (left[f] + right[f]) * 0.5f;
            float l = 0.0f;
            float r = 0.0f;
            for (std::size_t i = 0; i < 16; ++i) {
                damped[i] += (0.25f * o[i] - damped[i]) * 0.6f;
                lines[i][positions[i]] = damped[i] + ((i & 1) ? -in : in) * 0.35f;
                positions[i] = positions[i] + 1 == lines[i].size() ? 0 : positions[i] + 1;
                (i & 1 ? r : l) += damped[i];
            }
            left[f] = left[f] * 0.5f + l * 0.5f;
            right[f] = right[f] * 0.5f + r * 0.5f;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_PlainNetwork)->Unit(benchmark::kMicrosecond);

} // namespace
