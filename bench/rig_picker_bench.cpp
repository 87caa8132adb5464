// One frame of the rig picker's library pane over a library of 1,000
// captures (the filter over the whole list, the sidebar's counts, the card
// grid in its scroll area with the cards in view painted: figures, titles
// wrapped at any character, subtitles, badges, stars) against painting the
// same cards' shapes and texts handed ready-made, as a frame of the pane
// recorded them. Both are drawn through OpenGL on a private X server (Mesa's
// llvmpipe without a GPU), alternately in one run. Read pane ÷ painted; the
// goal is at most 2.
#include "rendered_frame.hpp"

#include "effect_windows/rig/rig_editor.hpp"
#include "effect_windows/rig/rig_picker.hpp"

#include "orvella/editors/toolkit/painter.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>

namespace orvella {
namespace {

ui::CaptureLibrary thousand_captures() {
    constexpr std::array<ui::CaptureCategory, 3> categories{ ui::CaptureCategory::Amp, ui::CaptureCategory::FullRig,
                                                             ui::CaptureCategory::Other };
    constexpr std::array<const char*, 4> gear{ "Marshall JCM800 2203", "Fender Deluxe Reverb 1965",
                                               "Mesa Boogie Mark IV lead channel", "Vox AC30 Top Boost" };
    ui::CaptureLibrary list;
    for (std::size_t i = 0; i < 1000; ++i) {
        ui::CaptureEntry e;
        e.name = std::string(gear[i % gear.size()]) + " capture number " + std::to_string(i);
        e.subtitle = "Studio take \xC2\xB7 by a player \xC2\xB7 SM57 on axis";
        e.path = "/home/player/NAM/" + e.name + ".nam";
        e.category = categories[i % categories.size()];
        e.count = 1 + i % 5;
        e.favorite = i % 7 == 0;
        e.gain = static_cast<float>(i % 10) / 10.0f;
        list.push_back(std::move(e));
    }
    return list;
}

void replay(editors::Painter& p, const editors::PaintRecording& shapes) {
    for (const editors::Shape& s : shapes) {
        switch (s.kind) {
        case editors::Shape::Kind::Rect: p.rect(s.rect, s.rounding, s.corners, s.fill, s.stroke); break;
        case editors::Shape::Kind::Circle: p.circle_filled(s.rect.center(), s.rounding, s.fill); break;
        case editors::Shape::Kind::Line: p.line_segment(s.points[0], s.points[1], s.stroke); break;
        case editors::Shape::Kind::Path: p.path(s.points, s.closed, s.fill, s.stroke); break;
        case editors::Shape::Kind::Mesh: p.mesh(s.mesh); break;
        case editors::Shape::Kind::Text: p.text(s.rect.min, editors::left_top, s.text, s.font, s.fill); break;
        }
    }
}

void BM_LibraryPaneOverPainted(benchmark::State& state) {
    editors::testing::PixelRenderer& renderer = bench::pixel_renderer();
    if (bench::renderer_missing(state, renderer))
        return;
    editors::testing::Harness harness({ 860.0f, 470.0f });
    harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    const ui::CaptureLibrary list = thousand_captures();
    ui::RigEditorState rig_state;
    rig_state.library_tab = true;
    const editors::testing::Harness::Body pane = [&](editors::Ui& ui) {
        ui::RigPickerCall call{ ui::PickerMode::Amp, &rig_state, nullptr };
        ui::capture_library_pane(ui, call, list);
        benchmark::DoNotOptimize(call.chosen_capture);
    };
    for (int i = 0; i < 3; ++i)
        renderer.render(harness, pane);
    const editors::PaintRecording shapes = harness.record(pane);
    if (editors::testing::text_shape(shapes, "Amps \xC2\xB7 1 capture") == nullptr) {
        state.SkipWithError("the pane shows no cards");
        return;
    }
    const editors::testing::Harness::Body painted = [&](editors::Ui& ui) {
        editors::Painter p = ui.painter();
        replay(p, shapes);
    };
    renderer.render(harness, painted);

    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration peer{};
    for (auto _ : state) {
        const auto start = Clock::now();
        renderer.render(harness, pane);
        const auto middle = Clock::now();
        renderer.render(harness, painted);
        ours += middle - start;
        peer += Clock::now() - middle;
    }
    const double frames = static_cast<double>(state.iterations());
    const auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / frames; };
    state.counters["pane_ms"] = ms(ours);
    state.counters["painted_ms"] = ms(peer);
    state.counters["ratio"] = ms(peer) > 0.0 ? ms(ours) / ms(peer) : 0.0;
    state.SetLabel(renderer.renderer_name());
}
BENCHMARK(BM_LibraryPaneOverPainted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace orvella
