// The audio editor's line-up of the whole clip with the track under it:
// the lag search over 4 seconds at 48 kHz (32,000 points of 6 samples,
// 481 lags) next to a plain f32 dot-product loop over the same lags of the
// same signals. Goal: at most 1.5 times the plain loop.

#include "timeline/audio_editor/frame.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t k_points = 32000;
constexpr std::int64_t k_lags = 240;

std::vector<float> noise(std::uint32_t seed, std::size_t n) {
    std::vector<float> out(n);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return out;
}

/** b is a 50 points later, with its own noise added. */
struct Signals {
    std::vector<float> a = noise(1, k_points);
    std::vector<float> b = [this] {
        std::vector<float> out = noise(2, k_points);
        for (std::size_t i = 50; i < k_points; ++i)
            out[i] = 0.3f * out[i] + a[i - 50];
        return out;
    }();
};

void BM_LineUpLagSearch(benchmark::State& state) {
    const Signals s;
    for (auto _ : state) {
        const auto best = orvella::ui::best_line_up_lag(s.a, s.b, k_lags);
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_LineUpLagSearch)->Unit(benchmark::kMillisecond);

/** The peer: one dot product per lag over the overlap, nothing else. */
void BM_PlainDotProducts(benchmark::State& state) {
    const Signals s;
    const auto n = static_cast<std::int64_t>(k_points);
    for (auto _ : state) {
        float best = 0.0f;
        for (std::int64_t k = -k_lags; k <= k_lags; ++k) {
            const std::int64_t lo = k < 0 ? -k : 0;
            const std::int64_t hi = k > 0 ? n - k : n;
            float sum = 0.0f;
            for (std::int64_t i = lo; i < hi; ++i)
                sum += s.a[static_cast<std::size_t>(i)] * s.b[static_cast<std::size_t>(i + k)];
            best = sum > best ? sum : best;
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PlainDotProducts)->Unit(benchmark::kMillisecond);

} // namespace
