#pragma once
// A popup under a strip's button that a click opens and the next click on
// the button closes again.  [ui]

#include <orvella/editors/toolkit/popup_place.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

namespace orvella::ui {

/** Draws the popup `menu` below `anchor` with `body` while it is open; a
    click on the anchor opens it, or closes it when it was open. The
    toolkit closes an open popup on the press already, so whether it was
    open then is kept beside it in the window's storage.  [ui] */
template <class Body>
void toggled_popup(ImGuiID menu, const editors::Response& anchor, Body&& body) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID open_last_frame = menu + 1, open_at_press = menu + 2;
    if (anchor.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        storage->SetBool(open_at_press, storage->GetBool(open_last_frame));
    if (anchor.clicked && !storage->GetBool(open_at_press))
        ImGui::OpenPopupEx(menu);
    bool open = false;
    if (ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None)) {
        editors::place_popup_on_screen(menu, { anchor.rect.min.x, anchor.rect.max.y }, anchor.rect.min.y);
        if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings)) {
            open = true;
            body();
            ImGui::EndPopup();
        }
    }
    storage->SetBool(open_last_frame, open);
}

} // namespace orvella::ui
