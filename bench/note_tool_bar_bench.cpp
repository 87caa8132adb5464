// One frame of the docked note editor's tool bar at 1400 px, rendered on the
// test renderer (llvmpipe under its own X server), chord switch on so every
// control shows, the pointer resting on the eraser so its hover text is
// built. Beside it, the toolkit drawing the same rectangles, icons and texts
// handed ready-made (recorded once from the bar) with a button per control.
// Goal: ours ÷ peer at most 2.

#include "note_clip.hpp"

#include "piano_roll/tool_bar.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace orvella;

constexpr float k_width = 1400.0f;
constexpr float k_height = 120.0f;
constexpr editors::Rect k_strip{ { 0, 0 }, { k_width, 34 } };

struct BarFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { k_width, k_height } };
    bench::NoteClipDocument doc;
    ui::PianoRollView view;
    std::optional<ui::NoteEditContext> context;
    editors::PaintRecording shapes;

    BarFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        NoteList notes;
        for (std::size_t i = 0; i < 64; ++i)
            notes.push_back(Note{ .start = i * 12000, .length = 6000, .key = bench::spread_key(i), .velocity = 100 });
        doc = bench::note_clip_document(std::move(notes), 64 * 12000);
        view.document = doc.document;
        view.open_clips = { doc.clip };
        view.active_clip = doc.clip;
        view.chord_switch = true;
        view.selection = { 1, 2, 3 };
        context = ui::note_edit_context(view);
        // The eraser is the fifth 28 px button after the note count and a separator.
        float count_end = 0.0f;
        for (const editors::Shape& s : harness.record([&](editors::Ui& ui) { bar(ui); }))
            if (s.kind == editors::Shape::Kind::Text && s.text.ends_with(" notes"))
                count_end = s.rect.max.x;
        harness.move_to({ count_end + 4.0f + 9.0f + 4.0f + 4.0f * 32.0f + 14.0f, 17.0f });
        shapes = harness.record([&](editors::Ui& ui) { bar(ui); });
    }
    void bar(editors::Ui& ui) { ui::piano_roll_tool_bar(view, ui, k_strip, *context); }
};

BarFixture& fixture() {
    static BarFixture f;
    return f;
}

void BM_NoteToolBarFrame(benchmark::State& state) {
    BarFixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    const auto body = [&](editors::Ui& ui) { f.bar(ui); };
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}
BENCHMARK(BM_NoteToolBarFrame)->Unit(benchmark::kMicrosecond);

/** The recorded shapes straight into the draw list, and an invisible button
    over each 24 px high control; the Transform button as the toolkit's own. */
void peer_frame(editors::Ui& ui, const editors::PaintRecording& shapes) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto col = [](editors::Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); };
    int button = 0;
    for (const editors::Shape& s : shapes) {
        switch (s.kind) {
        case editors::Shape::Kind::Rect:
            if (s.fill.a > 0)
                list->AddRectFilled(s.rect.min, s.rect.max, col(s.fill), s.rounding);
            if (s.stroke.width > 0.0f)
                list->AddRect(s.rect.min, s.rect.max, col(s.stroke.color), s.rounding, 0, s.stroke.width);
            if (s.rect.height() == 24.0f) {
                ImGui::SetCursorScreenPos(s.rect.min);
                ImGui::PushID(button++);
                benchmark::DoNotOptimize(ImGui::InvisibleButton("b", { s.rect.width(), 24.0f }));
                ImGui::PopID();
            }
            break;
        case editors::Shape::Kind::Circle:
            if (s.fill.a > 0)
                list->AddCircleFilled(s.rect.center(), s.rounding, col(s.fill));
            else
                list->AddCircle(s.rect.center(), s.rounding, col(s.stroke.color), 0, s.stroke.width);
            break;
        case editors::Shape::Kind::Line:
            list->AddLine(s.points[0], s.points[1], col(s.stroke.color), s.stroke.width);
            break;
        case editors::Shape::Kind::Path: {
            std::vector<ImVec2> points(s.points.begin(), s.points.end());
            if (s.fill.a > 0)
                list->AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), col(s.fill));
            else
                list->AddPolyline(points.data(), static_cast<int>(points.size()), col(s.stroke.color),
                                  s.closed ? ImDrawFlags_Closed : 0, s.stroke.width);
            break;
        }
        case editors::Shape::Kind::Text:
            list->AddText(ui.fonts().find(s.font), s.font.size, s.rect.min, col(s.fill), s.text.c_str());
            break;
        case editors::Shape::Kind::Mesh: break;
        }
    }
    ImGui::SetCursorScreenPos({ k_width - 200.0f, 6.0f });
    benchmark::DoNotOptimize(ImGui::Button("Transform  \u23F7"));
    ImGui::SetTooltip("Eraser (5)\nClick or drag over notes to remove them");
}

void BM_PeerToolkitBar(benchmark::State& state) {
    BarFixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    const auto body = [&](editors::Ui& ui) { peer_frame(ui, f.shapes); };
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}
BENCHMARK(BM_PeerToolkitBar)->Unit(benchmark::kMicrosecond);

} // namespace
