// A frame of the welcome assistant's Layout page in a window on a private X
// server with Mesa's software OpenGL, presented: BM_SetupLayoutPage draws the
// assistant's own page with its four layout cards (picture, name and wrapped
// description, the veil when unusable), BM_PeerLayoutPage the same dialog
// with four plain toolkit buttons of the cards' size in their place. Each
// frame is drawn anew, and the processor time is the whole process's, the
// software renderer's threads included. The goal is at most 8 ms of it a
// frame; read ours ÷ peer for what the pictures and cards cost.
#include "window_fixture.hpp"

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "windows/setup_assistant/setup_assistant.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

namespace {

using namespace orvella;

constexpr float k_width = 1000.0f;
constexpr float k_height = 760.0f;

using Fixture = bench::WindowFixture;

Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture("setup", { k_width, k_height }); // lives to the end of the program
        if (f->session)
            editors::install_fonts(f->session->ui());
        return f;
    }();
    return *made;
}

/** A small mark that moves every frame, so that each frame differs from the
    last and is drawn and presented again. */
void moving_mark() {
    static bool left = false;
    left = !left;
    const float x = left ? 2.0f : 6.0f;
    ImGui::GetForegroundDrawList()->AddRectFilled({ x, 2.0f }, { x + 2.0f, 4.0f }, IM_COL32(255, 255, 255, 255));
}

/** The assistant on its Layout page, two monitors found. */
class LayoutPage final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        moving_mark();
        ui::SetupInputs in{ state_, prefs_ };
        ui::show_dialog(ui, ui::setup_dialog_spec(state_.step),
                        [&](editors::Ui& body, ui::DialogPart part) { ui::setup_window_ui(body, part, in); });
        benchmark::DoNotOptimize(in.results);
    }

private:
    ui::SetupAssistantState state_ = [] {
        ui::SetupAssistantState s;
        ui::open_setup(s, { { { 0, 0 }, { 1920, 1080 } }, { { 1920, 0 }, { 3840, 1080 } } });
        s.step = 3;
        return s;
    }();
    ui::UiPrefs prefs_{};
};

/** The same dialog, the four cards as the toolkit's plain buttons. */
class PeerPage final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        moving_mark();
        ui::show_dialog(ui, ui::setup_dialog_spec(3), [&](editors::Ui&, ui::DialogPart part) {
            if (part == ui::DialogPart::Footer) {
                ImGui::Button("Skip");
                ImGui::SameLine();
                ImGui::Button("Back");
                ImGui::SameLine();
                ImGui::Button("Finish");
                return;
            }
            ImGui::TextUnformatted("1  Welcome  ›  2  Audio  ›  3  MIDI  ›  4  Layout");
            ImGui::TextDisabled("One screen");
            for (const char* name : { "Strip at the left", "Classic", "Uncluttered" }) {
                ImGui::Button(name, { 196.0f, 158.0f });
                ImGui::SameLine();
            }
            ImGui::NewLine();
            ImGui::TextDisabled("Two screens");
            ImGui::Button("Mixer on the second screen", { 196.0f, 158.0f });
            ImGui::Checkbox("Check once a day whether a new version is out", &check_);
            ImGui::TextWrapped("Panels can be moved, shown and hidden at any time from the View menu.");
            ImGui::Dummy({ 0.0f, 120.0f });
        });
    }

private:
    bool check_ = true;
};

template <class Page>
void run_pages(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    Page page;
    for (int i = 0; i < 3; ++i)
        f.session->frame(page); // fonts uploaded, layout settled
    for (auto _ : state)
        f.session->frame(page);
}

void BM_SetupLayoutPage(benchmark::State& state) { run_pages<LayoutPage>(state); }
void BM_PeerLayoutPage(benchmark::State& state) { run_pages<PeerPage>(state); }
// The software renderer draws on threads of its own: their processor time
// counts, and the frame's own time is shown beside it.
BENCHMARK(BM_SetupLayoutPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PeerLayoutPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
