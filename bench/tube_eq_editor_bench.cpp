// One frame of the tube equaliser's editor while its low Boost knob is being
// dragged (the 241-point response curve and the whole faceplate) against a
// frame of the response card alone, in the same run. Read editor ÷ card;
// the faceplate's share (editor − card) should stay within twice the card.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>

#include "default_param_access.hpp"
#include "effects/tube_eq/tube_eq_editor.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 800.0f;

// The first knob face of the plate: the low Boost knob.
Vec2 boost_knob(Ui& ui, ParamAccess& access, EditorState& state) {
    PaintRecording rec;
    ui.set_recording(&rec);
    bench::run_frame(ui, width, height, [&] { effect_editor(ui, access, {}, state); });
    ui.set_recording(nullptr);
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Circle && s.rounding == 21.0f) {
            return s.rect.center();
        }
    }
    return {};
}

void push_pointer(Ui& ui, Vec2 at) {
    InputEvent move;
    move.kind = InputEvent::Kind::PointerMoved;
    move.pos = at;
    ui.push_event(move);
}

void BM_TubeEqEditorKnobDrag(benchmark::State& state) {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    bench::DefaultParamAccess access(*dsp::find_descriptor("vintage_eq"));
    EditorState editor_state;
    const Vec2 knob = boost_knob(*ui, access, editor_state);
    push_pointer(*ui, knob);
    InputEvent press;
    press.kind = InputEvent::Kind::Button;
    press.pos = knob;
    press.pressed = true;
    ui->push_event(press);
    float dy = 1.0f;
    for (auto _ : state) {
        // A pixel up and down in turn keeps the drag going where it is.
        dy = -dy;
        push_pointer(*ui, {knob.x, knob.y + dy});
        bench::run_frame(*ui, width, height, [&] { effect_editor(*ui, access, {}, editor_state); });
    }
    InputEvent release = press;
    release.pressed = false;
    ui->push_event(release);
    bench::run_frame(*ui, width, height, [&] { effect_editor(*ui, access, {}, editor_state); });
}
BENCHMARK(BM_TubeEqEditorKnobDrag);

void BM_TubeEqResponseCard(benchmark::State& state) {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    bench::DefaultParamAccess access(*dsp::find_descriptor("vintage_eq"));
    for (auto _ : state) {
        bench::run_frame(*ui, width, height, [&] { tube_eq_response_card(*ui, access); });
    }
}
BENCHMARK(BM_TubeEqResponseCard);

} // namespace
