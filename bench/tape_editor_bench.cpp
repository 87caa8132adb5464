// One frame of each tape machine's picture (the three decks with their
// needle meters, and the cassette), reels turning, against a frame that
// draws as many vertices as plain filled circles. Read deck ÷ circles; the
// goal is at most 8 ms of CPU for a multichannel frame.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>

#include "effects/tape/tape_decks.hpp"

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstddef>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1200.0f;
constexpr float height = 460.0f;
constexpr float circle_radius = 12.0f;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

void picture(Ui& ui, ParamAccess& access, std::size_t machine, TapeEditorState& state) {
    static const std::vector<float> readings{-8.0f, -11.0f};
    state.tape_travel += 1.2f;
    tape_picture(ui, access, machine, Rgba::rgb(58, 56, 60), readings, state);
}

std::size_t vertices_of(ImDrawData* data) {
    return data != nullptr ? static_cast<std::size_t>(data->TotalVtxCount) : 0;
}

// The vertices one frame of `machine` hands to the renderer.
std::size_t picture_vertices(std::size_t machine) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("tape"));
    TapeEditorState state;
    ui.begin_frame({width, height}, 1.0f / 60.0f);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({width, height});
    ImGui::Begin("##bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    picture(ui, access, machine, state);
    ImGui::End();
    return vertices_of(ui.end_frame());
}

void BM_TapePicture(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("tape"));
    const auto machine = static_cast<std::size_t>(state.range(0));
    TapeEditorState tape;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { picture(ui, access, machine, tape); });
    }
    state.counters["vertices"] = static_cast<double>(picture_vertices(machine));
}
BENCHMARK(BM_TapePicture)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The peer: as many vertices as the picture, all in plain filled circles.
void BM_PlainCircles(benchmark::State& state) {
    Ui& ui = bench_ui();
    const std::size_t target = picture_vertices(static_cast<std::size_t>(state.range(0)));
    ui.begin_frame({width, height}, 1.0f / 60.0f);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({width, height});
    ImGui::Begin("##bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ui.painter().circle_filled({100, 100}, circle_radius, Rgba::rgb(200, 200, 200));
    ImGui::End();
    const std::size_t per_circle = vertices_of(ui.end_frame());
    const std::size_t circles = per_circle > 0 ? target / per_circle : 0;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            Painter p = ui.painter();
            for (std::size_t i = 0; i < circles; ++i) {
                const auto k = static_cast<float>(i % 400);
                p.circle_filled({20.0f + 2.9f * k, 20.0f + static_cast<float>(i / 400) * 8.0f}, circle_radius,
                                Rgba::rgb(200, 200, 200));
            }
        });
    }
    state.counters["vertices"] = static_cast<double>(circles * per_circle);
}
BENCHMARK(BM_PlainCircles)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
