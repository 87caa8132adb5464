/*
 * Carries out the track commands: adding tracks, buses and VCAs, routing, grouping, and choosing
 * names and targets for them. Names and members are mostly worked out from the current project
 * first; the change then runs as a single history edit, which passes the callback's result back.
 * New tracks become the sole selection once the edit has returned their id. Routing functions
 * answer with a message on refusal and with nothing on success.
 */
#include "document/track_operations.hpp"

#include "document/notice_text.hpp"
#include "orvella/ui/document/track_icons.hpp"

#include "orvella/core/routing.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvella::ui {

using detail::notice_text;

namespace {

// The drum kit and its pieces, the drum machine among them.
bool is_drum_icon(TrackIcon icon) { return icon >= TrackIcon::Drums && icon <= TrackIcon::DrumMachine; }

// An exact comparison, so names that differ only in case both count as free.
bool name_taken(const Project& project, const std::string& name) {
    return std::any_of(project.tracks.begin(), project.tracks.end(), [&](const auto& t) { return t->name == name; });
}

// The master strip has its own flag and would stay selected beside the track if it were not
// cleared.
void select_only(Document& document, std::uint64_t id) {
    document.selected_tracks = { id };
    document.master_selected = false;
}

} // namespace

std::optional<std::uint64_t> last_selected_track(const Document& document) {
    const auto& tracks = document.project().tracks;
    // Walks the project from its end, so the result is the last track in project order, not the
    // one selected last.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        if (std::find(document.selected_tracks.begin(), document.selected_tracks.end(), (*it)->id) !=
            document.selected_tracks.end())
            return (*it)->id;
    return std::nullopt;
}

std::string default_track_name(std::size_t number) {
    return notice_text("Audio {n}", { { "n", std::to_string(number) } });
}

void add_audio_track(Document& document, bool stereo, std::uint64_t anchor, TrackSide side) {
    // Counts tracks of every kind: after three audio tracks and a bus the next is "Audio 5".
    const std::string name = default_track_name(document.project().tracks.size() + 1);
    const std::uint64_t id = document.history.edit(notice_text("Add track"), std::nullopt, [&](Project& p) {
        const std::uint64_t added = p.add_track(name);
        p.track_mut(added)->stereo = stereo;
        // Without a side the track stays where add_track put it and the anchor is not used.
        if (side != TrackSide::None)
            p.move_tracks({ added }, anchor, side == TrackSide::Below);
        return added;
    });
    select_only(document, id);
}

std::string new_bus_name(const Project& project, const std::vector<std::uint64_t>& tracks) {
    std::vector<TrackIcon> icons;
    for (const auto id : tracks)
        if (const Track* t = project.track(id))
            icons.push_back(track_icon(project, *t));
    // An empty list passes every all_of test and has no front, so it must go straight to the
    // numbered names. add_bus relies on this.
    if (!icons.empty()) {
        std::optional<std::string> candidate;
        // Kick, snare and hi-hat differ but are all drum icons, so together they make "Drums";
        // three vocal tracks share one icon and take its label.
        if (std::all_of(icons.begin(), icons.end(), is_drum_icon))
            candidate = notice_text("Drums");
        // The plain audio icon says nothing about what the tracks hold.
        else if (std::all_of(icons.begin(), icons.end(), [&](TrackIcon i) { return i == icons.front(); }) &&
                 icons.front() != TrackIcon::Waveform)
            candidate = std::string(track_icon_label(icons.front()));
        // A taken name is not numbered: a second drum bus becomes "Bus 1" if that is free.
        if (candidate && !name_taken(project, *candidate))
            return *candidate;
    }
    // Starts at 1 each time and so fills gaps: with "Bus 1" and "Bus 3" present the result is "Bus
    // 2".
    for (std::uint64_t n = 1;; ++n) {
        std::string name = notice_text("Bus {n}", { { "n", std::to_string(n) } });
        if (!name_taken(project, name))
            return name;
    }
}

std::optional<std::string> add_bus_for_tracks(Document& document, const std::vector<std::uint64_t>& tracks) {
    std::string name = new_bus_name(document.project(), tracks);
    const auto bus = document.history.edit(notice_text("New bus"), std::nullopt, [&](Project& p) {
        return p.route_to_new_bus(tracks, std::move(name));
    });
    // On refusal the selection stays as it was and the caller gets the text to show.
    if (!bus.ok())
        return std::string(routing_error_text(bus.error()));
    select_only(document, *bus);
    return std::nullopt;
}

std::optional<std::string> set_track_output(History& history, const std::vector<std::uint64_t>& targets,
                                            std::optional<std::uint64_t> output) {
    return history.edit(notice_text("Output"), std::nullopt, [&](Project& p) -> std::optional<std::string> {
        if (const RoutingError refused = p.set_outputs(targets, output); refused != RoutingError::Ok)
            return std::string(routing_error_text(refused));
        for (const auto id : targets) {
            Track* t = p.track_mut(id);
            if (t == nullptr)
                return std::string(routing_error_text(RoutingError::UnknownTrack));
            if (t->parent && p.reaches(*t->parent, id))
                return std::string(routing_error_text(RoutingError::FeedbackLoop));
            // Choosing an output also ends "No output", which is the state of this switch being
            // off.
            t->master_send = true;
        }
        return std::nullopt;
    });
}

