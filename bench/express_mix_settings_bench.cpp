// One frame of the Express Mix's Mix page in mode Both (five style cards,
// the intensity slider, six dose cells with their knobs and "Keep room on
// the master"), rendered on the test renderer (llvmpipe under its own X
// server). Beside it, the same frame with the page's area left empty, so
// the difference is the page's own.
// Goal: at most 3 ms of CPU a frame for the page.

#include "popup_frame.hpp"
#include "windows/prepare_window/settings_page.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

namespace {

using namespace orvella;

struct PageFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 1080, 600 } };
    ui::ExpressMixState state;
    PageFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        state.mode = static_cast<std::uint8_t>(ui::ExpressMixMode::Both);
        state.room_offered = true;
    }
};

PageFixture& fixture() {
    static PageFixture f;
    return f;
}

editors::testing::Harness::Body in_window(const std::function<void(editors::Ui&)>& content) {
    return [content](editors::Ui& ui) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 1036, 560 });
        ImGui::Begin("mix-page-bench", nullptr, ImGuiWindowFlags_NoDecoration);
        content(ui);
        ImGui::End();
    };
}

void BM_MixPage(benchmark::State& state) {
    PageFixture& f = fixture();
    bench::time_frames(state, *f.renderer, f.harness, in_window([&f](editors::Ui& ui) {
        (void)ui::settings_page(ui, editors::ui_palette(ui), f.state, ui::ExpressMixMode::Both);
    }));
}
BENCHMARK(BM_MixPage)->Unit(benchmark::kMillisecond);

void BM_PeerEmptyArea(benchmark::State& state) {
    PageFixture& f = fixture();
    bench::time_frames(state, *f.renderer, f.harness, in_window([](editors::Ui&) { ImGui::Dummy({ 1036, 520 }); }));
}
BENCHMARK(BM_PeerEmptyArea)->Unit(benchmark::kMillisecond);

} // namespace
