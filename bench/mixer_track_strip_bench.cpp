// 64 whole channel strips of tracks, one frame each: 16 strips a row, four
// rows, each track with eight effects (and the channel strip insert, left
// out of the rows) and four sends to four buses, every fourth track under a
// VCA, the strips lined up by the heights the previous frame measured. Each
// frame is rendered with Mesa's software OpenGL on a private X server and
// read back, and also built headless without rendering, the interface
// thread's own work, and rendered once more as a mixer on a full-HD screen
// shows them: one row scrolled sideways, the strips past the screen's edge
// laid out and clipped. The peer draws the toolkit's plain widgets for the
// same rows (a selectable per insert and send, a slider, three buttons and
// the name) from texts made beforehand, without the document. The goal is
// at most 8 ms of CPU a frame; ours ÷ peer says what the strip costs beyond
// its plainest form.

#include "quiet_engine.hpp"
#include "strip_grid.hpp"

#include "mixer/channel_strip.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_columns = 16;
constexpr int k_rows = 4;
constexpr float k_width = 122.0f;
constexpr float k_pitch_x = 134.0f;
constexpr float k_pitch_y = 640.0f;
constexpr const auto& k_effects = bench::k_strip_effects;

Project mixer_tracks() {
    Project p = Project::create("Strips", 48000);
    const std::uint64_t vca = p.add_track("VCA");
    p.track_mut(vca)->kind = TrackKind::Vca;
    std::array<std::uint64_t, 4> buses{};
    for (std::size_t b = 0; b < buses.size(); ++b) {
        buses[b] = p.add_track("Bus " + std::to_string(b + 1));
        p.track_mut(buses[b])->kind = TrackKind::Bus;
    }
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(i + 1));
        const ChainOwner owner = ChainOwner::track(id);
        p.add_insert(owner, "channel", {});
        for (const char* effect : k_effects)
            p.add_insert(owner, effect, {});
        for (const std::uint64_t bus : buses)
            p.add_send(id, bus);
        if (i % 4 == 0)
            p.track_mut(id)->vca = vca;
    }
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_columns * k_pitch_x, k_rows * k_pitch_y } };
    editors::testing::Harness screen{ { 1920.0f, 1080.0f } };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view = ui::mixer_windows(nullptr);
    std::vector<std::uint64_t> tracks;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        screen.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(mixer_tracks(), std::nullopt, ui::AppFolders{}, false, env));
        for (const auto& t : document->project().tracks) {
            if (t->kind != TrackKind::Audio)
                continue;
            tracks.push_back(t->id);
            names.push_back(t->name);
            std::vector<std::string> texts;
            for (const Insert& insert : t->inserts)
                if (insert.effect != "channel")
                    texts.push_back(insert.effect);
            for (const TrackSend& send : t->sends)
                texts.push_back("Bus " + std::to_string(send.target));
            rows.push_back(std::move(texts));
        }
        document->selected_tracks = { tracks[1], tracks[2] };
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// On the grid, or (`in_row`) side by side in one row.
bool in_row = false;
void place(int i) { bench::place_strip(i, in_row ? 64 : k_columns, k_pitch_x, k_pitch_y); }

void ours(Fixture& f, editors::Ui& ui) {
    ui::PaneState& view = f.view;
    view.measured_top_previous = std::exchange(view.measured_top, 0.0f);
    view.measured_extra_previous = std::exchange(view.measured_extra, 0.0f);
    const Project copy = f.document->project();
    const ui::StripLayout layout = view.strip_layout;
    for (int i = 0; i < 64; ++i) {
        const Track& t = *copy.track(f.tracks[static_cast<std::size_t>(i)]);
        place(i);
        ui::mixer_track_strip(ui, ui::StripContext{ .track = t,
                                                    .project = copy,
                                                    .document = *f.document,
                                                    .view = view,
                                                    .width = k_width,
                                                    .inserts_height = layout.inserts_height,
                                                    .sends_height = layout.sends_height,
                                                    .show_input_row = true,
                                                    .depth = 0,
                                                    .selected = i == 1 || i == 2 });
    }
}

void peer(Fixture& f, editors::Ui&) {
    for (int i = 0; i < 64; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        place(i);
        ImGui::PushID(i);
        ImGui::BeginGroup();
        ImGui::PushItemWidth(k_width);
        for (std::size_t r = 0; r < f.rows[k].size(); ++r) {
            ImGui::PushID(static_cast<int>(r));
            ImGui::Selectable(f.rows[k][r].c_str(), false, 0, { k_width, 18.0f });
            ImGui::PopID();
        }
        float gain = 0.0f;
        ImGui::VSliderFloat("##gain", { 40.0f, 160.0f }, &gain, -60.0f, 12.0f);
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::Button("M", { 24.0f, 20.0f });
        ImGui::Button("S", { 24.0f, 20.0f });
        ImGui::Button("R", { 24.0f, 20.0f });
        ImGui::EndGroup();
        ImGui::Button(f.names[k].c_str(), { k_width, 25.0f });
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        ImGui::PopID();
    }
}

// Rendered and read back, or (headless) only the frame built; on the grid
// or in one row on the screen.
void run(benchmark::State& state, void (*strips)(Fixture&, editors::Ui&), bool rendered, bool row = false) {
    Fixture& f = fixture();
    in_row = row;
    bench::run_strip_frames(state, *f.renderer, row ? f.screen : f.harness, [&](editors::Ui& ui) { strips(f, ui); },
                            rendered);
    in_row = false;
}

void BM_MixerTrackStrips(benchmark::State& state) { run(state, ours, true); }
void BM_MixerTrackStripsPeer(benchmark::State& state) { run(state, peer, true); }
void BM_MixerTrackStripsHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_MixerTrackStripsHeadlessPeer(benchmark::State& state) { run(state, peer, false); }
void BM_MixerTrackStripsOnScreen(benchmark::State& state) { run(state, ours, true, true); }
void BM_MixerTrackStripsOnScreenPeer(benchmark::State& state) { run(state, peer, true, true); }

} // namespace

BENCHMARK(BM_MixerTrackStrips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerTrackStripsPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerTrackStripsHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerTrackStripsHeadlessPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerTrackStripsOnScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerTrackStripsOnScreenPeer)->Unit(benchmark::kMillisecond);
