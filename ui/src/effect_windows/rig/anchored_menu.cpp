#include "effect_windows/rig/anchored_menu.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

namespace orvella::ui {
namespace {

ImGuiID menu_id(const editors::Response& anchor, std::string_view name) {
    return ImHashStr(name.data(), name.size(), anchor.id);
}

} // namespace

bool anchored_menu_open(const editors::Response& anchor, std::string_view name) {
    return anchor.id != 0 && ImGui::IsPopupOpen(menu_id(anchor, name), ImGuiPopupFlags_None);
}

bool anchored_menu(editors::Ui& ui, const editors::Response& anchor, std::string_view name, float min_width) {
    const ImGuiID id = menu_id(anchor, name);
    // The press on the anchor that closes an open menu reaches the toolkit
    // first, which closes it as a click outside; the release must then not
    // open it again. So a press remembers whether the menu was open just
    // before it.
    const ImGuiID seen_key = ImHashStr("seen-open", 0, id);
    const ImGuiID press_key = ImHashStr("press-closes", 0, id);
    const int* seen = ui.find_memory<int>(seen_key);
    const bool was_open = seen != nullptr && *seen >= ui.pass() - 1;
    if (anchor.pressed && ui.find_memory<bool>(press_key) == nullptr)
        ui.store_memory(press_key, was_open);
    if (anchor.clicked) {
        const bool* closes = ui.find_memory<bool>(press_key);
        if (!(closes != nullptr && *closes) && !ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
            ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
    }
    if (!anchor.pressed)
        ui.remove_memory(press_key);
    if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
        return false;
    ui.store_memory(seen_key, ui.pass());
    ImGui::SetNextWindowPos({ anchor.rect.min.x, anchor.rect.max.y }, ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints({ min_width, 0.0f }, { FLT_MAX, FLT_MAX });
    return ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings);
}

void end_anchored_menu() { ImGui::EndPopup(); }

} // namespace orvella::ui
