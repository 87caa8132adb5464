// One frame of the Express Mix window with 48 ready rows over a ten-minute
// song, rendered on the test renderer (llvmpipe under its own X server):
// the preview band sums 48 level histories of 3000 points as power each
// frame and draws one column a point of the strip. Beside it, the same
// frame with an empty window of the same size, so the difference is the
// window's own.
// Goal: at most 8 ms of CPU a frame for the window.

#include "popup_frame.hpp"
#include "windows/prepare_window/express_mix_window.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace orvella;

constexpr std::size_t k_rows = 48;
constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_song = 600ull * k_rate;

/** An engine link that plays nothing. */
class SilentEngine final : public ui::EngineLink {
public:
    void update_project(const Project&, const std::optional<std::filesystem::path>&, engine::MediaPool&) override {}
    void poll_plugins() override {}
    std::vector<ui::PluginStateEntry> save_plugin_states() override { return {}; }
    std::vector<ui::PluginParamChange> take_plugin_param_changes() override { return {}; }
    bool take_rebuild_request() override { return false; }
    ui::TransportView transport() const override { return {}; }
    std::optional<double> mix_loudness() const override { return std::nullopt; }
    void set_reference_offset_db(float) override {}
    void play_preview(engine::SharedAudio) override {}
};

struct WindowFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 1200, 900 } };
    std::shared_ptr<ui::Document> document;
    ui::ExpressMixState state;

    WindowFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        Project p = Project::create("Express Mix", k_rate);
        p.sources[1] = Source{ FilePath("song.wav"), 2, k_rate, k_song };
        for (std::size_t i = 0; i < k_rows; ++i) {
            const std::uint64_t id = p.add_track("Track " + std::to_string(i + 1));
            (void)p.add_audio_clip(id, 1, 0);
            ui::ExpressMixRow row;
            row.track_id = id;
            row.name = "Track " + std::to_string(i + 1);
            row.status = ui::RowStatus::Ready;
            dsp::TrackAnalysis analysis;
            analysis.levels_400ms.resize(k_song / (k_rate / 5));
            for (std::size_t k = 0; k < analysis.levels_400ms.size(); ++k)
                analysis.levels_400ms[k] = -30.0f + 12.0f * std::sin(0.01f * static_cast<float>(k + i));
            row.proposal = ui::TrackProposal{ .analysis = std::move(analysis) };
            state.rows.push_back(std::move(row));
        }
        state.mode = static_cast<std::uint8_t>(ui::ExpressMixMode::Both);
        state.view = { ui::ExpressMixView::Kind::Proposal, 0 };
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<SilentEngine>(); };
        document = std::make_shared<ui::Document>(ui::Document::create(p, std::nullopt, ui::AppFolders{}, false, env));
    }
};

WindowFixture& fixture() {
    static WindowFixture f;
    return f;
}

editors::testing::Harness::Body in_window(const std::function<void(editors::Ui&)>& content) {
    return [content](editors::Ui& ui) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 1100, 860 });
        ImGui::Begin("express-mix-bench", nullptr, ImGuiWindowFlags_NoDecoration);
        content(ui);
        ImGui::End();
    };
}

void BM_ExpressMixWindow(benchmark::State& state) {
    WindowFixture& f = fixture();
    bench::time_frames(state, *f.renderer, f.harness, in_window([&f](editors::Ui& ui) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ui::ExpressMixActions actions;
        ui::express_mix_window(ui, { { at.x, at.y }, { at.x + 1080, at.y + 820 } }, true, f.state,
                               editors::ui_palette(ui), ui::ExpressMixFrame{ f.document, false, 0, 0 }, actions);
    }));
}
BENCHMARK(BM_ExpressMixWindow)->Unit(benchmark::kMillisecond);

void BM_PeerEmptyWindow(benchmark::State& state) {
    WindowFixture& f = fixture();
    bench::time_frames(state, *f.renderer, f.harness, in_window([](editors::Ui&) { ImGui::Dummy({ 1080, 820 }); }));
}
BENCHMARK(BM_PeerEmptyWindow)->Unit(benchmark::kMillisecond);

} // namespace
