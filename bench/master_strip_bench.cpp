// The master strip in the full layout, one frame each: sixteen effects on
// the master (and the channel strip insert, shown as its panel), two
// monitoring effects, the gain row with the meter and the monitor section
// with both read-outs over a measured hour of loudness blocks. Each frame is
// rendered with Mesa's software OpenGL on a private X server and read back,
// and also built headless, the interface thread's own work. The peer draws
// the toolkit's plain widgets for the same rows (a selectable per insert, a
// slider, five buttons, two texts and the name) from texts made beforehand.
// The goal is at most 1 ms of CPU a frame; ours ÷ peer says what the strip
// costs beyond its plainest form.

#include "strip_grid.hpp"

#include "mixer/master_strip.hpp"

#include "orvella/engine/engine.hpp"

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

Project master_project() {
    Project p = Project::create("Master", 48000);
    p.add_track("Lead");
    const ChainOwner master = ChainOwner::master();
    p.add_insert(master, "channel", {});
    for (int i = 0; i < 16; ++i)
        p.add_insert(master, bench::k_strip_effects[static_cast<std::size_t>(i) % bench::k_strip_effects.size()], {});
    for (const char* effect : { "eq", "utility" }) {
        p.add_insert(master, effect, {});
        p.master.inserts.back().monitor = true;
    }
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { 300.0f, 1000.0f } };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view = ui::mixer_windows(nullptr);
    std::vector<std::string> rows;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return ui::make_engine_link(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(master_project(), std::nullopt, ui::AppFolders{}, false, env));
        view.fader_height = 240.0f;
        view.strip_layout.inserts_height = 16.0f * 20.0f;
        view.strip_layout.sends_height = 2.0f * 20.0f;
        if (engine::Engine* e = document->engine->handle()) {
            e->loudness.history.assign(36000, 0.01);
            e->peak_hold = 0.5f;
        }
        for (const Insert& insert : document->project().master.inserts)
            if (insert.effect != "channel")
                rows.push_back(insert.effect);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ours(Fixture& f, editors::Ui& ui) {
    ui::PaneState& view = f.view;
    view.measured_top_previous = std::exchange(view.measured_top, 0.0f);
    view.measured_bottom_previous = std::exchange(view.measured_bottom, 0.0f);
    const Project copy = f.document->project();
    bench::place_strip(0, 1, 0.0f, 0.0f);
    ui::master_strip(ui, ui::MasterStripContext{ .project = copy, .document = *f.document, .view = view });
}

void peer(Fixture& f, editors::Ui&) {
    bench::place_strip(0, 1, 0.0f, 0.0f);
    ImGui::BeginGroup();
    for (std::size_t r = 0; r < f.rows.size(); ++r) {
        ImGui::PushID(static_cast<int>(r));
        ImGui::Selectable(f.rows[r].c_str(), false, 0, { 128.0f, 18.0f });
        ImGui::PopID();
    }
    float gain = 0.0f;
    ImGui::VSliderFloat("##gain", { 40.0f, 240.0f }, &gain, -60.0f, 12.0f);
    ImGui::SameLine();
    ImGui::BeginGroup();
    for (const char* label : { "M", "Read", "Dim", "Mono", "REF" })
        ImGui::Button(label, { 50.0f, 20.0f });
    ImGui::TextUnformatted("-14.0");
    ImGui::TextUnformatted("-6.0");
    ImGui::EndGroup();
    ImGui::Button("Master", { 128.0f, 25.0f });
    ImGui::EndGroup();
}

void run(benchmark::State& state, void (*strip)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { strip(f, ui); }, rendered);
}

void BM_MasterStrip(benchmark::State& state) { run(state, ours, true); }
void BM_MasterStripPeer(benchmark::State& state) { run(state, peer, true); }
void BM_MasterStripHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_MasterStripHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_MasterStrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MasterStripPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MasterStripHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MasterStripHeadlessPeer)->Unit(benchmark::kMicrosecond);
