/*
 * Draws the snapshots panel and turns its clicks into undoable edits of the project's snapshot
 * list. snapshots_panel loads the typed name and the rename under way from the Ui's memory, passes
 * them by reference to the save row and the snapshot rows, and stores them again afterwards. The
 * rows work on a copy of the list taken after the save row, so a snapshot saved in this frame
 * already has its row, while their edits address the project's own list by index.
 */
#include "mixer/snapshots_panel.hpp"

#include "menus/panel_text.hpp"
#include "dialogs/dialog_controls.hpp"
#include "document/notice_text.hpp"
#include "document/track_operations.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

namespace orvella::ui {
namespace {

using detail::notice_text;
using namespace panel;

// Fixed keys, so that the panel finds its state whichever window shows it.
const ImGuiID k_name_key = ImHashStr("orvella/mixer/snapshot-name");
// Only one rename is kept for the whole panel, so starting one on another row replaces it and
// drops the text typed so far.
const ImGuiID k_rename_key = ImHashStr("orvella/mixer/snapshot-rename");

/** The field just drawn let go of the keyboard this frame by Enter. */
bool entered(const editors::Ui& ui) {
    // Asks about the last item drawn, so it must be called right after the text field and before
    // anything else is submitted. A field also lets go on a click elsewhere or on Tab; searching
    // the frame's events for a pressed Enter tells those apart.
    if (!ImGui::IsItemDeactivated())
        return false;
    const auto& events = ui.input().events;
    return std::any_of(events.begin(), events.end(), [](const editors::InputEvent& e) {
        return e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == editors::Key::Enter;
    });
}

} // namespace

void snapshot_save_row(editors::Ui& ui, std::string& name, Document& document, std::size_t count) {
    ImGui::SetNextItemWidth(170.0f);
    text_field("##snapshot-name", name);
    const bool enter = entered(ui);
    ImGui::SameLine();
    const bool save = ImGui::Button(t("Save snapshot").c_str());
    if (!save && !enter)
        return;
    // A name of nothing but white space saves nothing and leaves the field as typed.
    const std::string trimmed(trim_white_space(name));
    if (trimmed.empty())
        return;
    document.history.edit(notice_text("Save snapshot"), std::nullopt,
                          [&](Project& p) { p.snapshots.push_back(p.capture_mix_snapshot(trimmed)); });
    // The count was taken before the save, hence the one more: with 2 stored before, the next
    // default is mix_snapshot_name(3), the same that a panel without a kept name would ask for.
    name = mix_snapshot_name(count + 1);
}

void snapshot_row(editors::Ui& ui, std::optional<SnapshotRename>& rename, std::size_t index, Document& document,
                  const MixSnapshot& snapshot) {
    if (rename && rename->index == index) {
        ImGui::SetNextItemWidth(170.0f);
        text_field("##rename", rename->text);
        const bool enter = entered(ui);
        // Asked for again whenever it let go, but not while a click is under
        // way: the field would take the press from the "OK" button.
        if (!enter && !ImGui::IsItemActive() && !ImGui::IsAnyMouseDown())
            ImGui::SetKeyboardFocusHere(-1);
        ImGui::SameLine();
        const bool ok = ImGui::Button(t("OK").c_str());
        if (!ok && !enter)
            return;
        const std::string trimmed(trim_white_space(rename->text));
        if (!trimmed.empty())
            document.history.edit(notice_text("Rename snapshot"), std::nullopt, [&](Project& p) {
                // Rows come from a copy, so the project's list can be shorter: after row 0 of 3 is
                // deleted, row 2 is still drawn in that frame although only indices 0 and 1
                // remain.
                if (index < p.snapshots.size())
                    p.snapshots[index].name = trimmed;
            });
        // An empty name ends the rename too, and the snapshot keeps its old name.
        rename.reset();
        return;
    }
    // At least 150 wide, and wider when the name with the frame padding on both sides needs it, so
    // long names are not cut off.
    const float width = std::max(150.0f, ImGui::CalcTextSize(snapshot.name.c_str()).x +
                                             2 * ImGui::GetStyle().FramePadding.x);
    if (ImGui::Button(snapshot.name.c_str(), { width, 0.0f }))
        document.history.edit(notice_text("Recall {name}", { { "name", snapshot.name } }), std::nullopt,
                              [&](Project& p) { p.recall_mix_snapshot(snapshot); });
    last_item_tooltip(t("Recall these settings"));
    ImGui::SameLine();
    // The field starts from the present name and appears on the next frame, as this row has
    // already chosen its ordinary look.
    if (ImGui::SmallButton(t("Rename").c_str()))
        rename = SnapshotRename{ index, snapshot.name };
    ImGui::SameLine();
    if (ImGui::SmallButton(t("Update").c_str()))
        document.history.edit(notice_text("Update snapshot"), std::nullopt, [&](Project& p) {
            // Captures the current mix into the same place under the old name, so neither the
            // order nor the label changes.
            if (index < p.snapshots.size())
                p.snapshots[index] = p.capture_mix_snapshot(snapshot.name);
        });
    last_item_tooltip(t("Replace with the current settings"));
    ImGui::SameLine();
    const bool remove = panel::cross_button(ui, "##delete");
    if (remove)
        document.history.edit(notice_text("Delete snapshot"), std::nullopt, [&](Project& p) {
            if (index < p.snapshots.size())
                p.snapshots.erase(p.snapshots.begin() + static_cast<std::ptrdiff_t>(index));
        });
    last_item_tooltip(t("Delete"));
}

void snapshots_panel(editors::Ui& ui, Document& document) {
    ImGui::Dummy({ 300.0f, 0.0f });
    const std::size_t count = document.project().snapshots.size();
    const std::string* kept = ui.find_memory<std::string>(k_name_key);
    // The default name serves only until one is kept; from then on even an emptied field stays as
    // the user left it.
    std::string name = kept != nullptr ? *kept : mix_snapshot_name(count);
    snapshot_save_row(ui, name, document, count);
    ui.store_memory(k_name_key, name);

    // The rows draw from a copy: a row's edit may replace the list.
    const std::vector<MixSnapshot> snapshots = document.project().snapshots;
    if (snapshots.empty()) {
        weak_text(ui, t("Snapshots keep the levels, pans, mutes, sends and effect settings."));
        return;
    }
    ImGui::Separator();
    const SnapshotRename* kept_rename = ui.find_memory<SnapshotRename>(k_rename_key);
    std::optional<SnapshotRename> rename;
    if (kept_rename != nullptr)
        rename = *kept_rename;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        // The buttons have the same labels in every row and snapshots may share a name; the index
        // keeps their ImGui ids apart.
        ImGui::PushID(static_cast<int>(i));
        snapshot_row(ui, rename, i, document, snapshots[i]);
        ImGui::PopID();
    }
    if (rename)
        ui.store_memory(k_rename_key, *rename);
    else
        ui.remove_memory(k_rename_key);
}

} // namespace orvella::ui
