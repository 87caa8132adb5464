// Helpers of the header column: widget ids, undo steps and in-place changes,
// the popups its controls open and the input selector's popup body.

#include "timeline/headers/header_row.hpp"
#include "tracks/track_inputs.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>

#include <imgui.h>
#include <imgui_internal.h>


namespace orvella::ui::headers {

// The hash starts from the top of the current window's id stack, then takes in the word and the
// track. The same word thus serves different rows, but an id matches across calls only under the
// same window and stack.
ImGuiID widget_id(std::string_view word, std::uint64_t track) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID seed = ImHashStr(word.data(), word.size(), window->IDStack.back());
    return ImHashData(&track, sizeof track, seed);
}

editors::Response rect_button(editors::Ui& ui, Rect rect, ImGuiID id, std::string_view text, float size,
                              std::string_view tooltip) {
    editors::Response r = ui.interact(rect, id, editors::Sense::Click);
    editors::paint_button_frame(ui, rect, r, editors::ButtonLook::plain(), 3.0f);
    ui.painter().text(rect.center(), editors::center_center, text,
                      editors::FontId{ editors::proportional_family, size }, editors::ui_palette(ui).text);
    editors::attach_tooltip(r, tooltip);
    return r;
}

// Either modifier counts, so the command key and Ctrl work alike.
bool command_held(const editors::Ui& ui) {
    const editors::Modifiers& m = ui.input().modifiers;
    return m.command || m.ctrl;
}

// Translates the label itself, so callers must pass the English text.
void edit_step(Document& document, std::string_view english_label, const std::function<void(Project&)>& edit) {
    document.history.edit(std::string(editors::tr(english_label)), std::nullopt, edit);
}

// Writes straight to the current project and bypasses history.edit, so nothing is added to undo.
// The counter is what marks the document as changed.
void change_in_place(Document& document, const std::function<void(Project&)>& change) {
    change(document.history.project);
    ++document.history.change_count;
}

// The position is kept in the window's storage in the three slots after the popup's id, where
// popup reads it on later frames. Both must therefore be called from the same window.
void open_popup_at(ImGuiID id, Vec2 at, float anchor_top) {
    ImGui::OpenPopupEx(id);
    ImGui::GetStateStorage()->SetFloat(id + 1, at.x);
    ImGui::GetStateStorage()->SetFloat(id + 2, at.y);
    ImGui::GetStateStorage()->SetFloat(id + 3, anchor_top);
}

void popup(ImGuiID id, const std::function<void()>& body) {
    if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
        return;
    // Read before the popup begins, because from then on the current window, and with it the
    // storage, is the popup's own.
    const ImGuiStorage* storage = ImGui::GetStateStorage();
    editors::place_popup_on_screen(id, { storage->GetFloat(id + 1), storage->GetFloat(id + 2) },
                                   storage->GetFloat(id + 3));
    if (ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                    ImGuiWindowFlags_NoSavedSettings)) {
        body();
        // EndPopup may be called only when BeginPopupEx returned true.
        ImGui::EndPopup();
    }
}

// --- menus -------------------------------------------------------------------

void input_popup_body(editors::Ui& ui, Document& document, std::uint64_t track) {
    // The menu's result decides the closing, so the popup stays open until it returns true.
    if (track_input_menu(ui, document, track))
        ImGui::CloseCurrentPopup();
}

} // namespace orvella::ui::headers
