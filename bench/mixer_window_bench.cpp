// The Mixer pane, one frame each, as a full-HD window shows it: the tool
// bar, then 64 tracks (60 audio tracks with four effects, the channel strip
// insert and two sends each, three buses and a VCA over every fourth track)
// side by side in the sideways-scrolling strip row, and the master column,
// the layout worked out from the previous frame's measures. Each frame is
// rendered with Mesa's software OpenGL on a private X server and read back,
// and also built headless, the interface thread's own work. The peer draws
// the toolkit's plain widgets for the same pane (a row of buttons, then per
// strip a selectable per insert and send, a slider, three buttons and the
// name, in the same scrolling row beside a master column) from texts made
// beforehand, without the document. The goal is at most 8 ms of CPU a
// frame; ours ÷ peer says what the pane costs beyond its plainest form.
//
// BM_MixerBusy*: the mixer's budget case, 64 audio tracks with eight
// effects and four sends each (to four buses, whose strips come on top),
// every track's meter moved before each frame as the audio thread's peaks
// would move it. Budget 4 ms of the interface thread's CPU a frame, printed
// as `budget_ms`; the peer draws its plain widgets for the same strips.
//
// BM_MixerBusyWindow draws the same pane through our window layer as the
// program does (no read-back), every frame in full (the layer's reuse of an
// unchanged frame off, as the peer's frames never change): `build_ms` is
// the interface thread's CPU building each frame, the goal of 8 ms beside
// it as `budget_ms`; the frame's time holds besides what the software
// rasteriser costs the thread, without a goal (a GPU draws the same lists
// in a fraction of that).
//
// Every CPU figure is the calling (interface) thread's own clock; in the
// rendered cases llvmpipe rasterises on threads of its own, outside it.
// It starts none when the process may run on one processor only (pinned
// with taskset to one core, say), and then rasterises on the calling
// thread: the figures are read unpinned, or with LP_NUM_THREADS set.

#include "quiet_engine.hpp"
#include "strip_grid.hpp"
#include "window_fixture.hpp"

#include "mixer/mixer_window.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr editors::Vec2 k_screen{ 1920.0f, 1080.0f };
constexpr int k_audio_tracks = 60;
constexpr float k_width = 104.0f;
constexpr std::array<const char*, 4> k_effects = { "eq", "compressor", "delay", "reverb" };

Project mixer_project() {
    Project p = Project::create("Mixer", 48000);
    const std::uint64_t vca = p.add_track("VCA");
    p.track_mut(vca)->kind = TrackKind::Vca;
    std::array<std::uint64_t, 3> buses{};
    for (std::size_t b = 0; b < buses.size(); ++b) {
        buses[b] = p.add_track("Bus " + std::to_string(b + 1));
        p.track_mut(buses[b])->kind = TrackKind::Bus;
    }
    for (int i = 0; i < k_audio_tracks; ++i) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(i + 1));
        const ChainOwner owner = ChainOwner::track(id);
        p.add_insert(owner, "channel", {});
        for (const char* effect : k_effects)
            p.add_insert(owner, effect, {});
        p.add_send(id, buses[static_cast<std::size_t>(i) % buses.size()]);
        p.add_send(id, buses[static_cast<std::size_t>(i + 1) % buses.size()]);
        if (i % 4 == 0)
            p.track_mut(id)->vca = vca;
    }
    p.add_insert(ChainOwner::master(), "limiter", {});
    return p;
}

constexpr int k_busy_tracks = 64;

Project busy_project() {
    Project p = Project::create("Busy mixer", 48000);
    std::array<std::uint64_t, 4> buses{};
    for (std::size_t b = 0; b < buses.size(); ++b) {
        buses[b] = p.add_track("Bus " + std::to_string(b + 1));
        p.track_mut(buses[b])->kind = TrackKind::Bus;
    }
    for (int i = 0; i < k_busy_tracks; ++i) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(i + 1));
        for (const char* effect : bench::k_strip_effects)
            p.add_insert(ChainOwner::track(id), effect, {});
        for (const std::uint64_t bus : buses)
            p.add_send(id, bus);
    }
    p.add_insert(ChainOwner::master(), "limiter", {});
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness screen{ k_screen };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view = ui::mixer_windows(nullptr);
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;

    int frame = 0;

    explicit Fixture(Project project) {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        screen.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false, env));
        view.document = document;
        view.in_own_window = false;
        for (const auto& t : document->project().tracks) {
            names.push_back(t->name);
            std::vector<std::string> texts;
            for (const Insert& insert : t->inserts)
                if (insert.effect != "channel")
                    texts.push_back(insert.effect);
            for (const TrackSend& send : t->sends)
                texts.push_back("Bus " + std::to_string(send.target));
            rows.push_back(std::move(texts));
        }
        document->selected_tracks = { document->project().tracks[5]->id };
    }
};

Fixture& fixture() {
    static Fixture f(mixer_project());
    return f;
}

Fixture& busy_fixture() {
    static Fixture f(busy_project());
    return f;
}

void ours(Fixture& f, editors::Ui& ui) { ui::mixer_window(f.view, ui, { { 0.0f, 0.0f }, k_screen }); }

/** Moves every track's meter on, as the peaks of a playing mix would: each
    a different level, all of them changed from the last frame. */
void move_meters(Fixture& f) {
    ++f.frame;
    float step = 0.0f;
    for (const auto& t : f.document->project().tracks) {
        const float db = -40.0f + std::fmod(static_cast<float>(f.frame) * 1.7f + step, 38.0f);
        editors::StereoMeter& m = f.document->track_meters[t->id];
        m.level_db = { db, db - 3.0f };
        m.peak_db = { std::max(m.peak_db[0], db), std::max(m.peak_db[1], db - 3.0f) };
        step += 5.3f;
    }
}

