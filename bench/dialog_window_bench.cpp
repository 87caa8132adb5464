// Our dialog card (painted shadow, header band with logo and close control,
// content, footer strip) against the toolkit's own modal popup and window
// holding the same texts and buttons, one whole frame each. Read ours ÷
// peer, modal against modal and floating against window; the goal is at
// most 1.5.
#include "orvella/ui/dialogs/dialog_window.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

namespace {

using namespace orvella;

constexpr float width = 1000.0f;
constexpr float height = 700.0f;
constexpr int lines = 8;

editors::Ui& bench_ui() {
    static editors::Ui* ui = bench::dark_ui_pointing_at({width / 2, height / 2});
    return *ui;
}

void content() {
    for (int i = 0; i < lines; ++i)
        ImGui::Text("Line %d of the dialog's content, as a body would write it", i);
    ImGui::Button("Choose…");
    ImGui::SameLine();
    ImGui::Button("Reset");
}

void footer() {
    ImGui::Button("Cancel");
    ImGui::SameLine();
    ImGui::Button("OK");
}

ui::DialogSpec spec(bool modal) {
    ui::DialogSpec s;
    s.id = modal ? "bench-modal" : "bench-window";
    s.title = "Export";
    s.subtitle = "The mix and the stems to files";
    s.width = 560.0f;
    s.modal = modal;
    return s;
}

void our_card(benchmark::State& state, bool modal) {
    editors::Ui& ui = bench_ui();
    const ui::DialogSpec s = spec(modal);
    const ui::DialogBody body = [](editors::Ui&, ui::DialogPart part) {
        if (part == ui::DialogPart::Content)
            content();
        else
            footer();
    };
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { benchmark::DoNotOptimize(ui::show_dialog(ui, s, body)); });
    }
}

// The toolkit's own frame around the same content: its title bar holds the
// title, a line the subtitle, a separator before the buttons.
void toolkit_frame(const char* title) {
    ImGui::TextUnformatted("The mix and the stems to files");
    ImGui::Separator();
    content();
    ImGui::Separator();
    footer();
    (void)title;
}

void BM_OurModalCard(benchmark::State& state) { our_card(state, true); }
BENCHMARK(BM_OurModalCard);

void BM_ToolkitModalPopup(benchmark::State& state) {
    editors::Ui& ui = bench_ui();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            if (!ImGui::IsPopupOpen("Export##peer"))
                ImGui::OpenPopup("Export##peer");
            ImGui::SetNextWindowPos(ImVec2(width / 2, height / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
            ImGui::SetNextWindowSize(ImVec2(560, 0));
            if (ImGui::BeginPopupModal("Export##peer", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
                toolkit_frame("Export");
                ImGui::EndPopup();
            }
        });
    }
}
BENCHMARK(BM_ToolkitModalPopup);

void BM_OurFloatingCard(benchmark::State& state) { our_card(state, false); }
BENCHMARK(BM_OurFloatingCard);

void BM_ToolkitWindow(benchmark::State& state) {
    editors::Ui& ui = bench_ui();
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            ImGui::SetNextWindowPos(ImVec2(width / 2, height / 2), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
            ImGui::SetNextWindowSize(ImVec2(560, 0));
            if (ImGui::Begin("Export##peer-window", nullptr,
                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse))
                toolkit_frame("Export");
            ImGui::End();
        });
    }
}
BENCHMARK(BM_ToolkitWindow);

} // namespace
