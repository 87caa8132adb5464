// The automation lane curve painter: 64 lanes of 5,000 points each, 1920 and
// 960 pixels wide, against the toolkit stroking and filling the same samples
// it is handed ready-made (goal: at most 1.5 times the peer), and against the
// same with the dots of the points in view. The painter's cost follows the
// width: 50,000 points cost the same as 5,000.

#include "interface_frame.hpp"

#include <orvella/ui/timeline/automation_values.hpp>
#include <orvella/ui/timeline/draw/automation_lane.hpp>

#include <cmath>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_lanes = 64;
constexpr float k_lane_height = 84.0f;
constexpr double k_samples_per_pixel = 250.0;

/** A lane of `count` points of varying shapes, 9,600 samples apart (5,000
    span 48 million samples, 50,000 ten times that), so that most of them lie
    outside the view and the 50 in it are one every 38 px. */
std::vector<AutomationPoint> lane_points(int lane, int count) {
    std::vector<AutomationPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        AutomationPoint p;
        p.time = static_cast<std::uint64_t>(i) * 9600;
        p.value = -30.0f + 20.0f * std::sin(0.01f * static_cast<float>(i) + static_cast<float>(lane));
        p.shape = static_cast<CurveShape>(i % 3);
        p.tension = (i % 5 == 0) ? 0.4f : 0.0f;
        points.push_back(p);
    }
    return points;
}

const std::vector<std::vector<AutomationPoint>>& all_lanes(int count) {
    static std::vector<std::vector<AutomationPoint>> few;
    static std::vector<std::vector<AutomationPoint>> many;
    auto& lanes = count > 5000 ? many : few;
    if (lanes.empty()) {
        for (int lane = 0; lane < k_lanes; ++lane) {
            lanes.push_back(lane_points(lane, count));
        }
    }
    return lanes;
}

ui::AutomationTargetInfo volume() {
    ui::AutomationTargetInfo info;
    info.kind = ui::TargetKind::Level;
    info.min = -60.0f;
    info.max = 12.0f;
    return info;
}

editors::Rect lane_rect(int lane, float width) {
    const float top = static_cast<float>(lane) * k_lane_height;
    return {{0.0f, top}, {width, top + k_lane_height}};
}

// The view starts ten million samples in: 1920 px show 480,000 samples.
const ui::timeline::LaneTimeMapping k_mapping{10000000.0, k_samples_per_pixel, 0.0f};

void ours(benchmark::State& state, float width, int points) {
    static editors::Ui* ui = bench::dark_ui_pointing_at({-100, -100});
    const auto& lanes = all_lanes(points);
    const ui::AutomationTargetInfo info = volume();
    for (auto _ : state) {
        bench::run_frame(*ui, width, k_lanes * k_lane_height, [&] {
            editors::Painter painter = ui->painter();
            for (int lane = 0; lane < k_lanes; ++lane) {
                ui::timeline::paint_automation_curve(painter, lane_rect(lane, width), lanes[lane], k_mapping, info,
                                                     editors::Rgba::rgb(90, 160, 255));
            }
        });
    }
}

/** The samples of every lane computed once, outside the timed loop. */
std::vector<std::vector<ImVec2>> peer_samples(float width, int points) {
    const auto& lanes = all_lanes(points);
    const ui::AutomationTargetInfo info = volume();
    std::vector<std::vector<ImVec2>> out;
    for (int lane = 0; lane < k_lanes; ++lane) {
        std::vector<ImVec2> line;
        const editors::Rect rect = lane_rect(lane, width);
        for (float x = 0.0f; x <= width + 2.0f; x += 2.0f) {
            const float v = automation_value_at(lanes[lane], k_mapping.time_at(x)).value_or(0.0f);
            line.push_back({x, ui::lane_value_to_y(info, rect, v)});
        }
        out.push_back(std::move(line));
    }
    return out;
}

/** The dots of the points in view of every lane, computed once. */
std::vector<std::vector<ImVec2>> peer_dots(float width) {
    const auto& lanes = all_lanes(5000);
    const ui::AutomationTargetInfo info = volume();
    std::vector<std::vector<ImVec2>> out;
    for (int lane = 0; lane < k_lanes; ++lane) {
        std::vector<ImVec2> dots;
        for (const AutomationPoint& p : lanes[lane]) {
            const float x = k_mapping.x_of(p.time);
            if (x >= -5.0f && x <= width + 5.0f) {
                dots.push_back({x, ui::lane_value_to_y(info, lane_rect(lane, width), p.value)});
            }
        }
        out.push_back(std::move(dots));
    }
    return out;
}

void peer(benchmark::State& state, float width, bool with_dots) {
    static editors::Ui* ui = bench::dark_ui_pointing_at({-100, -100});
    const auto samples = peer_samples(width, 5000);
    const auto dots = peer_dots(width);
    for (auto _ : state) {
        bench::run_frame(*ui, width, k_lanes * k_lane_height, [&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            for (int lane = 0; lane < k_lanes; ++lane) {
                const auto& line = samples[static_cast<std::size_t>(lane)];
                const float bottom = lane_rect(lane, width).max.y;
                std::vector<ImVec2> area = line;
                area.push_back({line.back().x, bottom});
                area.push_back({line.front().x, bottom});
                list->AddConvexPolyFilled(area.data(), static_cast<int>(area.size()), IM_COL32(90, 160, 255, 40));
                list->AddPolyline(line.data(), static_cast<int>(line.size()), IM_COL32(90, 160, 255, 46),
                                  ImDrawFlags_None, 4.5f);
                list->AddPolyline(line.data(), static_cast<int>(line.size()), IM_COL32(90, 160, 255, 255),
                                  ImDrawFlags_None, 1.8f);
                if (with_dots) {
                    for (const ImVec2 at : dots[static_cast<std::size_t>(lane)]) {
                        list->AddCircleFilled(at, 4.5f, IM_COL32(0, 0, 0, 140));
                        list->AddCircleFilled(at, 3.6f, IM_COL32(90, 160, 255, 255));
                        list->AddCircleFilled(at, 1.5f, IM_COL32(255, 255, 255, 255));
                    }
                }
            }
        });
    }
}

void BM_LaneCurves1920(benchmark::State& state) { ours(state, 1920.0f, 5000); }
void BM_LaneCurves1920ManyPoints(benchmark::State& state) { ours(state, 1920.0f, 50000); }
void BM_LaneCurves960(benchmark::State& state) { ours(state, 960.0f, 5000); }
void BM_PeerPolylineAndFill1920(benchmark::State& state) { peer(state, 1920.0f, false); }
void BM_PeerPolylineAndFill960(benchmark::State& state) { peer(state, 960.0f, false); }
// The same with the points' three dots each, which the painter also draws.
void BM_PeerWithDots1920(benchmark::State& state) { peer(state, 1920.0f, true); }

BENCHMARK(BM_LaneCurves1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerPolylineAndFill1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerWithDots1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaneCurves1920ManyPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaneCurves960)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerPolylineAndFill960)->Unit(benchmark::kMillisecond);

} // namespace