void ours_moving(Fixture& f, editors::Ui& ui) {
    move_meters(f);
    ours(f, ui);
}

void peer_strip(const std::vector<std::string>& rows, const std::string& name) {
    ImGui::BeginGroup();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ImGui::PushID(static_cast<int>(r));
        ImGui::Selectable(rows[r].c_str(), false, 0, { k_width, 18.0f });
        ImGui::PopID();
    }
    float gain = 0.0f;
    ImGui::VSliderFloat("##gain", { 40.0f, 300.0f }, &gain, -60.0f, 12.0f);
    ImGui::SameLine();
    ImGui::BeginGroup();
    for (const char* label : { "M", "S", "R" })
        ImGui::Button(label, { 24.0f, 20.0f });
    ImGui::EndGroup();
    ImGui::Button(name.c_str(), { k_width, 25.0f });
    ImGui::EndGroup();
}

void peer(Fixture& f, editors::Ui&) {
    for (const char* label : { "Add", "Groups", "Snapshots", "Express Mix", "Console: Neutral", "Large mode" }) {
        ImGui::Button(label);
        ImGui::SameLine();
    }
    ImGui::NewLine();
    ImGui::Separator();
    const float master = ui::k_master_column_width;
    if (ImGui::BeginChild("##peer-row", { k_screen.x - master - 8.0f, 0.0f }, false,
                          ImGuiWindowFlags_HorizontalScrollbar)) {
        for (std::size_t i = 0; i < f.names.size(); ++i) {
            if (i > 0)
                ImGui::SameLine();
            ImGui::PushID(static_cast<int>(i));
            peer_strip(f.rows[i], f.names[i]);
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::SameLine();
    peer_strip({ "limiter" }, "Master");
}

void run(benchmark::State& state, void (*pane)(Fixture&, editors::Ui&), bool rendered, Fixture& f = fixture()) {
    bench::run_strip_frames(state, *f.renderer, f.screen, [&](editors::Ui& ui) { pane(f, ui); }, rendered);
}

void run_busy(benchmark::State& state, void (*pane)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = busy_fixture();
    ImDrawData* data = nullptr;
    for (int i = 0; i < 3; ++i)
        data = f.screen.frame([&](editors::Ui& ui) { pane(f, ui); }); // the layout settled
    state.counters["vertices"] = data != nullptr ? data->TotalVtxCount : 0;
    int commands = 0;
    for (int i = 0; data != nullptr && i < data->CmdListsCount; ++i)
        commands += data->CmdLists[i]->CmdBuffer.Size;
    state.counters["commands"] = commands;
    run(state, pane, rendered, f);
    state.counters["budget_ms"] = 4.0;
}

void BM_MixerPane(benchmark::State& state) { run(state, ours, true); }
void BM_MixerPanePeer(benchmark::State& state) { run(state, peer, true); }
void BM_MixerPaneHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_MixerPaneHeadlessPeer(benchmark::State& state) { run(state, peer, false); }
void BM_MixerBusy(benchmark::State& state) { run_busy(state, ours_moving, true); }
void BM_MixerBusyPeer(benchmark::State& state) { run_busy(state, peer, true); }
void BM_MixerBusyHeadless(benchmark::State& state) { run_busy(state, ours_moving, false); }
void BM_MixerBusyHeadlessPeer(benchmark::State& state) { run_busy(state, peer, false); }

/** The pane alone in one borderless window covering the display. */
class PaneWindow final : public editors::FrameworkApp {
public:
    PaneWindow(Fixture& f, void (*pane)(Fixture&, editors::Ui&)) : f_(f), pane_(pane) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        clock.time([&] {
            ImGui::SetNextWindowPos({ 0, 0 });
            ImGui::SetNextWindowSize({ k_screen.x, k_screen.y });
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0, 0 });
            ImGui::Begin("##pane", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ImGui::PopStyleVar();
            pane_(f_, ui);
            ImGui::End();
        });
    }

    bench::BuildClock clock; ///< the timed loop's frames only

private:
    Fixture& f_;
    void (*pane_)(Fixture&, editors::Ui&);
};

void window_frames(benchmark::State& state, void (*pane)(Fixture&, editors::Ui&)) {
    static bench::WindowFixture* window = new bench::WindowFixture("mixer", k_screen); // lives to the end
    if (!window->error.empty()) {
        state.SkipWithError(window->error.c_str());
        return;
    }
    Fixture& f = busy_fixture();
    editors::WindowSession& session = *window->session;
    session.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    PaneWindow app(f, pane);
    // The peer's frames would never change: compared with it, every frame
    // is drawn in full.
    session.renderer().reuse_frames(false);
    for (int i = 0; i < 3; ++i)
        session.frame(app);
    const bench::FrameCounts counts(session.renderer());
    app.clock = {};
    for (auto _ : state)
        session.frame(app);
    counts.report(state, session.renderer());
    app.clock.report(state);
    session.renderer().reuse_frames(true);
}

void BM_MixerBusyWindow(benchmark::State& state) { window_frames(state, ours_moving); }
void BM_MixerBusyWindowPeer(benchmark::State& state) { window_frames(state, peer); }

} // namespace

BENCHMARK(BM_MixerBusyWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerBusyWindowPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerPane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerPanePeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerPaneHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerPaneHeadlessPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerBusy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerBusyPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerBusyHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerBusyHeadlessPeer)->Unit(benchmark::kMillisecond);
