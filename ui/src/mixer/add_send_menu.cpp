/*
 * Turns a set of source tracks into a menu of destinations and a click on one of them into a
 * single history edit. Candidates are worked out from the project as it stands when the menu is
 * drawn, each with the sources that may still send to it, and the clicked row hands exactly that
 * list to the edit. The edit asks the project again for each send, and its first refusal ends up
 * in `view.mixer_notice`. The cut switch lives in the Ui's memory, not in the document, so
 * flipping it makes no edit.
 */
#include "mixer/add_send_menu.hpp"

#include "document/notice_text.hpp"
#include "document/track_operations.hpp"
#include "menus/panel_text.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using detail::notice_text;
using panel::last_item_tooltip;
using panel::t;

constexpr float k_list_max_height = 220.0f;
constexpr float k_list_min_width = 160.0f;
constexpr char k_cut_switch_key[] = "add-send-cut-to-master";

bool sends_to(const Track& track, std::uint64_t destination) {
    return std::any_of(track.sends.begin(), track.sends.end(),
                       [&](const TrackSend& s) { return s.target == destination; });
}

// Adds the sends inside an edit: the first refusal, and with `cut` the
// senders whose send is in place stop feeding the master.
RoutingError add_sends_in(Project& p, std::uint64_t destination, const std::vector<std::uint64_t>& senders,
                          bool cut) {
    // A refusal does not stop the loop, so the remaining senders still get their sends. With
    // results Ok, refusal A, refusal B, the function returns A.
    RoutingError first = RoutingError::Ok;
    for (const std::uint64_t sender : senders) {
        const RoutingError error = p.add_send(sender, destination);
        if (error != RoutingError::Ok && first == RoutingError::Ok)
            first = error;
        // Looked up after the attempt, so a send that was already there counts as much as a new
        // one. An id the project does not know gives null and is skipped.
        const Track* track = p.track(sender);
        if (cut && track != nullptr && sends_to(*track, destination))
            p.track_mut(sender)->master_send = false;
    }
    return first;
}

// Hashed from the key alone, without ImGui's ID stack, so the id is the same whichever strip's
// menu is being drawn.
ImGuiID cut_switch_id() { return ImHashStr(k_cut_switch_key); }

