// One open insert window of a plug-in that lists 400 parameters (of 1000 it
// has), one frame: the list read from the loaded plug-in in a real engine
// (values, automation and texts), the header, the filter, the grid of 400
// rows with their sliders, and the song strip, rendered with Mesa's software
// OpenGL on a private X server and read back, and also built headless. The
// peer draws the same 400 rows (names, sliders, texts made beforehand) in a
// plain table without the document, the engine or the frame; an empty frame
// rendered gives the renderer's own floor. The goal is at most 4 ms of CPU a
// frame; ours ÷ peer says what the window's own work costs.

#include "engine_document.hpp"
#include "strip_grid.hpp"

#include "mixer/insert_window.hpp"
#include "mixer/plugin_params.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/engine_testing/scripted_plugin.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr std::uint64_t k_insert = 20;
constexpr editors::Vec2 k_size{ 640.0f, 560.0f };

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ k_size };
    std::shared_ptr<engine::testing::ScriptedLoader> loader = std::make_shared<engine::testing::ScriptedLoader>();
    std::unique_ptr<ui::Document> document;
    std::unique_ptr<engine::EngineProcessor> processor;
    ui::PaneState view = ui::mixer_windows(nullptr);
    std::string filter{};
    // The peer's rows, made once.
    std::vector<ui::PluginParamRow> rows;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        auto script = loader->add("clap:org.example.big", "Big");
        for (std::uint32_t i = 0; i < 1000; ++i) {
            plugins::ParamDesc d;
            d.id = i;
            d.name = "Parameter " + std::to_string(i);
            d.default_value = 0.5;
            script->params.push_back(d);
        }
        Project p = Project::create("Plug-in", 48000);
        Track track;
        track.id = 1;
        track.name = "Synth";
        track.inserts.push_back(Insert{ .id = k_insert, .effect = "clap:org.example.big" });
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        document = std::make_unique<ui::Document>(bench::engine_document(std::move(p)));
        if (engine::Engine* engine = document->engine->handle())
            engine->plugins.loader = loader;
        processor = document->build_processor(48000, 256);
        document->poll();
        rows = ui::plugin_param_list(view, *document, ChainOwner::track(1), k_insert, filter).rows;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ours(Fixture& f, editors::Ui& ui) {
    editors::SecondaryFrame frame(ui, { { 0, 0 }, k_size }, true, false, std::nullopt);
    const ui::PluginParamList list = ui::plugin_param_list(f.view, *f.document, ChainOwner::track(1), k_insert, f.filter);
    ui::PluginInsertWindow w;
    w.params = { f.document.get(), ChainOwner::track(1), k_insert, "Big", list.load_failure, &f.filter, list.rows,
                 list.has_params };
    w.facts = { "Big", "CLAP", true, list.has_window, list.window_open };
    w.viewport = 1;
    benchmark::DoNotOptimize(ui::plugin_insert_window(frame, w));
}

void peer(Fixture& f, editors::Ui& ui) {
    const editors::FontId font = ui.style().font(editors::TextStyle::Body);
    const editors::Rgba text = editors::ui_palette(ui).text;
    if (ImGui::BeginChild("peer-scroll", { 0.0f, 0.0f }) && ImGui::BeginTable("peer", 3, ImGuiTableFlags_RowBg)) {
        for (const ui::PluginParamRow& row : f.rows) {
            ImGui::PushID(static_cast<int>(row.desc.id));
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            editors::label(ui, row.desc.name, font, text);
            ImGui::TableSetColumnIndex(1);
            double v = row.value;
            const double lo = 0.0, hi = 1.0;
            ImGui::SetNextItemWidth(-FLT_MIN);
            benchmark::DoNotOptimize(ImGui::SliderScalar("##v", ImGuiDataType_Double, &v, &lo, &hi, "%.3f"));
            ImGui::TableSetColumnIndex(2);
            editors::label(ui, row.text, font, text);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::EndChild();
}

void run(benchmark::State& state, void (*body)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { body(f, ui); }, rendered);
}

void nothing(Fixture&, editors::Ui&) {}

void BM_PluginWindow(benchmark::State& state) { run(state, ours, true); }
// The renderer's own cost of a frame of this size: clearing, drawing nothing and reading back.
void BM_EmptyFrameRendered(benchmark::State& state) { run(state, nothing, true); }
void BM_PluginWindowPeer(benchmark::State& state) { run(state, peer, true); }
void BM_PluginWindowHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_PluginWindowHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

BENCHMARK(BM_PluginWindow)->MeasureProcessCPUTime();
BENCHMARK(BM_PluginWindowPeer)->MeasureProcessCPUTime();
BENCHMARK(BM_EmptyFrameRendered)->MeasureProcessCPUTime();
BENCHMARK(BM_PluginWindowHeadless)->MeasureProcessCPUTime();
BENCHMARK(BM_PluginWindowHeadlessPeer)->MeasureProcessCPUTime();

} // namespace
