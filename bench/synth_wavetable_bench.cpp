// One rendered frame of Kesto-Synth's Oscillators view with both
// oscillators on the wavetable, so that both wavetable cards draw their
// pictures (ten frames of 49 points each), against the same view with both
// on plain waves (the cards then show their help text and offer). Both are
// drawn through OpenGL on a private X server (Mesa's llvmpipe without a
// GPU). Read wavetables ÷ plain; the goal is at most 1.5.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace orvella {
namespace {

constexpr std::uint64_t k_synth = 10;

ui::Document synth_document(float wave) {
    Project p = Project::create("Tables", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_synth,
                                    .effect = "synth",
                                    .params = { { "wave", wave }, { "osc2_wave", wave }, { "osc2_level", 80.0f },
                                                { "osc1_table", 3.0f }, { "osc2_table", 6.0f } } });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

void oscillators_view(benchmark::State& state, float wave) {
    ui::Document doc = synth_document(wave);
    editors::SynthEditorState editor;
    const std::vector<float> display(293, 0.0f);
    ui::synth_shared_choices() = {};
    ui::synth_shared_choices().view = 1;
    const auto body = [&](editors::Ui& ui) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_synth);
        ui::synth_editor(ui, host, display, editor);
    };
    // The first four frames let the rows settle.
    bench::rendered_frames(state, { 1180.0f, 720.0f }, body, 4);
}

void BM_OscillatorsWavetablesRendered(benchmark::State& state) { oscillators_view(state, 4.0f); }
BENCHMARK(BM_OscillatorsWavetablesRendered)->MeasureProcessCPUTime();

void BM_OscillatorsPlainWavesRendered(benchmark::State& state) { oscillators_view(state, 0.0f); }
BENCHMARK(BM_OscillatorsPlainWavesRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
