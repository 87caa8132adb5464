// What the pointer is on in an automation lane of 10,000 points, against a
// plain loop that finds the nearest placed point over the same points (goal:
// at most 2 times the peer). The pointer visits 64 places along the lane,
// on points, on segments, beside steep segments and in empty space.

#include <orvella/ui/timeline/automation/lane_geometry.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_points = 10000;
constexpr int k_pointers = 64;

const std::vector<AutomationPoint>& lane_points() {
    static const std::vector<AutomationPoint> points = [] {
        std::vector<AutomationPoint> out;
        out.reserve(k_points);
        for (int i = 0; i < k_points; ++i) {
            AutomationPoint p;
            p.time = static_cast<std::uint64_t>(i) * 4800;
            // Every seventh step jumps, so steep segments are common.
            p.value = i % 7 == 0 ? 10.0f : -30.0f + 20.0f * std::sin(0.05f * static_cast<float>(i));
            out.push_back(p);
        }
        return out;
    }();
    return points;
}

const ui::AutomationTargetInfo& volume() {
    static const ui::AutomationTargetInfo info = [] {
        ui::AutomationTargetInfo i;
        i.kind = ui::TargetKind::Level;
        i.min = -60.0f;
        i.max = 12.0f;
        return i;
    }();
    return info;
}

/** The whole lane in 48,000 px: about 4.8 px between points. */
ui::AutomationLaneView lane_view() {
    ui::AutomationLaneView view;
    view.info = &volume();
    view.rect = { { 0, 0 }, { 48000, 120 } };
    view.clip = view.rect;
    view.samples_per_pixel = 1000.0;
    return view;
}

std::vector<editors::Vec2> pointers() {
    std::vector<editors::Vec2> out;
    for (int i = 0; i < k_pointers; ++i)
        out.push_back({ 48000.0f * static_cast<float>(i) / k_pointers + 1.3f * static_cast<float>(i % 5),
                        10.0f + 100.0f * static_cast<float>(i % 9) / 8.0f });
    return out;
}

void BM_LaneHitTest(benchmark::State& state) {
    const auto view = lane_view();
    const auto& points = lane_points();
    const auto at = pointers();
    for (auto _ : state) {
        for (const editors::Vec2 p : at)
            benchmark::DoNotOptimize(ui::lane_hit_test(view, points, p.x, p.y));
    }
    state.SetItemsProcessed(state.iterations() * k_pointers);
}
BENCHMARK(BM_LaneHitTest);

void BM_PeerNearestPointLoop(benchmark::State& state) {
    const auto view = lane_view();
    const auto& points = lane_points();
    const auto at = pointers();
    for (auto _ : state) {
        for (const editors::Vec2 p : at) {
            std::size_t best = points.size();
            float best_d2 = 100.0f;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const float x = ui::lane_time_to_x(view, points[i].time);
                const float y = ui::lane_value_to_y(view, points[i].value);
                const float d2 = (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
                if (d2 < best_d2) {
                    best_d2 = d2;
                    best = i;
                }
            }
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(state.iterations() * k_pointers);
}
BENCHMARK(BM_PeerNearestPointLoop);

} // namespace
