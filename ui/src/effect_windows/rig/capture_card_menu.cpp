/*
 * Shows the rows of a capture card's menu and records the picked one in `action`. The category
 * rows write into the same `action` from inside the submenu, and once it holds anything the whole
 * menu is closed. The caller must pass an action of kind `None`, as one already set would close
 * the menu at once.
 */
#include "effect_windows/rig/capture_card_menu.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <array>
#include <string>

namespace orvella::ui {

namespace {

bool row(std::string_view english, const char* id, bool selected = false) {
    const std::string label = std::string(editors::tr(english)) + "##" + id;
    return ImGui::Selectable(label.c_str(), selected);
}

} // namespace

void capture_category_menu(editors::Ui&, CaptureCategory current, CardAction& action) {
    constexpr std::array<CaptureCategory, 5> categories{ CaptureCategory::Amp, CaptureCategory::FullRig,
                                                         CaptureCategory::Effect, CaptureCategory::Cab,
                                                         CaptureCategory::Other };
    for (const CaptureCategory category : categories) {
        // The category's number scopes the row's id, so rows stay distinct even if two names
        // translate alike.
        ImGui::PushID(static_cast<int>(category));
        if (ImGui::Selectable(capture_category_name(category).c_str(), category == current))
            action = { CardActionKind::SetCategory, category };
        ImGui::PopID();
    }
}

void capture_card_menu(editors::Ui& ui, const CaptureEntry& entry, CardAction& action) {
    if (row(entry.favorite ? "Remove from favorites" : "Add to favorites", "favorite"))
        action = { CardActionKind::ToggleFavorite };
    if (row("Rename…", "rename"))
        action = { CardActionKind::Rename };
    const std::string category = std::string(editors::tr("Category")) + "##category";
    // EndMenu is called only when BeginMenu returned true, as ImGui requires.
    if (ImGui::BeginMenu(category.c_str())) {
        capture_category_menu(ui, entry.category, action);
        ImGui::EndMenu();
    }
    ImGui::Separator();
    if (row(entry.in_library ? "Delete from the library" : "Hide (the files stay in their folder)", "remove"))
        action = { CardActionKind::Remove };
    // Comes after EndMenu, so the popup closed here is the card's own menu, even when the pick was
    // made in the submenu.
    if (action.kind != CardActionKind::None)
        ImGui::CloseCurrentPopup();
}

} // namespace orvella::ui