std::string output_label(std::span<const Shared<Track>> tracks, const Track& track) {
    if (!track.master_send)
        return notice_text("No output");
    if (track.parent) {
        // A parent id that matches no track in the list falls through to the master label.
        const auto bus = std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t->id == *track.parent; });
        if (bus != tracks.end())
            return (*bus)->name;
    }
    return notice_text("Master");
}

void add_bus(Document& document) {
    const bool anchored = !document.selected_tracks.empty();
    // The last entry of the selection list, which need not be the lowest track in the project.
    const std::uint64_t anchor = anchored ? document.selected_tracks.back() : 0;
    std::string name = new_bus_name(document.project(), {});
    const std::uint64_t id = document.history.edit(notice_text("Add bus"), std::nullopt, [&](Project& p) {
        const std::uint64_t bus = p.add_track(std::move(name));
        p.track_mut(bus)->kind = TrackKind::Bus;
        if (anchored)
            p.move_tracks({ bus }, anchor, true);
        return bus;
    });
    select_only(document, id);
}

void add_vca(Document& document) {
    const Project& project = document.project();
    const auto vcas = std::count_if(project.tracks.begin(), project.tracks.end(),
                                    [](const auto& t) { return t->kind == TrackKind::Vca; });
    std::vector<std::uint64_t> members;
    // Unknown ids, VCAs and repeats are dropped here, so the edit below can use each member
    // without a null check.
    for (const auto id : document.selected_tracks) {
        const Track* t = project.track(id);
        if (t != nullptr && t->kind != TrackKind::Vca &&
            std::find(members.begin(), members.end(), id) == members.end())
            members.push_back(id);
    }
    std::string name = notice_text("VCA {n}", { { "n", std::to_string(vcas + 1) } });
    const std::uint64_t id = document.history.edit(notice_text("Add VCA"), std::nullopt, [&](Project& p) {
        const std::uint64_t vca = p.add_track(std::move(name));
        Track* t = p.track_mut(vca);
        t->kind = TrackKind::Vca;
        // Makes output_label read "No output" for the VCA.
        t->master_send = false;
        t->color = { 150, 150, 150 };
        for (const auto member : members)
            p.track_mut(member)->vca = vca;
        return vca;
    });
    // Without members the selection is left alone and a notice explains how to assign tracks.
    if (!members.empty())
        select_only(document, id);
    else
        document.push_notice(notice_text("VCA added: assign tracks from their output menu (→ Master)"),
                             NoticeKind::Info);
}

void group_tracks(Document& document, const std::vector<std::uint64_t>& tracks) {
    if (tracks.empty())
        return;
    document.history.edit(notice_text("Group tracks"), std::nullopt, [&](Project& p) {
        const std::size_t n = p.groups.size();
        TrackGroup group;
        group.name = notice_text("Group {n}", { { "n", std::to_string(n + 1) } });
        // Steps through the colors five at a time so neighboring groups differ: the first group
        // takes index 2, the second 7, wrapped to the size of the palette.
        group.color = track_swatches[(5 * n + 2) % track_swatches.size()];
        group.active = true;
        group.gain = group.mute = group.solo = group.arm = group.fx = group.automation = group.edit = true;
        for (const auto id : tracks) {
            // A track belongs to one group at most, so it leaves its old one first. A group
            // emptied this way stays in the list.
            for (auto& other : p.groups)
                std::erase(other.tracks, id);
            if (std::find(group.tracks.begin(), group.tracks.end(), id) == group.tracks.end())
                group.tracks.push_back(id);
        }
        p.groups.push_back(std::move(group));
    });
}

void group_selected_tracks(Document& document) {
    // A copy, because group_tracks holds its list by reference while it edits the same document.
    const std::vector<std::uint64_t> selected = document.selected_tracks;
    group_tracks(document, selected);
}

std::string mix_snapshot_name(std::uint64_t count) {
    // Count 0 gives "Mix A", 25 gives "Mix Z", and 26 starts again at "Mix A".
    const char letter = static_cast<char>('A' + count % 26);
    return notice_text("Mix {letter}", { { "letter", std::string(1, letter) } });
}

std::vector<std::uint64_t> action_targets(const std::vector<std::uint64_t>& selection, const Project& project,
                                          std::uint64_t clicked) {
    // A click outside the selection, or on a lone selected track, acts on the clicked track only.
    if (selection.size() >= 2 && std::find(selection.begin(), selection.end(), clicked) != selection.end()) {
        std::vector<std::uint64_t> out;
        for (const auto id : selection) {
            const Track* t = project.track(id);
            if (t != nullptr && t->kind != TrackKind::Vca)
                out.push_back(id);
        }
        // When the selection held nothing but VCAs, the clicked track is still returned, VCA or
        // not.
        if (!out.empty())
            return out;
    }
    return { clicked };
}

std::vector<std::uint64_t> express_mix_default_tracks(const Project& project) {
    std::vector<std::uint64_t> ids;
    // Buses and VCAs are left out; the ids come in project order.
    for (const auto& t : project.tracks)
        if (t->kind == TrackKind::Audio)
            ids.push_back(t->id);
    return ids;
}

} // namespace orvella::ui
