// One frame of the preferences window on its Appearance page, drawn through
// the dialog frame: BM_AppearanceSearched with "scale" typed into "Find a
// setting" (every page's settings and the commands searched, the shrunk
// list with its hits), BM_AppearanceRows the same frame with the field
// empty (the full page list). Both draw the page's sections and rows at the
// same size with the pointer away. Read searched ÷ rows; the goal is at
// most 1.5.

#include "interface_frame.hpp"

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "windows/preferences/preferences_window.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

namespace {

using namespace orvella;

constexpr float k_width = 1280.0f;
constexpr float k_height = 800.0f;

editors::Ui& fresh_ui() {
    editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    ImGui::SetCurrentContext(ui->context());
    return *ui;
}

void preferences_frame(editors::Ui& ui, ui::PreferencesWindowState& state, ui::UiPrefs& prefs) {
    ui.begin_frame({ k_width, k_height }, 1.0f / 60.0f);
    ui::PreferencesInputs in{ state, prefs, {} };
    ui::show_dialog(ui, ui::preferences_dialog_spec(),
                    [&](editors::Ui& body, ui::DialogPart part) { ui::preferences_dialog_body(body, part, in); });
    benchmark::DoNotOptimize(in.report);
    benchmark::DoNotOptimize(ui.end_frame());
}

void run(benchmark::State& run, const char* query) {
    editors::Ui& ui = fresh_ui();
    ui::PreferencesWindowState state;
    state.open = true;
    state.setting_query = query;
    ui::UiPrefs prefs = ui::UiPrefs::defaults();
    // The card settles its size and place.
    for (int i = 0; i < 4; ++i)
        preferences_frame(ui, state, prefs);
    for (auto _ : run)
        preferences_frame(ui, state, prefs);
    if (state.page != ui::PreferencesPage::Appearance || state.setting_query != query)
        run.SkipWithError("the window left its page or lost its search");
}

void BM_AppearanceSearched(benchmark::State& state) { run(state, "scale"); }
BENCHMARK(BM_AppearanceSearched);

void BM_AppearanceRows(benchmark::State& state) { run(state, ""); }
BENCHMARK(BM_AppearanceRows);

} // namespace
