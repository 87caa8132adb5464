// One frame of Kesto-Synth's editor in its Simple view (the frames of the
// later sections, the picture, the panel with its six knobs, the piano's
// place) over the host of a synth insert, built each frame as the window
// does, against six plain `param_knob`s over the same host in the same
// frame size. Read editor ÷ knobs; the goal is at most 2. The fingerprint
// the editor takes every frame is timed alone, with the allocations it
// makes counted (the goal: none). The Filter and Envelope cards' pictures
// (the 81-point response curve, the envelope with its handles and live dot)
// in one frame run against the same number of plain line segments, 84, in
// the same frame size: read pictures ÷ segments; the goal is at most 3.
#include "interface_frame.hpp"
#include "quiet_engine.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/effects/editor_state.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"
#include "orvella/ui/effect_windows/synth_controls.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace orvella {
namespace {

constexpr std::uint64_t k_synth = 500;
constexpr float width = 1000.0f;
constexpr float height = 800.0f;

struct Synth {
    ui::Document doc;
    ChainOwner owner{};

    Synth()
        : doc([] {
              Project p = Project::create("Synth", 48000);
              const std::uint64_t track = p.add_track("Keys");
              p.track_mut(track)->inserts.push_back(Insert{ .id = k_synth, .effect = "synth" });
              ui::DocumentEnv env = ui::DocumentEnv::system();
              env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
              return ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false, env);
          }()),
          owner(ChainOwner::track(doc.project().tracks.back()->id)) {}
};

editors::Ui& bench_ui() {
    static editors::Ui* ui = bench::dark_ui_pointing_at({ 5000, 5000 });
    return *ui;
}

void BM_SynthEditorSimple(benchmark::State& state) {
    Synth s;
    editors::Ui& ui = bench_ui();
    editors::SynthEditorState editor;
    const std::vector<float> display(293, 0.0f);
    ui::synth_shared_choices() = {};
    for (auto _ : state)
        bench::run_frame(ui, width, height, [&] {
            ui::InsertParamHost host = *ui::InsertParamHost::of(s.doc, s.owner, k_synth);
            ui::synth_editor(ui, host, display, editor);
        });
}
BENCHMARK(BM_SynthEditorSimple)->Unit(benchmark::kMicrosecond);

void BM_PlainKnobs(benchmark::State& state) {
    Synth s;
    editors::Ui& ui = bench_ui();
    for (auto _ : state)
        bench::run_frame(ui, width, height, [&] {
            ui::InsertParamHost host = *ui::InsertParamHost::of(s.doc, s.owner, k_synth);
            for (const char* id : { "macro1", "macro2", "macro3", "macro4", "sub_level", "noise" })
                editors::param_knob(ui, host, id, id, 56.0f, editors::Rgba::rgb(235, 200, 80));
        });
}
BENCHMARK(BM_PlainKnobs)->Unit(benchmark::kMicrosecond);

void BM_SynthPictures(benchmark::State& state) {
    Synth s;
    editors::Ui& ui = bench_ui();
    const editors::Rgba heading = editors::Rgba::rgb(160, 164, 172);
    for (auto _ : state)
        bench::run_frame(ui, width, height, [&] {
            ui::InsertParamHost host = *ui::InsertParamHost::of(s.doc, s.owner, k_synth);
            ui::synth_filter_row(ui, heading, host, ui::LiveCutoff{ true, 1200.0f });
            ui::synth_envelope_row(ui, heading, host, ui::LiveEnvelope{ true, 0.7f, 2 });
        });
}
BENCHMARK(BM_SynthPictures)->Unit(benchmark::kMicrosecond);

void BM_PlainSegments(benchmark::State& state) {
    Synth s;
    editors::Ui& ui = bench_ui();
    // As many as the pictures draw: 80 of the curve and 4 of the envelope.
    constexpr int segments = 84;
    for (auto _ : state)
        bench::run_frame(ui, width, height, [&] {
            ui::InsertParamHost host = *ui::InsertParamHost::of(s.doc, s.owner, k_synth);
            benchmark::DoNotOptimize(host.values().data());
            editors::Painter painter = ui.painter();
            for (int i = 0; i < segments; ++i) {
                const float x = 10.0f + 10.0f * static_cast<float>(i);
                painter.line_segment({ x, 20.0f }, { x + 10.0f, 40.0f }, { 1.6f, editors::Rgba::rgb(82, 160, 255) });
            }
        });
}
BENCHMARK(BM_PlainSegments)->Unit(benchmark::kMicrosecond);

void BM_SynthFingerprint(benchmark::State& state) {
    const dsp::ProcessorDescriptor& synth = *dsp::find_descriptor("synth");
    std::vector<float> values;
    for (const dsp::ParamSpec& p : synth.params)
        values.push_back(p.default_value);
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        const rt::NoAllocScope watched;
        for (auto _ : state)
            benchmark::DoNotOptimize(editors::synth_fingerprint(synth, values));
    }
    state.counters["allocations"] = static_cast<double>(rt::thread_allocation_violations() - before);
}
BENCHMARK(BM_SynthFingerprint);

} // namespace
} // namespace orvella
