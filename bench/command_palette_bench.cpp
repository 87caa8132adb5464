// One frame of the command palette with "tr" typed: BM_CommandPalette runs
// the frame's palette step (the rows searched and sorted, the keys read, the
// modal card with its search field, the rows with lit letters, menu names and
// key badges of the default keymap, the footer), BM_PeerPalette a toolkit
// window with a text field and a 380-point child of one `Selectable` per
// action, its label, menu name and shortcut made once. Both draw at the same
// size with the pointer away. Read ours ÷ peer; the goal is at most 2.

#include "interface_frame.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/ui/actions/action.hpp>
#include <orvella/ui/menus/command_palette.hpp>
#include <orvella/ui/menus/menu_rows.hpp>
#include <orvella/ui/prefs/keymap.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr float k_width = 1280.0f;
constexpr float k_height = 800.0f;

const ui::Keymap& keymap() {
    static const ui::Keymap k = ui::Keymap::preset_bindings(ui::KeymapPreset::Orvella);
    return k;
}

editors::Ui& fresh_ui() {
    editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    ImGui::SetCurrentContext(ui->context());
    return *ui;
}

void palette_frame(editors::Ui& ui, ui::PaletteState& state, const ui::ShortcutTextOf& shortcut,
                   std::vector<ui::Action>& actions) {
    ui.begin_frame({ k_width, k_height }, 1.0f / 60.0f);
    ui::command_palette_step(ui, state, shortcut, actions);
    benchmark::DoNotOptimize(ui.end_frame());
}

void BM_CommandPalette(benchmark::State& run) {
    static editors::Ui& ui = fresh_ui();
    ui::PaletteState state;
    state.open_palette();
    state.query = "tr";
    std::vector<ui::Action> actions;
    const ui::ShortcutTextOf shortcut = [](ui::Action a) {
        return ui::action_shortcut_text(keymap(), a);
    };
    // The card settles its size and the field takes the keys.
    for (int i = 0; i < 4; ++i)
        palette_frame(ui, state, shortcut, actions);
    for (auto _ : run)
        palette_frame(ui, state, shortcut, actions);
    if (!state.open || state.query != "tr")
        run.SkipWithError("the palette closed or lost its query");
}
BENCHMARK(BM_CommandPalette);

void BM_PeerPalette(benchmark::State& run) {
    static editors::Ui& ui = fresh_ui();
    std::vector<std::string> labels;
    std::vector<std::string> shortcuts;
    for (const ui::Action a : ui::all_actions()) {
        labels.push_back(std::string(editors::tr(ui::action_label(a))) + "  " +
                         std::string(editors::tr(ui::action_menu_name(a))));
        shortcuts.push_back(ui::action_shortcut_text(keymap(), a));
    }
    std::string query = "tr";
    query.reserve(64);
    int selected = 0;
    const auto body = [&] {
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputTextWithHint("##query", "Type a command…", query.data(), query.capacity() + 1);
        ImGui::BeginChild("##rows", ImVec2(0.0f, 380.0f));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(labels[i].c_str(), static_cast<int>(i) == selected))
                selected = static_cast<int>(i);
            if (!shortcuts[i].empty()) {
                ImGui::SameLine(ImGui::GetContentRegionMax().x - 80.0f);
                ImGui::TextUnformatted(shortcuts[i].c_str());
            }
            ImGui::PopID();
        }
        ImGui::EndChild();
    };
    for (int i = 0; i < 4; ++i)
        bench::run_frame(ui, k_width, k_height, body);
    for (auto _ : run)
        bench::run_frame(ui, k_width, k_height, body);
    benchmark::DoNotOptimize(selected);
}
BENCHMARK(BM_PeerPalette);

} // namespace
