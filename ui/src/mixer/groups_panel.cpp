/*
 * Draws the mixer's track groups as a table with one row a group, below a toolbar that makes
 * groups and switches them all on or off. groups_panel copies the group list and the project
 * first, and the rows are drawn from these copies, so an edit made by one row leaves the list
 * being walked untouched. Edits of a group go through the document's history and name the group by
 * its row index, which the edit checks against the list it is given.
 */
#include "orvella/ui/mixer/groups_panel.hpp"

#include "orvella/ui/mixer/strip_painters.hpp"

#include "menus/panel_text.hpp"
#include "dialogs/dialog_controls.hpp"
#include "document/notice_text.hpp"
#include "document/track_operations.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>

namespace orvella::ui {
namespace {

using detail::notice_text;
using namespace panel;

// One column each for the colour dot, the name, the on switch, the members and the row's buttons,
// plus the ten of k_links: 5 + 10 = 15. A link added to k_links needs one more here.
constexpr int k_columns = 15;
constexpr float k_min_width = 760.0f;

// The header and the rows both walk this array, which keeps each check box under its own title;
// the order here is the order on screen.
constexpr std::array<GroupProperty, 10> k_links{
    GroupProperty::Gain, GroupProperty::Pan,  GroupProperty::Sends,      GroupProperty::Mute,
    GroupProperty::Solo, GroupProperty::Arm,  GroupProperty::Fx,         GroupProperty::Automation,
    GroupProperty::Polarity, GroupProperty::Edit,
};

// Hands out a reference, so that a check box can write straight into the group it is given. Edit
// is answered after the switch, which gives every path a return value.
bool& link_of(TrackGroup& group, GroupProperty property) {
    switch (property) {
    case GroupProperty::Gain: return group.gain;
    case GroupProperty::Pan: return group.pan;
    case GroupProperty::Sends: return group.sends;
    case GroupProperty::Mute: return group.mute;
    case GroupProperty::Solo: return group.solo;
    case GroupProperty::Arm: return group.arm;
    case GroupProperty::Fx: return group.fx;
    case GroupProperty::Automation: return group.automation;
    case GroupProperty::Polarity: return group.polarity;
    case GroupProperty::Edit: break;
    }
    return group.edit;
}

void name_cell(Document& document, const TrackGroup& group, std::size_t index) {
    // The field edits a local copy, and the project changes only when text_field reports a change.
    // The edit carries a key made from the row, "group:2" for the third one, where the panel's
    // other edits pass nullopt.
    std::string name = group.name;
    ImGui::SetNextItemWidth(90.0f);
    if (text_field("##name", name))
        document.history.edit(notice_text("Rename group"), "group:" + std::to_string(index), [&](Project& p) {
            if (index < p.groups.size())
                p.groups[index].name = name;
        });
}

void switch_cells(Document& document, const TrackGroup& group, std::size_t index) {
    // All boxes of the row write into this copy, which then replaces the group in a single edit.
    // The results are gathered with |=, which does not short-circuit, so the remaining boxes are
    // still drawn after one has changed.
    TrackGroup copy = group;
    bool changed = false;
    ImGui::TableNextColumn();
    changed |= editors::check_box("##on", &copy.active);
    for (const GroupProperty property : k_links) {
        ImGui::TableNextColumn();
        // The link boxes share the label "##link"; the property's value tells them apart within a
        // row, and the row's own id from groups_table does so between rows.
        ImGui::PushID(static_cast<int>(property));
        changed |= editors::check_box("##link", &link_of(copy, property));
        ImGui::PopID();
        last_item_tooltip(group_property_text(property).second);
    }
    if (changed)
        document.history.edit(notice_text("Group links"), std::nullopt, [&](Project& p) {
            if (index < p.groups.size())
                p.groups[index] = copy;
        });
}

} // namespace

namespace {

// The cell shows two names at most, the tooltip all of them, one a line. Bass and Drums give
// "Bass, Drums"; with Keys as a third the text is "Bass, Drums, … (3)", where the number counts
// all names, not just those left out.
GroupMembersText members_text(const std::vector<const std::string*>& names) {
    GroupMembersText out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out.tooltip += '\n';
        out.tooltip += *names[i];
    }
    // This return must come before names[0] is read; the tooltip stays empty then.
    if (names.empty()) {
        out.text = t("none");
        return out;
    }
    out.text = *names[0];
    if (names.size() >= 2)
        out.text += ", " + *names[1];
    if (names.size() > 2)
        out.text += ", \xE2\x80\xA6 (" + std::to_string(names.size()) + ")";
    return out;
}

// Track names by id, sorted once per frame: a table of many groups would
// otherwise scan every track for every member on every frame.
class TrackNames {
public:
    explicit TrackNames(const Project& project) {
        // The entries point at the names inside the project, so the project must outlive this
        // object and the lists that names() returns, and its tracks must not change meanwhile.
        by_id_.reserve(project.tracks.size());
        for (const auto& track : project.tracks)
            by_id_.emplace_back(track->id, &track->name);
        // The binary search in names() relies on this order. Being stable, the sort leaves tracks
        // of equal id in project order, and the search finds the first of them.
        std::stable_sort(by_id_.begin(), by_id_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    std::vector<const std::string*> names(const std::vector<std::uint64_t>& members) const {
        std::vector<const std::string*> out;
        out.reserve(members.size());
        for (const auto id : members) {
            // Names come out in the order of the member list. An id that no track has is skipped:
            // members 3, 9 and 5 with only tracks 3 and 5 present give two names, and the count in
            // the cell follows the names found.
            const auto it = std::lower_bound(by_id_.begin(), by_id_.end(), id,
                                             [](const auto& entry, std::uint64_t key) { return entry.first < key; });
            if (it != by_id_.end() && it->first == id)
                out.push_back(it->second);
        }
        return out;
    }

private:
    std::vector<std::pair<std::uint64_t, const std::string*>> by_id_;
};

} // namespace

GroupMembersText group_members_text(const Project& project, const std::vector<std::uint64_t>& members) {
    // The temporary TrackNames may go at the end of this line: the pointers lead into the project,
    // and members_text copies the text.
    return members_text(TrackNames(project).names(members));
}

void groups_on_switch(editors::Ui&, Document& document) {
    // The project stores the opposite, groups_off, so the value is turned round both on reading
    // and on writing. Unlike the edits of the rows, this change goes through change_without_step.
    bool on = !document.project().groups_off;
    if (editors::check_box(t("Groups on").c_str(), &on))
        document.history.change_without_step([&](Project& p) { p.groups_off = !on; });
    last_item_tooltip(t("Ctrl+Shift+G. Off, every track behaves on its own. To move one track "
                                     "alone, hold Ctrl while using its control"));
}

void groups_toolbar(editors::Ui& ui, Document& document) {
    // Read once before the button, so the disabled state and the text beside it agree within the
    // frame.
    const std::size_t selected = document.selected_tracks.size();
    ImGui::BeginDisabled(selected == 0);
    if (ImGui::Button(t("Group selected tracks").c_str()))
        group_selected_tracks(document);
    ImGui::EndDisabled();
    last_item_tooltip(t("Ctrl+G. Select tracks first (click, Ctrl or Shift on their names)"));
    ImGui::SameLine();
    weak_text(ui, notice_text("{count} track(s) selected", { { "count", std::to_string(selected) } }));
    // The switch ends the row at its right.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The width of a check box as ImGui lays it out: a square of the frame height, the inner
    // spacing, then the label. With 20 + 4 + 70 = 94 and a right edge of 600 the switch starts at
    // 506; in a narrow row the max below keeps it from moving back over the text.
    const float width = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
                        ImGui::CalcTextSize(t("Groups on").c_str()).x;
    ImGui::SameLine();
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - width));
    groups_on_switch(ui, document);
}

