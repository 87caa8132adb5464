// The automation lane eraser's test over a lane of 10,000 points: each
// point placed on screen (time to x, value to height through a linear
// range) and measured against one pointer stroke.
//
// BM_EraserTest runs `point_clear_of_stroke` on every point; the peer,
// BM_PeerHypot, takes the same points already on screen and runs a plain
// `hypot` to the stroke's nearer end. Read ours ÷ peer; the goal is at most
// 1.5.

#include "state/interface_helpers.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace orvella;

constexpr std::size_t k_points = 10'000;

struct Lane {
    ui::StrokeLane geometry{ 40.0f, 160.0f, 200.0f, 0.0, 48.0, 0, ui::StrokeLane::Range{ 0.0f, 1.0f, false } };
    std::vector<std::uint64_t> times;
    std::vector<float> values;
    std::vector<float> xs;
    std::vector<float> ys;

    Lane() {
        for (std::size_t i = 0; i < k_points; ++i) {
            times.push_back(i * 480);
            values.push_back(static_cast<float>((i * 37) % 101) / 100.0f);
            xs.push_back(200.0f + static_cast<float>(i * 480) / 48.0f);
            ys.push_back(153.0f - 106.0f * values.back());
        }
    }
};

constexpr editors::Vec2 k_from{ 5000.0f, 60.0f };
constexpr editors::Vec2 k_to{ 5030.0f, 120.0f };

void BM_EraserTest(benchmark::State& state) {
    const Lane lane;
    for (auto _ : state) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < k_points; ++i)
            kept += ui::point_clear_of_stroke(lane.geometry, k_from, k_to, lane.times[i], lane.values[i]).clear ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * k_points));
}
BENCHMARK(BM_EraserTest);

void BM_PeerHypot(benchmark::State& state) {
    const Lane lane;
    for (auto _ : state) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < k_points; ++i)
            kept += std::hypot(k_from.x - lane.xs[i], k_from.y - lane.ys[i]) > 10.0f ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * k_points));
}
BENCHMARK(BM_PeerHypot);

} // namespace
