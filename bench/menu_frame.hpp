#pragma once
// What the menu benchmarks share: one frame with a single title in the
// toolkit's main menu bar, its menu drawn by a body, and the pointer moves
// that open the menu and one of its submenus.

#include "interface_frame.hpp"

#include <orvella/ui/menus/menu_rows.hpp>
#include <orvella/ui/prefs/keymap.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

namespace orvella::bench {

inline constexpr float k_menu_frame_width = 1200.0f;
inline constexpr float k_menu_frame_height = 800.0f;

/** One frame: `title` alone in the main menu bar, its menu drawn by `body`. */
template <typename Body>
void title_frame(editors::Ui& ui, const char* title, Body&& body) {
    ui.begin_frame({ k_menu_frame_width, k_menu_frame_height }, 1.0f / 60.0f);
    if (ImGui::BeginMainMenuBar()) {
        if (ImGui::BeginMenu(title)) {
            body();
            ImGui::EndMenu();
        }
        ImGui::EndMainMenuBar();
    }
    benchmark::DoNotOptimize(ui.end_frame());
}

inline void pointer(editors::Ui& ui, editors::Vec2 at, std::optional<bool> pressed = std::nullopt) {
    editors::InputEvent e;
    e.kind = pressed ? editors::InputEvent::Kind::Button : editors::InputEvent::Kind::PointerMoved;
    e.pos = at;
    e.pressed = pressed.value_or(false);
    ui.push_event(e);
}

/** Opens the menu with a click on its title, then rests on its row number
    `row` (rows one text line high, the item spacing apart) until that
    submenu is open; nothing when both are open already (the benchmark's
    body runs more than once). False when they did not open. */
template <typename Body>
bool open_menu_and_submenu(editors::Ui& ui, const char* title, int row, Body&& body) {
    title_frame(ui, title, body);
    if (ui.context()->OpenPopupStack.Size == 2)
        return true;
    for (const std::optional<bool> pressed : { std::optional<bool>(), std::optional(true), std::optional(false) }) {
        pointer(ui, { 20, 8 }, pressed);
        for (int i = 0; i < 2; ++i)
            title_frame(ui, title, body);
    }
    const ImGuiContext& g = *ui.context();
    if (g.OpenPopupStack.Size < 1 || g.OpenPopupStack[0].Window == nullptr)
        return false;
    const ImGuiWindow& menu = *g.OpenPopupStack[0].Window;
    const float line = ImGui::GetTextLineHeight();
    const float pitch = line + ImGui::GetStyle().ItemSpacing.y;
    pointer(ui, { menu.Pos.x + 30, menu.Pos.y + menu.WindowPadding.y + pitch * static_cast<float>(row) + line / 2 });
    for (int i = 0; i < 40; ++i)
        title_frame(ui, title, body);
    return g.OpenPopupStack.Size == 2;
}

/** A themed Ui made current, its pointer away from everything. */
inline editors::Ui& fresh_menu_ui() {
    editors::Ui* ui = dark_ui_pointing_at({ -100, -100 });
    ImGui::SetCurrentContext(ui->context());
    return *ui;
}

/** The program's default key bindings. */
inline const ui::Keymap& default_keymap() {
    static const ui::Keymap k = ui::Keymap::preset_bindings(ui::KeymapPreset::Orvella);
    return k;
}

} // namespace orvella::bench
