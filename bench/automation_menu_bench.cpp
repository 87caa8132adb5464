// One frame with a track's automation popup open, rendered on the test
// renderer (llvmpipe under its own X server): the track hosts a plug-in of
// 200 visible, writable parameters in a real engine, so the popup asks the
// engine for the list and names all 203 curves every frame. Beside it, the
// toolkit drawing as many plain rows, their texts made once, in a popup
// with a scroll area of the same size.
// Goal: at most 2 ms of CPU a frame.

#include "orvella/engine_testing/scripted_plugin.hpp"

#include "popup_frame.hpp"
#include "timeline/headers/header_menus.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/engine/engine.hpp>
#include <orvella/engine/engine_processor.hpp>
#include <orvella/engine/media/media_loader.hpp>
#include <orvella/engine/media/media_pool.hpp>
#include <orvella/plugins/plugin_settings.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/timeline/automation_targets.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;
using bench::in_popup;

// Parameter ids run from 0 to 199 while the names run from "Parameter 1" to "Parameter 200".
constexpr std::uint32_t k_params = 200;
// Shared by the project, the popup call and the lookup in `hosted()`, so all of them mean the same
// track.
constexpr std::uint64_t k_track = 1;
constexpr std::uint64_t k_insert = 40;

/** An engine link that plays nothing and hands out the bench's engine. */
class HostedEngine final : public ui::EngineLink {
public:
    // Borrows the engine. Whoever makes the link must keep the engine alive for as long as the
    // link.
    explicit HostedEngine(engine::Engine* engine) : engine_(engine) {}
    void update_project(const Project&, const std::optional<std::filesystem::path>&, engine::MediaPool&) override {}
    void poll_plugins() override {}
    std::vector<ui::PluginStateEntry> save_plugin_states() override { return {}; }
    std::vector<ui::PluginParamChange> take_plugin_param_changes() override { return {}; }
    bool take_rebuild_request() override { return false; }
    ui::TransportView transport() const override { return {}; }
    std::optional<double> mix_loudness() const override { return std::nullopt; }
    void set_reference_offset_db(float) override {}
    void play_preview(engine::SharedAudio) override {}
    // The one override that hands back something real; the others are empty or return empty
    // values.
    engine::Engine* handle() override { return engine_; }

private:
    engine::Engine* engine_;
};

Project hosted_project() {
    Project p = Project::create("Automation menu", 48000);
    Track track;
    track.id = k_track;
    track.name = "Synth";
    Insert insert;
    insert.id = k_insert;
    // Must equal the id the fixture registers with its scripted loader, or the insert has no
    // plug-in to find.
    insert.effect = "clap:bench.many";
    track.inserts = { insert };
    p.tracks.emplace_back(std::move(track));
    // Kept above the ids set by hand here, 1 and 40.
    p.next_id = 1000;
    return p;
}

// Member order matters: members are destroyed in reverse, so `document`, which is given a link
// holding a raw pointer to `engine`, goes before the engine does. That pointer and the captured
// `this` also mean a fixture must stay where it was built.
struct MenuFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 1200, 800 } };
    // The callback drops each loader job it is given; the project has no clips, so no media is
    // needed.
    engine::MediaPool pool{ 48000, std::nullopt, [](engine::LoaderJob) {} };
    engine::Engine engine = engine::Engine::create(0);
    std::unique_ptr<engine::EngineProcessor> processor;
    std::shared_ptr<ui::Document> document;
    ui::TimelineView view;
    std::vector<std::string> peer_texts;

    MenuFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        auto loader = std::make_shared<engine::testing::ScriptedLoader>();
        auto many = loader->add("clap:bench.many", "Many");
        for (std::uint32_t i = 0; i < k_params; ++i) {
            plugins::ParamDesc p;
            p.id = i;
            p.name = "Parameter " + std::to_string(i + 1);
            many->params.push_back(p);
        }
        // Hosting, the sandbox setting and the loader are all in place before `update_project`
        // hands the engine a project whose insert names the plug-in.
        plugins::set_plugin_hosting_enabled(true);
        plugins::set_sandbox_host(std::nullopt);
        engine.plugins.loader = loader;
        const Project project = hosted_project();
        processor = engine.build_processor(48000, 256);
        engine.update_project(project, std::nullopt, pool);
        ui::DocumentEnv env = ui::DocumentEnv::system();
        // Set before `Document::create` receives `env`. Each link it makes points at this
        // fixture's engine, so the document sees the plug-in instance loaded above and not a
        // second engine.
        env.make_engine = [this] { return std::make_unique<HostedEngine>(&engine); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(project, std::nullopt, ui::AppFolders{}, false, env));
        view = ui::TimelineView::create(document);
        const Track& track = *document->project().track(k_track);
        // Names come from the document's own target list, so the plain rows have the same count
        // and text lengths as the real targets.
        for (const AutomationTarget& target : ui::track_automation_targets(*document, track))
            peer_texts.push_back(ui::track_target_info(view, *document, track, target).name);
    }
    // Tells whether the engine holds an instance for the insert; without one the popup would lack
    // the plug-in's parameters and the timing would mean little.
    bool hosted() { return engine.plugin_instance(ChainOwner::track(k_track), k_insert) != nullptr; }
};

// Built on first use and shared by both benchmarks, so loading the plug-in stays outside the timed
// frames.
MenuFixture& fixture() {
    static MenuFixture f;
    return f;
}

void run(benchmark::State& state, const editors::testing::Harness::Body& body) {
    MenuFixture& f = fixture();
    // The plug-in is checked only when the renderer is ready; otherwise `time_frames` is left to
    // deal with the renderer.
    if (f.renderer->ready() && !f.hosted()) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    bench::time_frames(state, *f.renderer, f.harness, body);
}

void BM_TrackAutomationPopup(benchmark::State& state) {
    MenuFixture& f = fixture();
    // Static because the library may call this function several times while it settles the
    // iteration count, and the fixture's interface lives on between those calls.
    static bool opened = false;
    run(state, in_popup(opened, [&f](editors::Ui& ui) { ui::track_automation_menu(ui, f.view, *f.document, k_track); }));
}
BENCHMARK(BM_TrackAutomationPopup)->Unit(benchmark::kMillisecond);

void BM_PeerPlainRows(benchmark::State& state) {
    MenuFixture& f = fixture();
    static bool opened = false;
    run(state, in_popup(opened, [&f](editors::Ui&) {
        ImGui::TextDisabled("Draw the automation of");
        ImGui::BeginChild("rows", { 220.0f, 340.0f });
        for (std::size_t i = 0; i < f.peer_texts.size(); ++i) {
            // The row index keeps ImGui ids distinct even where two rows have the same text.
            ImGui::PushID(static_cast<int>(i));
            ImGui::Selectable(f.peer_texts[i].c_str());
            ImGui::PopID();
        }
        // ImGui wants this call whatever `BeginChild` returned.
        ImGui::EndChild();
        ImGui::Separator();
        // Starts false on each frame, so a click would not stick; the box is here only to be
        // drawn.
        bool under = false;
        ImGui::Checkbox("Lanes under the track", &under);
    }));
}
BENCHMARK(BM_PeerPlainRows)->Unit(benchmark::kMillisecond);

} // namespace