void group_row_buttons(editors::Ui&, Document& document, const std::vector<std::uint64_t>& members,
                       std::size_t index) {
    if (ImGui::SmallButton(t("Select").c_str())) {
        document.selected_tracks = members;
        document.master_selected = false;
    }
    last_item_tooltip(t("Select the members"));
    ImGui::SameLine();
    ImGui::BeginDisabled(document.selected_tracks.empty());
    if (ImGui::SmallButton(t("Add selected").c_str())) {
        const std::vector<std::uint64_t> selected = document.selected_tracks;
        document.history.edit(notice_text("Join group"), std::nullopt, [&](Project& p) {
            for (const auto id : selected) {
                // Each id is first taken out of every group, this one included, so a joining track
                // ends up in one group only, and a track that was already a member moves to the
                // end instead of being listed twice.
                for (TrackGroup& g : p.groups)
                    std::erase(g.tracks, id);
                if (index < p.groups.size())
                    p.groups[index].tracks.push_back(id);
            }
        });
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::SmallButton(t("Delete").c_str()))
        document.history.edit(notice_text("Delete group"), std::nullopt, [&](Project& p) {
            // The table goes on drawing its copy, so the deleted row stays until the next frame.
            if (index < p.groups.size())
                p.groups.erase(p.groups.begin() + static_cast<std::ptrdiff_t>(index));
        });
}

