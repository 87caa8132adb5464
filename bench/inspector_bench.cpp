// One frame of the Inspector pane, 360 × 900 points: one audio clip
// selected and a current track with 50 stored playlists of 8 clips each
// (closed, as they open first). Each frame takes the pane body's copy of
// the project and is rendered with Mesa's software OpenGL on a private X
// server and read back, and also built headless, the interface thread's own
// work. The peer draws as many rows (captions, texts, buttons and 50
// closed sections) through the toolkit with texts made beforehand, without
// the copy or the model reads. The goal is at most 2 ms of CPU a frame;
// ours ÷ peer says what the copy and the rows' reads cost.

#include "quiet_engine.hpp"
#include "strip_grid.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/tracks/inspector.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_playlists = 50;
constexpr int k_clips = 8;
constexpr std::uint32_t k_rate = 48000;

Clip clip_at(std::uint64_t id, std::uint64_t start, std::string name) {
    Clip c;
    c.id = id;
    c.name = std::move(name);
    c.start = start;
    c.length = k_rate * 2;
    c.fade_in = 480;
    c.fade_out = 4800;
    c.source = 1;
    return c;
}

Project studio() {
    Project p = Project::create("Inspect", k_rate);
    p.sources[1] = Source{ .path = FilePath(std::string("/media/Audio Files/Vocal take 12.wav")), .channels = 2,
                           .sample_rate = k_rate, .frames = k_rate * 600 };
    Track t;
    t.id = 2;
    t.name = "Lead vocal";
    t.clips.push_back(clip_at(3, k_rate * 4, "Vocal take 12"));
    std::uint64_t id = 10;
    for (int l = 0; l < k_playlists; ++l) {
        Playlist playlist{ "Lead vocal." + std::to_string(l + 1), {} };
        for (int c = 0; c < k_clips; ++c)
            playlist.clips.push_back(clip_at(id++, k_rate * 3 * static_cast<std::uint64_t>(c), "Take " + std::to_string(c + 1)));
        t.alternates.push_back(std::move(playlist));
    }
    p.tracks.emplace_back(std::move(t));
    p.next_id = id;
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { 360, 900 } };
    std::shared_ptr<ui::Document> document;
    std::vector<std::uint64_t> clips{ 3 };
    std::vector<std::string> titles;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(studio(), std::nullopt, ui::AppFolders{}, false, env));
        document->selected_tracks = { 2 };
        for (int l = 0; l < k_playlists; ++l)
            titles.push_back("Lead vocal." + std::to_string(l + 1) + "  (8 clips)##" + std::to_string(l));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void window(const std::function<void()>& inside) {
    ImGui::SetNextWindowPos({ 0, 0 });
    ImGui::SetNextWindowSize({ 360, 900 });
    ImGui::Begin("pane", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    inside();
    ImGui::End();
}

void ours(Fixture& f, editors::Ui& ui) {
    window([&] {
        const Project snapshot = f.document->project();
        ui::inspector_ui(ui, { { 0, 0 }, { 360, 900 } }, f.clips, *f.document, snapshot, 2);
    });
}

void peer(Fixture& f, editors::Ui&) {
    window([&] {
        ImGui::TextUnformatted("Clip");
        for (const char* row : { "Name", "Start", "Length", "Gain", "Fade in", "Fade out", "Fade-in shape",
                                 "Fade-out shape", "Stretch", "Pitch", "File", "Name", "Color", "Output", "Input",
                                 "Record", "Playlist" }) {
            ImGui::TextUnformatted(row);
            ImGui::SameLine(120);
            ImGui::SmallButton(row);
        }
        ImGui::Button("Move up");
        ImGui::Button("Freeze");
        ImGui::Button("New playlist");
        for (const std::string& title : f.titles)
            ImGui::CollapsingHeader(title.c_str());
    });
}

void run(benchmark::State& state, void (*body)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { body(f, ui); }, rendered);
}

void BM_Inspector(benchmark::State& state) { run(state, ours, true); }
void BM_InspectorPeer(benchmark::State& state) { run(state, peer, true); }
void BM_InspectorHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_InspectorHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_Inspector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorHeadlessPeer)->Unit(benchmark::kMillisecond);
