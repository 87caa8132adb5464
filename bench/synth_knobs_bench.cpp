// Twelve modulated knobs of Kesto-Synth's editor with all sixteen
// modulation slots in use (arcs on their rings, the source lists built)
// against the same twelve knobs with no slot in use, one frame each drawn
// through OpenGL on a private X server (Mesa's llvmpipe without a GPU), in
// the same run and frame size. Read routed ÷ plain; the goal is at most 1.5.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "orvella/editors/toolkit/style.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_routings.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <string_view>

namespace orvella {
namespace {

constexpr std::uint64_t k_synth = 10;
constexpr std::string_view k_knobs[] = {
    "osc1_fine", "osc2_fine", "osc1_level", "osc2_level", "sub_level", "noise",
    "cutoff",    "resonance", "drive",      "volume",     "fm",        "env_amount",
};
// The targets of those knobs, which the sixteen slots move in turn.
constexpr float k_targets[] = { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 22 };

ui::Document make_document(bool routed) {
    Project p = Project::create("Knobs", 48000);
    Track track;
    track.id = 1;
    Insert synth{ .id = k_synth, .effect = "synth" };
    if (routed)
        for (std::size_t n = 1; n <= 16; ++n) {
            synth.params[editors::mod_source_id(n)] = static_cast<float>(1 + (n - 1) % 10);
            synth.params[editors::mod_target_id(n)] = k_targets[(n - 1) % 12];
            synth.params[editors::mod_amount_id(n)] = (n % 2 == 0 ? 1.0f : -1.0f) * 10.0f * static_cast<float>(n % 5 + 1);
        }
    track.inserts.push_back(std::move(synth));
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

void knobs(benchmark::State& state, bool routed) {
    ui::Document doc = make_document(routed);
    editors::SynthEditorState editor;
    editor.live_offsets.assign(28, 0.1f);
    editor.voice_count = 1;
    bench::rendered_frames(state, { 1000.0f, 400.0f }, [&](editors::Ui& ui) {
        editor.drop_targets.clear();
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_synth);
        for (std::size_t i = 0; i < std::size(k_knobs); ++i) {
            ImGui::SetCursorScreenPos({ 8.0f + static_cast<float>(i % 6) * 110.0f,
                                        20.0f + static_cast<float>(i / 6) * 120.0f });
            ui::synth_knob(ui, host, editor, k_knobs[i], "Knob", 38.0f);
        }
    });
}

void BM_SynthKnobsRouted(benchmark::State& state) { knobs(state, true); }
BENCHMARK(BM_SynthKnobsRouted)->MeasureProcessCPUTime();

void BM_SynthKnobsPlain(benchmark::State& state) { knobs(state, false); }
BENCHMARK(BM_SynthKnobsPlain)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
