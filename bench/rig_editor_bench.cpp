// One frame of the amp rig editor with a capture in the amp slot and eight
// pedals, three of them captures with long names (the input stage, the chain
// strip's ten chips, the section headers, the pedalboard, the head with its
// plate, lamp and six knobs, the walk through the built-in amps, the status
// line, the cabinet; the host built as the window builds it) against
// painting the same chips, board, pedals, head, knobs, cabinet and texts
// handed ready-made where the editor puts them. Both are drawn through OpenGL on a
// private X server (Mesa's llvmpipe without a GPU). Read editor ÷ painted;
// the goal is at most 2.
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/pedalboard.hpp"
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
#include <utility>
#include <vector>

namespace orvella {
namespace {

// The insert's id, shared by rig_document, which gives it to the rig, and by the editor benchmark,
// which looks the rig up by it on track 1. The two must agree.
constexpr std::uint64_t k_rig = 10;
// Both the harness width and the right edge of the painted board, so the two benchmarks draw on a
// surface of the same size.
constexpr float width = 1000.0f;
// (slot, type): three captures among eight pedals.
constexpr std::array<std::pair<std::uint64_t, std::uint64_t>, 8> k_pedals{
    { { 0, 2 }, { 1, 12 }, { 2, 6 }, { 3, 12 }, { 4, 1 }, { 5, 11 }, { 6, 12 }, { 7, 20 } }
};

// Builds a project of one track holding one amp rig, with the amp and the pedals set through the
// insert's parameters and files, then moves it into a document.
ui::Document rig_document() {
    Project p = Project::create("Rig", 48000);
    Track track;
    track.id = 1;
    Insert rig{ .id = k_rig, .effect = "amp_rig", .params = { { "amp", 0.0f }, { "gain", 6.0f } } };
    rig.files["amp"] = FilePath("/captures/Plexi Crunch.nam");
    // Slots count from 0 but the keys from 1: the pair { 1, 12 } sets p2_type to 12 and adds a
    // file under pedal2.
    for (const auto& [slot, type] : k_pedals) {
        rig.params["p" + std::to_string(slot + 1) + "_type"] = static_cast<float>(type);
        // Type 12 is the one that takes a capture file, here slots 1, 3 and 6, so pedal2, pedal4
        // and pedal7.
        if (type == 12)
            rig.files["pedal" + std::to_string(slot + 1)] =
                FilePath("/captures/A very long capture name of a boutique overdrive pedal " + std::to_string(slot) + ".nam");
    }
    track.inserts.push_back(std::move(rig));
    p.tracks.emplace_back(std::move(track));
    // Lies above the ids set by hand here, 1 for the track and 10 for the rig.
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

// Runs `body` once per frame on a document and editor state that outlive the frames, so what a
// frame leaves in them is there for the next. Both are built before the timed loop. No untimed
// frames are asked for, so the first frame counts too.
template <class Body>
void rendered(benchmark::State& state, Body body) {
    ui::Document doc = rig_document();
    ui::RigEditorState rig_state;
    bench::rendered_frames(state, { width, 1100.0f }, [&](editors::Ui& ui) { body(ui, doc, rig_state); });
}

void BM_RigEditorRendered(benchmark::State& state) {
    const std::vector<float> levels{ -18.0f, -12.0f };
    rendered(state, [&](editors::Ui& ui, ui::Document& doc, ui::RigEditorState& rig_state) {
        // Looked up anew in each frame, so its cost is part of the editor's time. The result is
        // dereferenced unchecked, which relies on rig_document having put k_rig on track 1.
        ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_rig);
        ui::rig_editor(ui, host, levels, rig_state, nullptr);
    });
}
// Counts the CPU time of all threads of this process, since llvmpipe rasterises on worker threads
// that the benchmark thread's own clock would miss.
BENCHMARK(BM_RigEditorRendered)->MeasureProcessCPUTime();

// The editor's head at 1000 points: its look, plate text, lamp, knob
// places and texts worked out once.
void BM_RigHeadPaintedRendered(benchmark::State& state) {
    const ui::AmpHeadStyle look = ui::amp_head_style(ui::AmpStyle::Plexi);
    const editors::GearStyle gear = ui::gear_style(look);
    // Centred on x = 552, where the cabinet's caption and the status line are centred too; the
    // status line starts 2 points below its bottom edge.
    const editors::Rect head{ { 172.0f, 500.0f }, { 932.0f, 720.4f } };
    const std::string plate = "Plexi Crunch";
    const std::string status = "Plexi style \xC2\xB7 1 capture \xC2\xB7 click to change";
    constexpr std::array<const char*, 6> captions{ "GAIN", "BASS", "MIDDLE", "TREBLE", "PRESENCE", "MASTER" };
    std::vector<editors::Rect> sockets;
    // Nine sockets, seven to a row, each 124 by 150 with 12 points between them: i = 7 wraps to
    // column 0 of row 1, at (12, 262). The pedals fill the first eight, and the ninth stays bare.
    for (int i = 0; i < 9; ++i) {
        const editors::Vec2 min{ 12.0f + 136.0f * static_cast<float>(i % 7), 100.0f + 162.0f * static_cast<float>(i / 7) };
        sockets.push_back({ min, { min.x + 124.0f, min.y + 150.0f } });
    }
    // Already cut short with its ellipsis, so no fitting of the long name is timed here.
    const std::string capture_name = "A very long capture na\xE2\x80\xA6";
    rendered(state, [&](editors::Ui& ui, ui::Document&, ui::RigEditorState&) {
        editors::Painter p = ui.painter();
        editors::paint_pedal_board(p, { { 0.0f, 88.0f }, { width, 88.0f + 2.0f * 162.0f + 12.0f } }, sockets);
        for (std::size_t i = 0; i < k_pedals.size(); ++i) {
            const editors::Rect r = sockets[i];
            const ui::PedalRow& row = ui::pedal_row(k_pedals[i].second);
            // The shadow, offset by 2 and 3 points, goes first so that the body covers all but its
            // right and bottom edges.
            p.rect_filled({ { r.min.x + 2.0f, r.min.y + 3.0f }, { r.max.x + 2.0f, r.max.y + 3.0f } }, 9.0f,
                          editors::Rgba::black_alpha(110));
            p.rect_filled(r, 9.0f, row.colour);
            p.rect({ r.min, { r.max.x, r.min.y + 67.5f } }, 9.0f, editors::Corners::top, editors::Rgba::white_alpha(18), {});
            p.rect_stroke(r, 9.0f, { 1.0f, editors::Rgba::white_alpha(50) });
            p.circle_filled({ r.center().x, r.min.y + 14.0f }, 5.0f, editors::Rgba::rgb(255, 50, 40));
            // Knob centres at 31, 62 and 93 split the 124-point width into quarters. Each knob
            // carries the row's first caption.
            for (int k = 1; k <= 3; ++k) {
                const float x = r.min.x + 31.0f * static_cast<float>(k);
                editors::paint_hardware_knob(p, ui::pedal_knob_look(row.colour), editors::Rgba::rgb(230, 230, 230), x,
                                             r.min.y + 44.0f, 18.6f, 0.5f);
                p.text({ x, r.min.y + 61.0f }, { editors::Align::Center, editors::Align::Min }, row.knobs[0],
                       { editors::proportional_family, 9.0f }, ui::pedal_lettering(row.colour));
            }
            p.text({ r.center().x, r.min.y + 90.0f }, editors::center_center,
                   k_pedals[i].second == 12 ? capture_name : std::string(row.name), editors::semibold_font(12.5f),
                   ui::pedal_lettering(row.colour));
            p.circle_filled({ r.center().x, r.max.y - 24.0f }, 15.0f, editors::Rgba::rgb(170, 172, 176));
            p.circle_filled({ r.center().x, r.max.y - 24.0f }, 11.0f, editors::Rgba::rgb(196, 198, 202));
        }
        // Chips of types 1 to 10, 70 points wide every 92, the last ending at 938. Shrinking the
        // coloured fill by a point leaves the well colour as a rim.
        for (int i = 0; i < 10; ++i) {
            const editors::Rect chip{ { 40.0f + 92.0f * static_cast<float>(i), 40.0f },
                                      { 110.0f + 92.0f * static_cast<float>(i), 74.0f } };
            p.rect_filled(chip, 6.0f, editors::dark_palette().well);
            p.rect_filled(chip.shrink(1.0f), 5.0f, ui::pedal_row(static_cast<std::uint64_t>(i + 1)).colour);
            p.text(chip.center(), editors::center_center, ui::pedal_row(static_cast<std::uint64_t>(i + 1)).name,
                   editors::semibold_font(11.0f), editors::white);
        }
        editors::paint_cabinet(p, { { 450.0f, 760.0f }, { 654.6f, 946.0f } }, 1, gear);
        p.text({ 552.0f, 956.0f }, { editors::Align::Center, editors::Align::Min }, "4x12 Greenback",
               editors::semibold_font(13.0f), editors::dark_palette().text);
        // Paints the head and returns where its controls and lamp belong, so it must run before
        // the lamp and knobs, which are placed from that layout and drawn over it.
        const editors::AmpHeadLayout layout = editors::paint_amp_head(p, head, gear, plate);
        const float h = layout.controls.height();
        editors::paint_pilot_lamp(p, look.lamp, layout.lamp.x, layout.lamp.y, 0.13f * h);
        p.text({ layout.lamp.x, layout.lamp.y + 0.22f * h }, { editors::Align::Center, editors::Align::Min }, "ON",
               { editors::proportional_family, 8.5f }, look.lettering);
        const float left = layout.controls.min.x + 0.04f * layout.controls.width();
        // Six equal cells between the left inset and half a control height short of the lamp. With
        // controls 700 by 100 from x = 200 and the lamp at 860, left is 228, pitch (860 - 50 -
        // 228) / 6 = 97 and d = min(48.5, 46) = 46. The 6 must match the number of captions.
        const float pitch = (layout.lamp.x - 0.5f * h - left) / 6.0f;
        const float d = std::min(0.5f * pitch, 0.46f * h);
        for (std::size_t i = 0; i < captions.size(); ++i) {
            const editors::Vec2 c{ left + (static_cast<float>(i) + 0.5f) * pitch, layout.controls.center().y + 0.06f * h };
            p.text({ c.x, c.y - d / 2.0f - 10.0f }, { editors::Align::Center, editors::Align::Max }, captions[i],
                   { editors::proportional_family, 9.0f }, look.lettering);
            editors::paint_hardware_knob(p, look.knob, look.lettering, c.x, c.y, d, 0.5f);
        }
        p.text({ 552.0f, 722.4f }, { editors::Align::Center, editors::Align::Min }, status,
               { editors::proportional_family, 10.0f }, editors::dark_palette().text_weak);
    });
}
// Measured on the same clock as the editor, as their ratio needs.
BENCHMARK(BM_RigHeadPaintedRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
