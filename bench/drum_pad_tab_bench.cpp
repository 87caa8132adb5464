// One frame of the drum machine editor's pad tab (the heading and model
// buttons, the large overview of the pad's sound, the sample row, the
// "Sound" card and the envelope, pitch, filter and sends cards, the host
// built as the window builds it) against the same twelve knobs drawn in a
// plain row without cards, heading or overview. Both are drawn through
// OpenGL on a private X server (Mesa's llvmpipe without a GPU). Read tab ÷
// knobs; the goal is at most 1.5.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "effect_windows/drums/pad_sound_tab.hpp"

#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/pad_overview.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

namespace orvella {
namespace {

using namespace orvella::ui::drums;

constexpr std::uint64_t k_drums = 10;
constexpr float width = 1000.0f;

ui::Document drum_document() {
    Project p = Project::create("Pad", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

template <class Body>
void rendered(benchmark::State& state, Body body) {
    ui::Document doc = drum_document();
    {
        // The overview is made once, as the editor's first frame makes it.
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_drums);
        (void)pad_envelope(host, 0, std::nullopt);
    }
    bench::rendered_frames(state, { width, 400.0f }, [&](editors::Ui& ui) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_drums);
        body(ui, host);
    });
}

void BM_PadTabRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui, ui::InsertParamHost& host) { pad_sound_tab(ui, host, {}, 0, nullptr); });
}
BENCHMARK(BM_PadTabRendered)->MeasureProcessCPUTime();

void BM_PlainKnobsRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui, ui::InsertParamHost& host) {
        const editors::Rgba colour = drum_pad_colour(0);
        const char* ids[] = { "kick_level", "kick_pan", "kick_tune", "kick_attack", "kick_decay", "kick_pitch",
                              "kick_pitch_decay", "kick_tone", "kick_low_cut", "kick_high_cut", "kick_delay",
                              "kick_reverb" };
        bool first = true;
        for (const char* id : ids) {
            if (!first)
                ImGui::SameLine();
            first = false;
            ImGui::PushID(id);
            editors::param_knob_compact(ui, host, id, id, 44.0f, colour);
            ImGui::PopID();
        }
    });
}
BENCHMARK(BM_PlainKnobsRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
