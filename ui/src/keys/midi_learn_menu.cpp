/*
 * Draws the entries that learn or forget a controller binding and hangs them on a control's
 * secondary click as a popup. `attach_midi_learn_menu` opens and frames the popup, then calls
 * `midi_learn_menu` for its content, which hands each choice to the document's mapping functions.
 */
#include "keys/midi_learn_menu.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/document/document.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace orvella::ui {

void midi_learn_menu(editors::Ui& ui, Document& document, const LearnableControl& control,
                     const editors::ExtraMenu& extra) {
    const auto mapping = find_midi_mapping(document, control.owner, control.target);
    if (ImGui::MenuItem(std::string(editors::tr("MIDI learn")).c_str())) {
        start_midi_learn(document, control.owner, control.target, control.min, control.max);
        ImGui::CloseCurrentPopup();
    }
    if (mapping) {
        // The pair holds the channel, counted from 0, and then the controller: (0, 74) reads "CC
        // 74, ch 1".
        const std::string text = editors::fill_placeholders(
            editors::tr("Forget MIDI mapping (CC {controller}, ch {channel})"),
            { { "controller", std::to_string(mapping->second) }, { "channel", std::to_string(mapping->first + 1) } });
        if (ImGui::MenuItem(text.c_str())) {
            forget_midi_mapping(document, control.owner, control.target);
            ImGui::CloseCurrentPopup();
        }
    }
    if (extra)
        extra(ui);
}

void attach_midi_learn_menu(editors::Ui& ui, const editors::Response& response, Document& document,
                            const LearnableControl& control, const editors::ExtraMenu& extra) {
    static constexpr char k_word[] = "midi-learn-menu";
    // Seeding the hash with the response's id gives each control a popup of its own; the length
    // leaves out the terminating zero.
    const ImGuiID menu = ImHashStr(k_word, sizeof k_word - 1, response.id);
    if (response.secondary_clicked)
        ImGui::OpenPopupEx(menu);
    if (!ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None))
        return;
    if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        midi_learn_menu(ui, document, control, extra);
        // ImGui wants `EndPopup` only after `BeginPopupEx` has returned true.
        ImGui::EndPopup();
    }
}

} // namespace orvella::ui
