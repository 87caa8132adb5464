// The INSERTS sections of 64 mixer strips with eight effects each, one frame:
// 16 strips a row, four rows, every strip's channel strip insert left out,
// one effect in four bypassed, the engine asked for each insert's latency.
// Each frame is rendered with Mesa's software OpenGL on a private X server
// and read back, and also built headless without rendering, the interface
// thread's own work. The peer draws the same rows and empty slots from row
// states and tooltips made beforehand, without the document: no name,
// category, latency, load error or bypass lookups, no drop targets. The goal
// is at most 2 ms of CPU a frame; ours ÷ peer says what reading the document
// costs.

#include "engine_document.hpp"
#include "strip_grid.hpp"

#include "mixer/insert_slots.hpp"
#include "mixer/strip_inserts.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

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
constexpr float k_pitch_x = 110.0f;
constexpr float k_pitch_y = 200.0f;
constexpr float k_height = 180.0f;
constexpr const auto& k_effects = bench::k_strip_effects;

Project mixer_tracks() {
    Project p = Project::create("Inserts", 48000);
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(i + 1));
        const ChainOwner owner = ChainOwner::track(id);
        p.add_insert(owner, "channel", {});
        for (std::size_t k = 0; k < k_effects.size(); ++k) {
            const auto insert = p.add_insert(owner, k_effects[k], {});
            if (insert && (k + static_cast<std::size_t>(i)) % 4 == 0)
                p.insert_mut(owner, *insert)->bypass = true;
        }
    }
    return p;
}

struct PeerRow {
    std::uint64_t id = 0;
    ui::InsertRowState state{};
    std::string tooltip{};
};

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_columns * k_pitch_x, k_rows * k_pitch_y } };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view = ui::mixer_windows(nullptr);
    std::vector<std::pair<std::uint64_t, std::string>> strips;
    std::vector<std::vector<PeerRow>> peer_rows;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        document = std::make_shared<ui::Document>(bench::engine_document(mixer_tracks()));
        for (const auto& t : document->project().tracks) {
            strips.emplace_back(t->id, t->name);
            std::vector<PeerRow>& rows = peer_rows.emplace_back();
            for (const Insert& insert : t->inserts)
                if (insert.effect != "channel")
                    rows.push_back({ insert.id,
                                     ui::insert_row_state(*document, ChainOwner::track(t->id), insert, false),
                                     t->name + ": " + insert.effect });
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void place(int i) { bench::place_strip(i, k_columns, k_pitch_x, k_pitch_y); }

void ours(Fixture& f, editors::Ui& ui) {
    ui::Document& doc = *f.document;
    ui::clear_insert_drop_targets(f.view);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 2.0f));
    for (int i = 0; i < 64; ++i) {
        const auto& [id, name] = f.strips[static_cast<std::size_t>(i)];
        const ChainOwner owner = ChainOwner::track(id);
        place(i);
        ImGui::PushID(i);
        ImGui::BeginGroup();
        ui::strip_inserts_section(f.view, ui, doc, owner, doc.project().inserts(owner), k_height, name, false, true);
        ImGui::EndGroup();
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ui::apply_insert_drop(f.view, ui, doc);
}

void peer(Fixture& f, editors::Ui& ui) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 2.0f));
    for (int i = 0; i < 64; ++i) {
        place(i);
        ImGui::PushID(i);
        ImGui::BeginGroup();
        for (const PeerRow& row : f.peer_rows[static_cast<std::size_t>(i)]) {
            ui::InsertRowResponses r = ui::insert_slot_row(ui, row.id, row.state, 92.0f, 18.0f);
            editors::attach_tooltip(r.slot, row.tooltip);
            benchmark::DoNotOptimize(r);
        }
        benchmark::DoNotOptimize(ui::add_slot_button(ui, "Add an effect or a plugin", true));
        ImGui::EndGroup();
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

// Rendered and read back, or (headless) only the frame built.
void run(benchmark::State& state, void (*strips)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { strips(f, ui); }, rendered);
}

void BM_StripInserts(benchmark::State& state) { run(state, ours, true); }
void BM_StripInsertsPeer(benchmark::State& state) { run(state, peer, true); }
void BM_StripInsertsHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_StripInsertsHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_StripInserts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripInsertsPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripInsertsHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripInsertsHeadlessPeer)->Unit(benchmark::kMillisecond);
