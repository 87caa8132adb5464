// The drum trigger's hit display with 250 level entries (four seconds at
// about 60 frames a second) and 40 hits, against the dynamics editors'
// level history graph of 240 frames (600 × 230, as in its own benchmark)
// in the same frame and harness; the display takes the frame's width.
// Read hit display ÷ level history; the goal is at most 1.5.
#include "quiet_engine.hpp"

#include "effect_windows/trigger/hit_display.hpp"
#include "effect_windows/trigger/trigger_editor.hpp"

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/effect_windows/insert_param_host.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cmath>
#include <memory>

namespace orvella {
namespace {

using namespace orvella::editors;

constexpr float width = 600.0f;
constexpr float height = 230.0f;
constexpr std::uint64_t k_trigger = 10;

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({ 5000, 5000 });
    return *ui;
}

ui::Document trigger_document() {
    Project p = Project::create("Trigger", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_trigger, .effect = "trigger" });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    return bench::quiet_document(std::move(p));
}

/** Moving levels and hits, their times to be set by `age_to`. */
ui::trigger::TriggerEditorState histories() {
    ui::trigger::TriggerEditorState state;
    for (int i = 0; i < 250; ++i) {
        const float s = static_cast<float>(std::fabs(std::sin(i * 0.3)));
        state.level_history.push_back({ 0.0, 0.05f + 0.6f * s, 0.02f + 0.8f * s });
    }
    for (int i = 0; i < 40; ++i)
        state.hit_history.push_back({ 0.0, static_cast<float>(i % 10) / 10.0f });
    return state;
}

/** Stamps the entries so that they end at `now`, as the host's would:
    the toolkit's clock moves on with every frame. */
void age_to(ui::trigger::TriggerEditorState& state, double now) {
    for (std::size_t i = 0; i < state.level_history.size(); ++i)
        state.level_history[i].time = now - 4.15 + static_cast<double>(i) * (4.15 / 249.0);
    for (std::size_t i = 0; i < state.hit_history.size(); ++i)
        state.hit_history[i].time = now - 4.0 + static_cast<double>(i) * 0.1;
}

void BM_TriggerHitDisplay(benchmark::State& state) {
    Ui& ui = bench_ui();
    ui::Document doc = trigger_document();
    ui::InsertParamHost host = *ui::InsertParamHost::of(doc, ChainOwner::track(1), k_trigger);
    ui::trigger::TriggerEditorState editor = histories();
    for (auto _ : state) {
        bench::run_frame(ui, 800, 400, [&] {
            age_to(editor, ImGui::GetTime());
            ui::trigger::trigger_hit_display(ui, host, editor, ui::trigger::trigger_accent(0));
        });
    }
}
BENCHMARK(BM_TriggerHitDisplay);

DynamicsHistory moving_history() {
    DynamicsHistory h;
    for (std::size_t i = 0; i < dynamics_history_length; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        push_dynamics_history(h, { -6.0f - 5.0f * std::sin(t), -20.0f + 10.0f * std::sin(t * 0.7f),
                                   -24.0f + 8.0f * std::cos(t * 0.5f) });
    }
    return h;
}

void BM_LevelHistoryGraph(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("compressor"));
    const DynamicsHistory history = moving_history();
    for (auto _ : state) {
        bench::run_frame(ui, 800, 400, [&] {
            level_history_graph(ui, access, history, { -18.0f, false, -18.0f }, { width, height }, -6.0f, 24.0f);
        });
    }
}
BENCHMARK(BM_LevelHistoryGraph);

} // namespace
} // namespace orvella
