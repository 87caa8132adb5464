/*
 * Draws the output, VCA and group menus of a set of tracks and turns a picked row into an edit of
 * the undo history. The menus share one row helper, which closes the popup and reports the click
 * in the same frame. What the rows show is settled before the edit runs, and the edits written out
 * here find their tracks again by id inside the change. The output menu takes its bus rows from a
 * filter that leaves out buses the tracks cannot sensibly feed, and hands any message of the
 * routing call back to its caller.
 */
#include "orvella/ui/tracks/strip_routing_menus.hpp"

#include "menus/panel_text.hpp"
#include "document/notice_text.hpp"
#include "document/track_operations.hpp"

#include <imgui.h>

#include <algorithm>
#include <utility>

namespace orvella::ui {
namespace {

using detail::notice_text;
using panel::last_item_tooltip;
using panel::t;

constexpr float k_output_menu_width = 200.0f;

bool contains(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A chosen row after which the menu goes.
bool closing_row(const std::string& text, bool selected) {
    // The flag stops ImGui from closing the popup by itself, so the explicit call below is what
    // closes it.
    if (!ImGui::Selectable(text.c_str(), selected, ImGuiSelectableFlags_DontClosePopups))
        return false;
    ImGui::CloseCurrentPopup();
    return true;
}

} // namespace

// Works in three passes: the buses already tied to the given tracks, the member count of each bus,
// then the rows in project order. A bus that reaches one of the tracks is left out, since choosing
// it would lead the signal back to where it came from.
std::vector<OutputBusRow> output_bus_rows(const Project& project, const std::vector<std::uint64_t>& tracks) {
    std::vector<std::uint64_t> fed;
    for (const auto id : tracks)
        for (const auto member : Project::routed_into(project.tracks, id))
            if (!contains(fed, member))
                fed.push_back(member);
    // binary_search below needs this order.
    std::sort(fed.begin(), fed.end());
    // The count of each bus's direct members, gathered in one pass.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> counts;
    // Each bus starts at zero, so one without members still has an entry and shows (0).
    for (const auto& t : project.tracks)
        if (t->kind == TrackKind::Bus)
            counts.emplace_back(t->id, 0);
    std::sort(counts.begin(), counts.end());
    // The probe {bus, 0} sorts no later than the bus's own entry, whatever its count: with {4,1}
    // and {9,2} stored, the search for 9 lands on {9,2}. Null means the id is not a bus. The
    // pointers stay good because the vector no longer grows.
    const auto count_of = [&](std::uint64_t bus) {
        const auto it = std::lower_bound(counts.begin(), counts.end(), std::pair<std::uint64_t, std::uint64_t>{ bus, 0 });
        return it != counts.end() && it->first == bus ? &it->second : nullptr;
    };
    // Raising a count cannot upset the sort order, as the ids differ and are compared first.
    for (const auto& t : project.tracks)
        if (t->parent)
            if (std::uint64_t* n = count_of(*t->parent))
                ++*n;
    std::vector<OutputBusRow> rows;
    for (const auto& bus : project.tracks) {
        if (bus->kind != TrackKind::Bus || std::binary_search(fed.begin(), fed.end(), bus->id))
            continue;
        if (std::any_of(tracks.begin(), tracks.end(), [&](std::uint64_t id) { return project.reaches(bus->id, id); }))
            continue;
        // count_of cannot give null here: the row is a bus, and each bus was entered above.
        rows.push_back({ bus->id, bus->name + "  (" + std::to_string(*count_of(bus->id)) + ")" });
    }
    return rows;
}

// The marks show the state of the first track alone, while a choice applies to the whole list. The
// result is the message of the routing call, or none when there is nothing to tell.
std::optional<std::string> output_menu(editors::Ui&, Document& document, const Project& project,
                                       const std::vector<std::uint64_t>& tracks) {
    if (tracks.empty() || project.track(tracks.front()) == nullptr)
        return std::nullopt;
    // Everything shown is read before a choice edits the project.
    const Track& first = *project.track(tracks.front());
    const bool on = first.master_send;
    const std::optional<std::uint64_t> parent = first.parent;
    const std::vector<OutputBusRow> buses = output_bus_rows(project, tracks);
    const std::string count = std::to_string(tracks.size());

    // An item without height that holds the popup at its least width.
    ImGui::Dummy({ k_output_menu_width, 0.0f });
    if (tracks.size() >= 2)
        ImGui::TextDisabled("%s", notice_text("Output of {count} tracks", { { "count", count } }).c_str());
    // With the master send off, neither this row nor a bus is marked, even if a parent is set; the
    // mark then falls on "No output".
    if (closing_row(t("Master"), on && !parent))
        return set_track_output(document.history, tracks, std::nullopt);
    if (!buses.empty()) {
        ImGui::Separator();
        ImGui::TextDisabled("%s", t("Buses").c_str());
        for (const OutputBusRow& bus : buses) {
            // Two buses may share a name and a count, so the id keeps their rows apart.
            ImGui::PushID(static_cast<int>(bus.id));
            const bool chosen = closing_row(bus.text, on && parent == bus.id);
            // Popped before the return below, so that the ID stack stays balanced.
            ImGui::PopID();
            if (chosen)
                return set_track_output(document.history, tracks, bus.id);
        }
    }
    ImGui::Separator();
    // The click is kept and acted on after the tooltip call, which needs the button to be the last
    // item.
    const bool new_bus = ImGui::Button(notice_text("New bus for {count} track(s)", { { "count", count } }).c_str());
    last_item_tooltip(t("A bus receiving these tracks, placed where the first of them is"));
    if (new_bus) {
        ImGui::CloseCurrentPopup();
        return add_bus_for_tracks(document, tracks);
    }
    const bool none = closing_row(t("No output"), !on);
    last_item_tooltip(t("Heard only through its sends"));
    // Clears the send only; the parent stays stored.
    if (none)
        document.history.edit(notice_text("Output"), std::nullopt, [&](Project& p) {
            for (const auto id : tracks)
                if (Track* track = p.track_mut(id))
                    track->master_send = false;
        });
    return std::nullopt;
}

void vca_menu(const std::vector<const Track*>& vcas, std::optional<std::uint64_t> current, History& history,
              const std::vector<std::uint64_t>& targets) {
    if (vcas.empty())
        ImGui::TextDisabled("%s", t("No VCA yet: Track \xE2\x80\xBA Add VCA").c_str());
    // The outer optional tells whether a row was picked, the inner one which VCA: "None" gives a
    // filled outer holding an empty inner, no click leaves the outer empty.
    std::optional<std::optional<std::uint64_t>> chosen;
    if (closing_row(t("None"), !current))
        chosen = std::optional<std::uint64_t>{};
    for (const Track* vca : vcas) {
        ImGui::PushID(static_cast<int>(vca->id));
        if (closing_row(vca->name, current == vca->id))
            chosen = vca->id;
        ImGui::PopID();
    }
    if (!chosen)
        return;
    // The VCA is looked up again inside the change; if it is gone or of another kind, no target is
    // touched.
    history.edit(notice_text("Assign VCA"), std::nullopt, [&](Project& p) {
        const std::optional<std::uint64_t> vca = *chosen;
        if (vca) {
            const Track* v = p.track(*vca);
            if (v == nullptr || v->kind != TrackKind::Vca)
                return;
        }
        for (const auto id : targets) {
            // VCA tracks among the targets are passed over, so a VCA is never assigned to another
            // here.
            const Track* found = p.track(id);
            if (found != nullptr && found->kind != TrackKind::Vca)
                p.track_mut(id)->vca = vca;
        }
    });
}

void group_menu(const std::vector<std::uint64_t>& targets, Document& document, const std::vector<std::string>& groups,
                std::optional<std::size_t> current) {
    const bool make = ImGui::Button(
        t(targets.size() > 1 ? "New group from the selected tracks" : "New group with this track").c_str());
    last_item_tooltip("Ctrl+G");
    if (make) {
        group_tracks(document, targets);
        ImGui::CloseCurrentPopup();
        return;
    }
    ImGui::Separator();
    // Takes the targets out of every group but keeps a group that becomes empty, so the group
    // indices do not shift.
    const auto leave_all = [&](Project& p) {
        for (TrackGroup& g : p.groups)
            std::erase_if(g.tracks, [&](std::uint64_t id) { return contains(targets, id); });
    };
    if (closing_row(t("No group"), !current)) {
        document.history.edit(notice_text("Leave group"), std::nullopt, leave_all);
        return;
    }
    for (std::size_t k = 0; k < groups.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        const bool join = closing_row(groups[k], current == k);
        ImGui::PopID();
        if (!join)
            continue;
        // Leaving first keeps a target from being listed twice: a group {5, 7} joined by 7 and 9
        // becomes {5}, then {5, 7, 9}. The index is checked because the names came from the
        // caller, not from this project.
        document.history.edit(notice_text("Join group"), std::nullopt, [&](Project& p) {
            leave_all(p);
            if (k < p.groups.size())
                for (const auto id : targets)
                    p.groups[k].tracks.push_back(id);
        });
        return;
    }
}

} // namespace orvella::ui
