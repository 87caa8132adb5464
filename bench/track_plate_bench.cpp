// The compact mixer, one frame each: 200 track plates side by side, each
// with its pan knob, upward name, fader and meter, read-out, switches and
// icon plate, every fourth one under a VCA and with a meter reading. Each
// frame is rendered with Mesa's software OpenGL on a private X server and
// read back, and also built headless, the interface thread's own work. The
// peer draws the toolkit's plain widgets for the same plates (a slider, a
// knob's button, a vertical slider, a text and three buttons) from texts
// made beforehand. The goal is at most 4 ms of CPU a frame; ours ÷ peer
// says what the plates cost beyond their plainest form.

#include "strip_grid.hpp"

#include "mixer/track_plate.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_plates = 200;
constexpr int k_columns = 40;
constexpr float k_pitch_x = 56.0f;
constexpr float k_pitch_y = 460.0f;

Project plates_project() {
    Project p = Project::create("Plates", 48000);
    const std::uint64_t vca = p.add_track("VCA");
    p.track_mut(vca)->kind = TrackKind::Vca;
    for (int i = 1; i < k_plates; ++i) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(i) + " with a longer name");
        if (i % 4 == 0)
            p.track_mut(id)->vca = vca;
    }
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_columns * k_pitch_x, 5 * k_pitch_y } };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view = ui::mixer_windows(nullptr);
    std::vector<std::string> names;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        document = std::make_shared<ui::Document>(
            ui::Document::create(plates_project(), std::nullopt, ui::AppFolders{}, false, ui::DocumentEnv::system()));
        view.compact = true;
        view.fader_height = 200.0f;
        for (const auto& t : document->project().tracks) {
            names.push_back(t->name);
            if (names.size() % 4 == 1) {
                ui::MeterReading reading;
                reading.level_db = { -12.0f, -14.0f };
                reading.peak_db = { -6.0f, -7.0f };
                document->track_meters[t->id] = reading;
            }
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ours(Fixture& f, editors::Ui& ui) {
    ui::PaneState& view = f.view;
    view.measured_top_previous = std::exchange(view.measured_top, 0.0f);
    ui::start_plate_frame(view);
    const Project copy = f.document->project();
    for (int i = 0; i < k_plates; ++i) {
        bench::place_strip(i, k_columns, k_pitch_x, k_pitch_y);
        ui::track_plate(view, ui, *f.document, copy, *copy.tracks[static_cast<std::size_t>(i)]);
    }
}

void peer(Fixture& f, editors::Ui&) {
    for (int i = 0; i < k_plates; ++i) {
        bench::place_strip(i, k_columns, k_pitch_x, k_pitch_y);
        ImGui::PushID(i);
        ImGui::BeginGroup();
        ImGui::Button("C", { 32.0f, 32.0f });
        ImGui::TextUnformatted(f.names[static_cast<std::size_t>(i)].c_str());
        float gain = 0.0f;
        ImGui::VSliderFloat("##gain", { 22.0f, 200.0f }, &gain, -60.0f, 12.0f);
        ImGui::TextUnformatted("+0.0");
        for (const char* label : { "M", "S", "R" })
            ImGui::Button(label, { 22.0f, 18.0f });
        ImGui::Button("##plate", { 46.0f, 25.0f });
        ImGui::EndGroup();
        ImGui::PopID();
    }
}

void run(benchmark::State& state, void (*plates)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { plates(f, ui); }, rendered);
}

void BM_TrackPlates(benchmark::State& state) { run(state, ours, true); }
void BM_TrackPlatesPeer(benchmark::State& state) { run(state, peer, true); }
void BM_TrackPlatesHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_TrackPlatesHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_TrackPlates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackPlatesPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackPlatesHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackPlatesHeadlessPeer)->Unit(benchmark::kMicrosecond);
