// One frame of the multiband compressor's band graph with four bands at
// their default settings and a full spectrum and band meters, against a frame
// that paints only a bare 128-point polyline and four rectangles, in the
// same run; and the whole editor's frame (graph, tabs and knob cards) for
// scale, and an empty frame for what every frame costs. Read graph ÷ bare;
// the goal is at most 3.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "effects/dynamics/multiband_editor.hpp"
#include "effects/kit/section_kit.hpp"

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 900.0f;

class FourBands : public bench::DefaultParamAccess {
public:
    using DefaultParamAccess::DefaultParamAccess;
    float get(std::string_view id) const override {
        if (id == "count") {
            return 2.0f;
        }
        return DefaultParamAccess::get(id);
    }
};

std::vector<float> full_meters() {
    std::vector<float> m(136, -120.0f);
    for (std::size_t i = 0; i < 128; ++i) {
        m[i] = -30.0f - 20.0f * static_cast<float>(i) / 128.0f + 4.0f * std::sin(static_cast<float>(i) * 0.3f);
    }
    for (std::size_t b = 0; b < 4; ++b) {
        m[128 + b] = -1.5f * static_cast<float>(b + 1);
        m[132 + b] = -18.0f - 3.0f * static_cast<float>(b);
    }
    return m;
}

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

void BM_MultibandEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    FourBands access(*dsp::find_descriptor("mb_comp"));
    EditorState editor_state;
    const std::vector<float> meters = full_meters();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, meters, editor_state); });
    }
}
BENCHMARK(BM_MultibandEditor);

void BM_MultibandGraph(benchmark::State& state) {
    Ui& ui = bench_ui();
    FourBands access(*dsp::find_descriptor("mb_comp"));
    MultibandView view;
    const std::vector<float> meters = full_meters();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            DarkVisualsScope dark(ui);
            multiband_band_graph(ui, access, meters, view, 4);
        });
    }
}
BENCHMARK(BM_MultibandGraph);

// The peer: the spectrum's polyline and four band rectangles, nothing else.
void BM_BarePolylineAndFourRects(benchmark::State& state) {
    Ui& ui = bench_ui();
    const std::vector<float> meters = full_meters();
    std::vector<Vec2> points(128);
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            Painter p = ui.painter();
            for (std::size_t i = 0; i < 128; ++i) {
                points[i] = {12.0f + 976.0f * static_cast<float>(i) / 127.0f, 300.0f + meters[i]};
            }
            p.path(points, false, transparent, {1.2f, Rgba::rgb(190, 205, 235)});
            for (int b = 0; b < 4; ++b) {
                const float x = 12.0f + 244.0f * static_cast<float>(b);
                p.rect_filled({{x, 12.0f}, {x + 244.0f, 312.0f}}, 0.0f, Rgba{13, 6, 5, 14});
            }
        });
    }
}
BENCHMARK(BM_BarePolylineAndFourRects);

// The frame alone: what both sides above pay before they paint.
void BM_EmptyFrame(benchmark::State& state) {
    Ui& ui = bench_ui();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [] {});
    }
}
BENCHMARK(BM_EmptyFrame);

} // namespace
