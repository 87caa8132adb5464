// One rendered frame of Kesto-Synth's keyboard bar and on-screen piano
// (22 white and 15 black keys, their C labels and letters) with ten keys
// held, against 36 plain filled rectangles where the keys lie. Both are
// drawn through OpenGL on a private X server (Mesa's llvmpipe without a
// GPU). Read piano ÷ rectangles; the goal is at most 2.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "effect_windows/synth/synth_playing.hpp"

#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/keys.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

namespace orvella {
namespace {

constexpr std::uint64_t k_synth = 10;
constexpr float width = 1000.0f;

ui::Document keys_document() {
    Project p = Project::create("Keys", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_synth, .effect = "synth" });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

// One untimed frame lets the layout settle before the timed ones.
template <class Body>
void rendered(benchmark::State& state, Body body) {
    bench::rendered_frames(state, { width, 140.0f }, body, 1);
}

void BM_KeyboardAndPianoRendered(benchmark::State& state) {
    ui::Document doc = keys_document();
    editors::SynthEditorState editor;
    editor.computer_keyboard = true;
    for (std::uint8_t i = 0; i < 10; ++i)
        editor.held_keys.emplace_back(static_cast<std::uint8_t>(editors::Key::A), static_cast<std::uint8_t>(48 + 2 * i));
    rendered(state, [&](editors::Ui& ui) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_synth);
        ImGui::BeginGroup();
        ui::keyboard_bar(ui, host, editor);
        ImGui::EndGroup();
        ui::synth_piano(ui, host, editor);
    });
}
BENCHMARK(BM_KeyboardAndPianoRendered)->MeasureProcessCPUTime();

void BM_PlainKeysRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        editors::Painter painter = ui.painter();
        const float key = width / 36.0f;
        for (int i = 0; i < 36; ++i)
            painter.rect_filled({ { at.x + static_cast<float>(i) * key, at.y + 30.0f },
                                  { at.x + static_cast<float>(i + 1) * key - 1.0f, at.y + 114.0f } },
                                0.0f, editors::Rgba::rgb(232, 232, 232));
    });
}
BENCHMARK(BM_PlainKeysRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
