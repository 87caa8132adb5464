// An assistant writing 10,000 automation points in replace mode into a lane
// of 100,000, next to the floor of that work: a std::merge of the two sorted
// lists into a new one. Ours also drops the replaced span and keeps the
// later of two points given at one time; it should stay within three times
// the merge.
#include "orvella/ui/edits/tool_edits.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace orvella::ui {
namespace {

std::vector<AutomationPoint> lane_of_100000() {
    std::vector<AutomationPoint> points;
    points.reserve(100'000);
    for (std::uint64_t i = 0; i < 100'000; ++i)
        points.push_back({ i * 48, static_cast<float>(i % 101) * 0.01f, static_cast<CurveShape>(i % 3), 0.0f });
    return points;
}

// A pass drawn over the middle of the lane, off the lane's grid.
std::vector<AutomationPoint> written_10000() {
    std::vector<AutomationPoint> points;
    points.reserve(10'000);
    for (std::uint64_t i = 0; i < 10'000; ++i)
        points.push_back({ 1'000'003 + i * 100, static_cast<float>(i % 7) * 0.1f, CurveShape::Linear, 0.0f });
    return points;
}

bool by_time(const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; }

void BM_WriteAutomationReplace(benchmark::State& state) {
    const auto lane = lane_of_100000();
    const auto given = written_10000();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<AutomationPoint> points = lane;
        state.ResumeTiming();
        write_automation_points(points, "replace", given);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_WriteAutomationReplace)->Unit(benchmark::kMicrosecond);

void BM_MergePeer(benchmark::State& state) {
    const auto lane = lane_of_100000();
    const auto given = written_10000();
    for (auto _ : state) {
        std::vector<AutomationPoint> out;
        out.reserve(lane.size() + given.size());
        std::merge(lane.begin(), lane.end(), given.begin(), given.end(), std::back_inserter(out), by_time);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MergePeer)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella::ui