// Whether a destination was chosen.
bool send_destination_list(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                           const std::vector<SendCandidate>& candidates, bool cut) {
    // Relies on the buses coming first in `candidates`: one line is drawn before the first row
    // that is no bus. Without buses it opens the list.
    bool separated = false;
    for (const SendCandidate& c : candidates) {
        const Track* track = project.track(c.track);
        if (track == nullptr)
            continue;
        if (!separated && track->kind != TrackKind::Bus) {
            ImGui::Separator();
            separated = true;
        }
        // Two tracks may have the same name, so the track's id goes on the ID stack to tell their
        // rows apart.
        ImGui::PushID(static_cast<int>(c.track & 0x7fffffff));
        const std::string name = track->name;
        const bool clicked = menu_row(ui, name, "", false, !c.senders.empty());
        // `send_candidates` drops a destination that all the sources already send to, so an empty
        // list here means that the destination reaches each source still without a send.
        if (c.senders.empty())
            last_item_tooltip(t("Would create a feedback loop"));
        ImGui::PopID();
        // Handled after `PopID`, so the early return leaves the ID stack balanced.
        if (clicked) {
            add_sends(view, document, c.track, c.senders, cut);
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::uint64_t> add_send_sources(const Document& document, const Project& project,
                                            std::uint64_t clicked) {
    return action_targets(document.selected_tracks, project, clicked);
}

std::vector<SendCandidate> send_candidates(const Project& project, const std::vector<std::uint64_t>& sources) {
    // Ids without a track are dropped. If none is left, the `all_of` below is true for every
    // candidate and the result is empty.
    std::vector<const Track*> found;
    for (const std::uint64_t id : sources)
        if (const Track* t = project.track(id))
            found.push_back(t);
    std::vector<SendCandidate> out;
    for (const auto& shared : project.tracks) {
        const Track& candidate = *shared;
        if (candidate.kind == TrackKind::Vca ||
            std::find(sources.begin(), sources.end(), candidate.id) != sources.end())
            continue;
        // With sources A and B, where only A sends to X, X stays listed with B as its one sender.
        // Once both send to it, X is left out.
        if (std::all_of(found.begin(), found.end(), [&](const Track* s) { return sends_to(*s, candidate.id); }))
            continue;
        SendCandidate c{ candidate.id, {} };
        // A send from a source to a candidate that already reaches that source would close a loop.
        for (const Track* source : found)
            if (!project.reaches(candidate.id, source->id) && !sends_to(*source, candidate.id))
                c.senders.push_back(source->id);
        out.push_back(std::move(c));
    }
    // The stable form keeps project order within both groups: T1, B1, T2, B2 becomes B1, B2, T1,
    // T2.
    std::stable_partition(out.begin(), out.end(), [&](const SendCandidate& c) {
        return project.track(c.track)->kind == TrackKind::Bus;
    });
    return out;
}

void add_sends(PaneState& view, Document& document, std::uint64_t destination,
               const std::vector<std::uint64_t>& senders, bool cut) {
    const RoutingError refused = document.history.edit(
        notice_text("Add send"), std::nullopt, [&](Project& p) { return add_sends_in(p, destination, senders, cut); });
    // Written on refusal only; a successful edit leaves an earlier notice standing.
    if (refused != RoutingError::Ok)
        view.mixer_notice = std::string(routing_error_text(refused));
}

std::uint64_t new_effect_bus(PaneState& view, Document& document, const std::vector<std::uint64_t>& sources,
                             bool cut) {
    const std::string name = new_bus_name(document.project(), {});
    // Set inside the edit through the reference capture, then used for the selection and the
    // return value.
    std::uint64_t bus = 0;
    const RoutingError refused = document.history.edit(notice_text("New effect bus"), std::nullopt, [&](Project& p) {
        bus = p.add_track(name);
        // The kind is set before the sends are added, so `add_send` already sees a bus as the
        // destination.
        p.track_mut(bus)->kind = TrackKind::Bus;
        return add_sends_in(p, bus, sources, cut);
    });
    if (refused != RoutingError::Ok)
        view.mixer_notice = std::string(routing_error_text(refused));
    document.selected_tracks = { bus };
    document.master_selected = false;
    return bus;
}

bool add_send_cut_switch(const editors::Ui& ui) {
    const bool* on = ui.find_memory<bool>(cut_switch_id());
    return on != nullptr && *on;
}

void set_add_send_cut_switch(editors::Ui& ui, bool on) { ui.store_memory(cut_switch_id(), on); }

void add_send_menu(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                   std::uint64_t clicked) {
    const std::vector<std::uint64_t> sources = add_send_sources(document, project, clicked);
    if (sources.size() > 1)
        menu_caption(ui, notice_text("{count} tracks selected", { { "count", std::to_string(sources.size()) } }));
    bool cut = add_send_cut_switch(ui);
    if (editors::check_box(t("Cut the output to the master").c_str(), &cut))
        set_add_send_cut_switch(ui, cut);
    last_item_tooltip(t("The track is then heard only through the send (its output is turned off)"));
    ImGui::Separator();
    // The click is kept and acted on later because the tooltip must follow its row directly: it
    // belongs to the last item drawn.
    const bool new_bus = menu_row(ui, t("New effect bus"), "", false, true);
    last_item_tooltip(t("A bus fed by these sends, for a reverb or a delay"));
    if (new_bus) {
        new_effect_bus(view, document, sources, cut);
        return;
    }

    const std::vector<SendCandidate> candidates = send_candidates(project, sources);
    float width = k_list_min_width;
    for (const SendCandidate& c : candidates)
        if (const Track* track = project.track(c.track))
            width = std::max(width, ImGui::CalcTextSize(track->name.c_str()).x + 2 * ImGui::GetStyle().WindowPadding.x);
    const float rows = static_cast<float>(candidates.size()) + 1.0f;
    // One extra row leaves room for the separator. With 17-point lines and a spacing of 4, 3
    // candidates give 4 * 17 + 4 = 72, while 20 give 361, which is capped at 220 and scrolls. An
    // empty list still gets 64.
    const float height = std::clamp(rows * ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y,
                                    64.0f, k_list_max_height);
    bool chosen = false;
    if (ImGui::BeginChild("send-destinations", { width, height }))
        chosen = send_destination_list(view, ui, document, project, candidates, cut);
    // ImGui requires this call even when `BeginChild` returns false.
    ImGui::EndChild();
    // The rows sit in a scroll area of their own, inside the menu.
    if (chosen)
        close_menu(ui);
}

} // namespace orvella::ui
