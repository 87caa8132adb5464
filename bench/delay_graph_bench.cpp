// One frame of the delay's echo graph at its busiest (24 echoes a side,
// 12 s of recorded onsets, the spectrum and four tone curves) against a
// frame that paints the very shapes that frame painted, taken from a
// recording, with nothing computed; and the whole delay editor's frame for
// scale. Read graph ÷ bare; the goal is at most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "effects/delay/delay_parts.hpp"

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 400.0f;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

// Long, bright repeats: 24 a side within the axis.
class BusyDelay : public bench::DefaultParamAccess {
public:
    BusyDelay() : DefaultParamAccess(*dsp::find_descriptor("delay")) {}
    float get(std::string_view id) const override {
        const auto it = values_.find(id);
        return it != values_.end() ? it->second : DefaultParamAccess::get(id);
    }

private:
    std::map<std::string, float, std::less<>> values_{{"time", 100.0f}, {"feedback", 95.0f}, {"mix", 100.0f}};
};

std::vector<float> busy_meters() {
    std::vector<float> m(130);
    m[0] = -6.0f;
    m[1] = -12.0f;
    for (std::size_t j = 2; j < m.size(); ++j) {
        m[j] = -30.0f - 0.3f * static_cast<float>(j);
    }
    return m;
}

// 12 s of onsets a tenth of a second apart, the clock at their end.
DelayView busy_state() {
    DelayView s;
    for (int i = 0; i < 120; ++i) {
        s.onsets.push_back({0.1 * i, 0.8f});
    }
    s.clock = 12.0;
    return s;
}

void BM_DelayEchoGraph(benchmark::State& state) {
    Ui& ui = bench_ui();
    BusyDelay access;
    const std::vector<float> meters = busy_meters();
    DelayView view = busy_state();
    const DelayView start = view;
    for (auto _ : state) {
        // The same picture every frame: the clock held where the onsets end.
        view.clock = start.clock;
        view.onsets = start.onsets;
        bench::run_frame(ui, width, height, [&] { delay_echo_graph(ui, access, meters, view, 0); });
    }
}
BENCHMARK(BM_DelayEchoGraph);

void replay(Painter& p, const Shape& s) {
    switch (s.kind) {
    case Shape::Kind::Rect: p.rect(s.rect, s.rounding, s.corners, s.fill, s.stroke); break;
    case Shape::Kind::Circle:
        if (s.fill.a > 0) {
            p.circle_filled(s.rect.center(), s.rounding, s.fill);
        } else {
            p.circle_stroke(s.rect.center(), s.rounding, s.stroke);
        }
        break;
    case Shape::Kind::Line: p.line_segment(s.points[0], s.points[1], s.stroke); break;
    case Shape::Kind::Path: p.path(s.points, s.closed, s.fill, s.stroke); break;
    case Shape::Kind::Mesh: p.mesh(s.mesh); break;
    case Shape::Kind::Text: p.text(s.rect.min, left_top, s.text, s.font, s.fill); break;
    }
}

// The peer: the graph's own shapes, recorded once, painted as they are.
void BM_BareGraphShapes(benchmark::State& state) {
    Ui& ui = bench_ui();
    BusyDelay access;
    const std::vector<float> meters = busy_meters();
    DelayView view = busy_state();
    PaintRecording shapes;
    ui.set_recording(&shapes);
    bench::run_frame(ui, width, height, [&] { delay_echo_graph(ui, access, meters, view, 0); });
    ui.set_recording(nullptr);
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            ui.allocate({width, 280.0f}, Sense::Hover);
            Painter p = ui.painter();
            for (const Shape& s : shapes) {
                replay(p, s);
            }
        });
    }
    state.counters["shapes"] = static_cast<double>(shapes.size());
}
BENCHMARK(BM_BareGraphShapes);

void BM_DelayEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    BusyDelay access;
    const std::vector<float> meters = busy_meters();
    EditorState editor_state;
    for (auto _ : state) {
        bench::run_frame(ui, width, height + 300.0f, [&] { effect_editor(ui, access, meters, editor_state); });
    }
}
BENCHMARK(BM_DelayEditor);

} // namespace