void groups_table(editors::Ui& ui, const std::vector<TrackGroup>& groups, Document& document,
                  const Project& project) {
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    // The first column, above the colour dots, has no title, and neither has the last one, above
    // the buttons.
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(t("Name").c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(t("On").c_str());
    for (const GroupProperty property : k_links) {
        ImGui::TableNextColumn();
        const auto [title, help] = group_property_text(property);
        ImGui::TextUnformatted(title.c_str());
        last_item_tooltip(help);
    }
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(t("Members").c_str());
    ImGui::TableNextColumn();

    const editors::FontId members_font{ editors::proportional_family, 11.0f };
    // Built once for the whole table and shared by its rows, while group_members_text builds its
    // own for a single list.
    const TrackNames track_names(project);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const TrackGroup& group = groups[i];
        // The widgets of all rows have the same labels, and the index sets them apart. The id
        // belongs to the position: after a deletion the next group takes over the id of the row
        // above.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const editors::Response dot = ui.allocate({ 12, 12 }, editors::Sense::Hover);
        ui.painter().circle_filled(dot.rect.center(), 6.0f,
                                   editors::Rgba::rgb(group.color.r, group.color.g, group.color.b));
        ImGui::TableNextColumn();
        name_cell(document, group, i);
        switch_cells(document, group, i);
        ImGui::TableNextColumn();
        const GroupMembersText members = members_text(track_names.names(group.tracks));
        editors::Response shown = editors::label(ui, members.text, members_font, editors::ui_palette(ui).text);
        editors::attach_tooltip(shown, members.tooltip);
        ImGui::TableNextColumn();
        group_row_buttons(ui, document, group.tracks, i);
        ImGui::PopID();
    }
}

void groups_panel(editors::Ui& ui, Document& document) {
    // An item without height that only makes the panel at least this wide, also when there is no
    // table.
    ImGui::Dummy({ k_min_width, 0.0f });
    groups_toolbar(ui, document);
    // Copied after the toolbar has run, so the rows start from the project as the toolbar left it.
    const std::vector<TrackGroup> groups = document.project().groups;
    if (groups.empty()) {
        weak_text(ui, t("No groups yet. Members of a group share level changes, mute, solo, arm, "
                                  "editing and more."));
        return;
    }
    const Project project = document.project();
    // Pushed before BeginTable, which reads the padding, and popped whether or not the table
    // opened; EndTable may be called only when it did.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, { 6.0f, 6.0f });
    if (ImGui::BeginTable("mixer-groups", k_columns, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        groups_table(ui, groups, document, project);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

} // namespace orvella::ui
