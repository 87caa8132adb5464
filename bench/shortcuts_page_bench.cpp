// One frame of the Keyboard shortcuts page with every command listed (a
// blank search, the program's own keys), rendered with Mesa's software
// renderer: BM_ShortcutsPage. BM_PlainRows renders the same number of plain
// label rows, the commands' labels one under the other, in a frame of the
// same size. Read page ÷ rows; the goal is at most 2. The Cpu pair draws
// the same frames without rendering them.

#include "strip_grid.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/windows/preferences_state.hpp"
#include "windows/preferences/shortcuts_page.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

namespace {

using namespace orvella;

// Tall enough for every group and row to be drawn, none clipped away.
constexpr editors::Vec2 k_size{ 900.0f, 5600.0f };

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ k_size };
    ui::PreferencesWindowState state{};
    ui::Keymap keymap = ui::Keymap::preset_bindings(ui::KeymapPreset::Orvella);

    Fixture() {
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
};

void page(Fixture& f, editors::Ui& ui) {
    bool changed = false;
    ui::shortcuts_page(ui, f.state, f.keymap, false, changed);
    benchmark::DoNotOptimize(changed);
}

void plain_rows(Fixture&, editors::Ui& ui) {
    const editors::FontId body = ui.style().font(editors::TextStyle::Body);
    const editors::Rgba text = editors::ui_palette(ui).text;
    for (const ui::Action action : ui::all_actions())
        editors::label(ui, editors::tr(ui::action_label(action)), body, text);
}

void run(benchmark::State& state, void (*body)(Fixture&, editors::Ui&), bool rendered) {
    Fixture f;
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { body(f, ui); }, rendered);
    if (f.keymap != ui::Keymap::preset_bindings(ui::KeymapPreset::Orvella) || f.state.capturing)
        state.SkipWithError("the frame changed the keys");
}

void BM_ShortcutsPage(benchmark::State& state) { run(state, page, true); }
BENCHMARK(BM_ShortcutsPage)->Unit(benchmark::kMillisecond);

void BM_PlainRows(benchmark::State& state) { run(state, plain_rows, true); }
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond);

void BM_ShortcutsPageCpu(benchmark::State& state) { run(state, page, false); }
BENCHMARK(BM_ShortcutsPageCpu)->Unit(benchmark::kMillisecond);

void BM_PlainRowsCpu(benchmark::State& state) { run(state, plain_rows, false); }
BENCHMARK(BM_PlainRowsCpu)->Unit(benchmark::kMillisecond);

} // namespace
