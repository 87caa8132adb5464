// One frame of the amp rig editor with a capture in the amp slot (the input
// stage, the section headers, the head with its plate, lamp and six knobs,
// the walk through the built-in amps, the status line; the host built as the
// window builds it) against painting the same head, knobs and texts handed
// ready-made where the editor puts them. Both are drawn through OpenGL on a
// private X server (Mesa's llvmpipe without a GPU). Read editor ÷ painted;
// the goal is at most 2.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/editors/paint/hardware.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <memory>
#include <string>

namespace orvella {
namespace {

constexpr std::uint64_t k_rig = 10;
constexpr float width = 1000.0f;

ui::Document rig_document() {
    Project p = Project::create("Rig", 48000);
    Track track;
    track.id = 1;
    Insert rig{ .id = k_rig, .effect = "amp_rig", .params = { { "amp", 0.0f }, { "gain", 6.0f } } };
    rig.files["amp"] = FilePath("/captures/Plexi Crunch.nam");
    track.inserts.push_back(std::move(rig));
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

template <class Body>
void rendered(benchmark::State& state, Body body) {
    ui::Document doc = rig_document();
    ui::RigEditorState rig_state;
    bench::rendered_frames(state, { width, 700.0f }, [&](editors::Ui& ui) { body(ui, doc, rig_state); });
}

void BM_RigEditorRendered(benchmark::State& state) {
    const std::vector<float> levels{ -18.0f, -12.0f };
    rendered(state, [&](editors::Ui& ui, ui::Document& doc, ui::RigEditorState& rig_state) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_rig);
        ui::rig_editor(ui, host, levels, rig_state, nullptr);
    });
}
BENCHMARK(BM_RigEditorRendered)->MeasureProcessCPUTime();

// The editor's head at 1000 points: its look, plate text, lamp, knob
// places and texts worked out once.
void BM_RigHeadPaintedRendered(benchmark::State& state) {
    const ui::AmpHeadStyle look = ui::amp_head_style(ui::AmpStyle::Plexi);
    const editors::GearStyle gear = ui::gear_style(look);
    const editors::Rect head{ { 172.0f, 160.0f }, { 932.0f, 380.4f } };
    const std::string plate = "Plexi Crunch";
    const std::string status = "Plexi style \xC2\xB7 1 capture \xC2\xB7 click to change";
    constexpr std::array<const char*, 6> captions{ "GAIN", "BASS", "MIDDLE", "TREBLE", "PRESENCE", "MASTER" };
    rendered(state, [&](editors::Ui& ui, ui::Document&, ui::RigEditorState&) {
        editors::Painter p = ui.painter();
        const editors::AmpHeadLayout layout = editors::paint_amp_head(p, head, gear, plate);
        const float h = layout.controls.height();
        editors::paint_pilot_lamp(p, look.lamp, layout.lamp.x, layout.lamp.y, 0.13f * h);
        p.text({ layout.lamp.x, layout.lamp.y + 0.22f * h }, { editors::Align::Center, editors::Align::Min }, "ON",
               { editors::proportional_family, 8.5f }, look.lettering);
        const float left = layout.controls.min.x + 0.04f * layout.controls.width();
        const float pitch = (layout.lamp.x - 0.5f * h - left) / 6.0f;
        const float d = std::min(0.5f * pitch, 0.46f * h);
        for (std::size_t i = 0; i < captions.size(); ++i) {
            const editors::Vec2 c{ left + (static_cast<float>(i) + 0.5f) * pitch, layout.controls.center().y + 0.06f * h };
            p.text({ c.x, c.y - d / 2.0f - 10.0f }, { editors::Align::Center, editors::Align::Max }, captions[i],
                   { editors::proportional_family, 9.0f }, look.lettering);
            editors::paint_hardware_knob(p, look.knob, look.lettering, c.x, c.y, d, 0.5f);
        }
        p.text({ 552.0f, 382.4f }, { editors::Align::Center, editors::Align::Min }, status,
               { editors::proportional_family, 10.0f }, editors::dark_palette().text_weak);
    });
}
BENCHMARK(BM_RigHeadPaintedRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
