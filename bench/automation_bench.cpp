// Evaluating a 500-point lane at a million times next to the floor of that
// work: a plain std::upper_bound lookup of the same times returning the
// value of the point found. Ours should stay within twice the floor, with
// no allocation.
#include "orvella/core/automation_lane.hpp"
#include "orvella/core/realtime_alloc.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvella {
namespace {

constexpr std::uint64_t k_step = 4800;

std::vector<AutomationPoint> lane_of_500() {
    std::vector<AutomationPoint> points;
    for (std::uint64_t i = 0; i < 500; ++i)
        points.push_back({ i * k_step, static_cast<float>((i * 37) % 11) * 0.1f,
                           static_cast<CurveShape>(i % 3), (i % 4) * 0.25f - 0.5f });
    return points;
}

// A million times spread over the lane in a scrambled order, as a graph
// sampling many lanes would meet them.
std::vector<std::uint64_t> times() {
    std::vector<std::uint64_t> out;
    out.reserve(1'000'000);
    std::uint64_t x = 12345;
    for (int i = 0; i < 1'000'000; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        out.push_back((x >> 20) % (500 * k_step));
    }
    return out;
}

void BM_AutomationValueAt(benchmark::State& state) {
    const auto points = lane_of_500();
    const auto ts = times();
    const std::uint64_t before = rt::allocation_violations();
    for (auto _ : state) {
        rt::NoAllocScope scope;
        float sum = 0.0f;
        for (std::uint64_t t : ts)
            sum += *automation_value_at(points, t);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocations"] = static_cast<double>(rt::allocation_violations() - before);
}
BENCHMARK(BM_AutomationValueAt)->Unit(benchmark::kMillisecond);

void BM_UpperBoundPeer(benchmark::State& state) {
    const auto points = lane_of_500();
    const auto ts = times();
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::uint64_t t : ts) {
            auto it = std::upper_bound(points.begin(), points.end(), t,
                                       [](std::uint64_t time, const AutomationPoint& p) { return time < p.time; });
            sum += (it == points.begin() ? it : it - 1)->value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_UpperBoundPeer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
