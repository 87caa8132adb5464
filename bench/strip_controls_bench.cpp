// The faders, pan knobs and switches of 64 mixer strips, one frame each: 16
// strips a row, four rows, each a gain fader with its scale and readout, a
// pan knob with its text and a column of M, S, arm, monitoring and
// automation mode switches, every fourth strip under a VCA, every eighth
// track's gain and pan read from a lane. Each frame is rendered with Mesa's
// software OpenGL on a private X server and read back, and also built
// headless without rendering, the interface thread's own work. The peer draws the
// same toolkit widgets with values and texts made beforehand, without the
// document: no automation lookups, no group or selection reads, no undo.
// The goal is at most 3 ms of CPU a frame; ours ÷ peer says what reading the
// document costs.

#include "quiet_engine.hpp"
#include "strip_grid.hpp"

#include "mixer/strip_controls.hpp"
#include "mixer/strip_operations.hpp"
#include "mixer/switch_blocks.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/mixer/strip_painters.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_columns = 16;
constexpr int k_rows = 4;
constexpr float k_pitch_x = 96.0f;
constexpr float k_pitch_y = 260.0f;
constexpr float k_fader = 150.0f;

Project mixer_tracks() {
    Project p = Project::create("Strips", 48000);
    const std::uint64_t vca = p.add_track("VCA");
    p.track_mut(vca)->kind = TrackKind::Vca;
    p.track_mut(vca)->gain_db = -3.0f;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(i + 1));
        Track* t = p.track_mut(id);
        t->gain_db = -0.5f * static_cast<float>(i % 24);
        t->pan = static_cast<float>(i % 9 - 4) / 8.0f;
        if (i % 4 == 0)
            t->vca = vca;
        if (i % 8 == 0) {
            for (const AutomationTarget& target : { AutomationTarget::gain(), AutomationTarget::pan() }) {
                AutomationLane& lane = t->automation_lane_or_add(target);
                lane.enabled = true;
                lane.points = { AutomationPoint{ 0, target.kind == AutomationTarget::Kind::Gain ? -6.0f : 0.25f },
                                AutomationPoint{ 480000, 0.0f } };
            }
        }
    }
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_columns * k_pitch_x, k_rows * k_pitch_y } };
    std::shared_ptr<ui::Document> document;
    std::vector<std::uint64_t> tracks;
    std::vector<float> gains, pans;
    std::vector<std::string> readouts, pan_texts;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(mixer_tracks(), std::nullopt, ui::AppFolders{}, false, env));
        for (const auto& t : document->project().tracks)
            if (t->kind != TrackKind::Vca) {
                tracks.push_back(t->id);
                gains.push_back(ui::effective_gain_db(*document, *t));
                pans.push_back(t->pan);
                readouts.push_back(ui::gain_text(gains.back()));
                pan_texts.push_back(ui::pan_text(t->pan));
            }
        document->selected_tracks = { tracks[1], tracks[2], tracks[3] };
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void place(int i) { bench::place_strip(i, k_columns, k_pitch_x, k_pitch_y); }

void ours(Fixture& f, editors::Ui& ui) {
    ui::Document& doc = *f.document;
    for (int i = 0; i < 64; ++i) {
        const Track& t = *doc.project().track(f.tracks[static_cast<std::size_t>(i)]);
        place(i);
        ImGui::PushID(i);
        ImGui::BeginGroup();
        ImGui::PushItemWidth(80.0f);
        const float gain = ui::effective_gain_db(doc, t);
        ImGui::BeginGroup();
        ImGui::Dummy({ 80.0f, 0.0f });
        ui::strip_gain_readout(ui, doc, t, gain);
        ImGui::EndGroup();
        ui::strip_pan_control(ui, doc, t, true, 80.0f);
        ui::strip_gain_fader(ui, doc, t, true, gain, k_fader);
        ImGui::SameLine();
        ui::fader_column_switches(ui, doc, t);
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        ImGui::PopID();
    }
}

void peer(Fixture& f, editors::Ui& ui) {
    const editors::Rgba mute = editors::Rgba::rgb(232, 140, 50);
    const editors::Rgba solo = editors::Rgba::rgb(232, 200, 64);
    for (int i = 0; i < 64; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        place(i);
        ImGui::PushID(i);
        ImGui::BeginGroup();
        ui::strip_readout_box(ui, 80.0f, f.readouts[k]);
        benchmark::DoNotOptimize(editors::pan_knob(ui, false, f.pans[k], 40.0f));
        editors::label(ui, f.pan_texts[k], editors::FontId{ editors::proportional_family, 10.5f },
                       editors::ui_palette(ui).accent);
        benchmark::DoNotOptimize(editors::gain_fader(ui, true, false, f.gains[k], k_fader));
        ImGui::SameLine();
        ImGui::BeginGroup();
        for (const auto& [letter, colour] : { std::pair{ "M", mute }, std::pair{ "S", solo } }) {
            const editors::Response r = ui.allocate({ 24.0f, 20.0f }, editors::Sense::Click);
            editors::paint_tag_button(ui, r.rect, r, letter, false, colour);
        }
        const editors::Response arm = ui.allocate({ 24.0f, 20.0f }, editors::Sense::Click);
        editors::paint_record_dot(ui, arm.rect, arm, false);
        const editors::Response monitor = ui.allocate({ 24.0f, 20.0f }, editors::Sense::Click);
        ui.painter().rect_stroke(monitor.rect, 4.0f, { 1.0f, editors::ui_palette(ui).text_weak });
        const editors::Response mode = ui.allocate({ 24.0f, 20.0f }, editors::Sense::Click);
        ui.painter().text(mode.rect.center(), editors::center_center, "Read", editors::semibold_font(8.0f),
                          editors::Rgba::rgb(70, 180, 90));
        ImGui::EndGroup();
        ImGui::EndGroup();
        ImGui::PopID();
    }
}

// Rendered and read back, or (headless) only the frame built.
void run(benchmark::State& state, void (*strips)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { strips(f, ui); }, rendered);
}

void BM_StripControls(benchmark::State& state) { run(state, ours, true); }
void BM_StripControlsPeer(benchmark::State& state) { run(state, peer, true); }
void BM_StripControlsHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_StripControlsHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_StripControls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripControlsPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripControlsHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripControlsHeadlessPeer)->Unit(benchmark::kMillisecond);
