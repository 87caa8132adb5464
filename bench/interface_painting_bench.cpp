// Our painters against Dear ImGui's own calls for the same shapes: a frame of
// 200 icon buttons (close icon, frameless background) and 50 panels. Read
// ours ÷ peer; the goal is at most 1.5.
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace {

using namespace orvella::editors;

// Twenty buttons to a row make 200 of them 10 rows of 28 points, ending at y = 280. The panels
// start at 300 and the last ends at 700, so the two groups never overlap and both fit the 800 ×
// 800 frame.
constexpr int buttons = 200;
constexpr int panels = 50;
constexpr float cell = 28.0f;

Ui& bench_ui() {
    // The pointer at x = 94, y = 10 falls in column 3 (84 to 112) of row 0, so button 3 is the
    // hovered one. Both benchmarks share this one Ui, built on first use and kept until the
    // process ends.
    static Ui* ui = orvella::bench::dark_ui_pointing_at({cell * 3 + 10, 10});  // hovers one button
    return *ui;
}

// Fills rows from the left: button 45 is column 5 of row 2, so its corner is at (140, 56). The
// division by 20 must stay in integers, or the rows would slope.
Rect button_rect(int i) {
    const float x = static_cast<float>(i % 20) * cell;
    const float y = static_cast<float>(i / 20) * cell;
    return {{x, y}, {x + cell, y + cell}};
}

Rect panel_rect(int i) {
    const float y = 300.0f + static_cast<float>(i) * 8.0f;
    return {{0, y}, {560, y + 8}};
}

void BM_OurPainters(benchmark::State& state) {
    Ui& ui = bench_ui();
    for (auto _ : state) {
        orvella::bench::run_frame(ui, 800, 800, [&] {
            for (int i = 0; i < buttons; ++i) {
                // The id stack makes the label "b" hash to a different id for each button. Without
                // it all 200 would share one id, and hover and press state would mix.
                ImGui::PushID(i);
                icon_button(ui, button_rect(i), ImGui::GetID("b"), IconKind::Close, std::nullopt, true);
                ImGui::PopID();
            }
            Painter painter = ui.painter();
            const Palette palette = current_palette(ui);
            for (int i = 0; i < panels; ++i) {
                paint_panel(painter, palette, panel_rect(i));
            }
        });
    }
}
BENCHMARK(BM_OurPainters);

// The same shapes straight through the toolkit: a button behaviour, a
// rounded fill when hovered, two lines of the close icon; a filled panel and
// its top line.
void BM_ToolkitCalls(benchmark::State& state) {
    Ui& ui = bench_ui();
    const Palette p = dark_palette();
    // Colours are packed before the timed loop, so a frame here pays for no palette lookup, while
    // ours fetches its palette once in every frame.
    const ImU32 hover = IM_COL32(p.widget_hover_fill.r, p.widget_hover_fill.g, p.widget_hover_fill.b, 255);
    const ImU32 ink = IM_COL32(p.text_weak.r, p.text_weak.g, p.text_weak.b, 255);
    const ImU32 panel = IM_COL32(36, 40, 46, 255);
    const ImU32 line = IM_COL32(p.line.r, p.line.g, p.line.b, 255);
    for (auto _ : state) {
        orvella::bench::run_frame(ui, 800, 800, [&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            for (int i = 0; i < buttons; ++i) {
                ImGui::PushID(i);
                const Rect r = button_rect(i);
                const ImRect bb(r.min, r.max);
                const ImGuiID id = ImGui::GetID("b");
                bool hovered = false;
                bool held = false;
                // ItemAdd returns false for a clipped item; the behaviour call is then skipped and
                // both flags keep their false.
                if (ImGui::ItemAdd(bb, id)) {
                    ImGui::ButtonBehavior(bb, id, &hovered, &held);
                }
                if (hovered || held) {
                    list->AddRectFilled(bb.Min, bb.Max, hover, 6.0f);
                }
                const ImVec2 c = bb.GetCenter();
                // Scales a 24-unit icon grid to 15 points, so f is 0.625. Grid positions 6 and 18
                // become 3.75 and 11.25 from the corner o, which lies 7.5 left of and above the
                // centre to keep the cross in the middle of the button.
                const float f = 15.0f / 24.0f;
                const ImVec2 o(c.x - 7.5f, c.y - 7.5f);
                list->AddLine({o.x + 6 * f, o.y + 6 * f}, {o.x + 18 * f, o.y + 18 * f}, ink, 1.3125f);
                list->AddLine({o.x + 18 * f, o.y + 6 * f}, {o.x + 6 * f, o.y + 18 * f}, ink, 1.3125f);
                ImGui::PopID();
            }
            for (int i = 0; i < panels; ++i) {
                const Rect r = panel_rect(i);
                list->AddRectFilled(r.min, r.max, panel);
                list->AddLine({r.min.x, r.min.y + 0.5f}, {r.max.x, r.min.y + 0.5f}, line, 1.0f);
            }
        });
    }
}
BENCHMARK(BM_ToolkitCalls);

} // namespace
