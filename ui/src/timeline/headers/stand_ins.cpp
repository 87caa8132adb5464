// Helpers of the header column and small local versions of pieces that
// neighbouring parts of the interface own: the track's input menu and the
// automation menus of "+" and "A".
// Each does the least the headers need and gives way when its owner lands.

#include "timeline/headers/header_row.hpp"
#include "tracks/track_inputs.hpp"

#include <orvella/editors/buttons.hpp>
#include <orvella/editors/translation.hpp>
#include <orvella/editors/widgets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui::headers {

// Seeded with the top of the current window's id stack, so the same word and track give different
// ids in different windows or under a pushed id. It must therefore be called while a window is
// being built.
ImGuiID widget_id(std::string_view word, std::uint64_t track) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID seed = ImHashStr(word.data(), word.size(), window->IDStack.back());
    return ImHashData(&track, sizeof track, seed);
}

// Accepts either key, so a shortcut works with Command as well as with Ctrl.
bool command_held(const editors::Ui& ui) {
    const editors::Modifiers& m = ui.input().modifiers;
    return m.command || m.ctrl;
}

// The English label is the key for the translation, and the step stores the text in the language
// in use at the time of the edit.
void edit_step(Document& document, std::string_view english_label, const std::function<void(Project&)>& edit) {
    document.history.edit(std::string(editors::tr(english_label)), std::nullopt, edit);
}

// The counter rises after the change has run, whether or not it altered anything.
void change_in_place(Document& document, const std::function<void(Project&)>& change) {
    change(document.history.project);
    ++document.history.change_count;
}

void open_popup_at(ImGuiID id, Vec2 at) {
    // The position is kept in the current window's storage under the two ids after the popup's
    // own. `popup` reads it there, so both must be called from the same window.
    ImGui::OpenPopupEx(id);
    ImGui::GetStateStorage()->SetFloat(id + 1, at.x);
    ImGui::GetStateStorage()->SetFloat(id + 2, at.y);
}

void popup(ImGuiID id, const std::function<void()>& body) {
    if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
        return;
    // Fetched before the popup begins, because inside it the current window, and with it the
    // storage, is the popup's own. The position applies just as the popup appears, so it is not
    // pulled back in later frames.
    const ImGuiStorage* storage = ImGui::GetStateStorage();
    ImGui::SetNextWindowPos({ storage->GetFloat(id + 1), storage->GetFloat(id + 2) }, ImGuiCond_Appearing);
    if (ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                    ImGuiWindowFlags_NoSavedSettings)) {
        body();
        ImGui::EndPopup();
    }
}

// --- menus -------------------------------------------------------------------

void input_popup_body(editors::Ui& ui, Document& document, std::uint64_t track) {
    if (track_input_menu(ui, document, track))
        ImGui::CloseCurrentPopup();
}

namespace {

struct Target {
    AutomationTarget target;
    const char* label;
};

// Labels are kept in English and translated where the menu is drawn.
std::vector<Target> basic_targets() {
    AutomationTarget gain;
    gain.kind = AutomationTarget::Kind::Gain;
    AutomationTarget pan;
    pan.kind = AutomationTarget::Kind::Pan;
    AutomationTarget mute;
    mute.kind = AutomationTarget::Kind::Mute;
    return { { gain, "Volume" }, { pan, "Pan" }, { mute, "Mute" } };
}

// One undo step both shows the lane and turns on the track's automation, since a visible lane
// under a track with its automation hidden would not be seen. A lane that was hidden comes back
// with its points; a missing one is added.
void show_lane(Document& document, std::uint64_t track, const AutomationTarget& target) {
    edit_step(document, "Add automation lane", [&](Project& p) {
        if (p.track(track) == nullptr)
            return;
        Track* t = p.track_mut(track);
        t->automation_lane_or_add(target).visible = true;
        t->show_automation = true;
    });
}

// A hidden lane counts as not shown, so the "+" menu offers it again.
bool lane_shown(const Track& t, const AutomationTarget& target) {
    return std::any_of(t.automation.begin(), t.automation.end(),
                       [&](const AutomationLane& l) { return l.target == target && l.visible; });
}

} // namespace

void add_lane_menu_body(TimelineView&, Document& document, std::uint64_t track) {
    const Track* t = document.project().track(track);
    if (t == nullptr)
        return;
    for (const Target& target : basic_targets())
        if (!lane_shown(*t, target.target) && ImGui::MenuItem(std::string(editors::tr(target.label)).c_str()))
            show_lane(document, track, target.target);
}

void automation_popup_body(TimelineView&, Document& document, std::uint64_t track) {
    const Track* t = document.project().track(track);
    if (t == nullptr)
        return;
    ImGui::TextDisabled("%s", std::string(editors::tr("Draw the automation of")).c_str());
    for (const Target& target : basic_targets()) {
        // The dot marks targets whose lane has points, hidden lanes included, so existing
        // automation can be found from here.
        const bool has_points = std::any_of(t->automation.begin(), t->automation.end(), [&](const AutomationLane& l) {
            return l.target == target.target && !l.points.empty();
        });
        const std::string label = (has_points ? "● " : "") + std::string(editors::tr(target.label));
        if (ImGui::MenuItem(label.c_str())) {
            show_lane(document, track, target.target);
            ImGui::CloseCurrentPopup();
        }
    }
    // The checkbox writes to this copy; the project changes through the undo step alone.
    bool under = t->show_automation;
    if (ImGui::Checkbox(std::string(editors::tr("Lanes under the track")).c_str(), &under))
        edit_step(document, "Lanes under the track", [&](Project& p) {
            if (p.track(track) != nullptr)
                p.track_mut(track)->show_automation = under;
        });
}

} // namespace orvella::ui::headers
