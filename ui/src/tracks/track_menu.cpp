/*
 * Draws the menu of a clicked track and carries out what is picked in it. Each frame it copies the
 * project, settles which tracks the entries act on, then draws the groups of entries in a fixed
 * order from that copy, so what they show does not shift when an earlier entry edits the document.
 * Most picks become undo steps on the document's history, the lane switches write to the project
 * directly, and some are returned as requests for the caller. The MIDI port list is the one thing
 * kept between frames.
 */
#include "tracks/track_menu.hpp"

#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/document/track_icons.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/tracks/strip_routing_menus.hpp"
#include "windows/prepare_window/express_mix_menu.hpp"

#include "dialogs/dialog_controls.hpp"
#include "document/notice_text.hpp"
#include "document/track_operations.hpp"
#include "menus/panel_text.hpp"
#include "menus/save_chain.hpp"
#include "tracks/add_tracks.hpp"
#include "orvella/ui/tracks/inspector.hpp"
#include "tracks/track_icons.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

namespace orvella::ui {
namespace {

using detail::notice_text;
using panel::last_item_tooltip;
using panel::t;

constexpr float k_rename_width = 160.0f;
constexpr float k_colour_swatch_size = 16.0f;
// In seconds of ImGui's clock; an older list is read again.
constexpr double k_port_list_age = 2.0;

bool listed(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The selection when it holds the clicked track, else the clicked track
// alone, which then becomes the selection.
std::vector<std::uint64_t> menu_targets(Document& document, std::uint64_t clicked) {
    // Runs on each frame of the menu: once the clicked track has become the selection, later calls
    // return here and leave the selection alone.
    if (listed(document.selected_tracks, clicked))
        return document.selected_tracks;
    document.selected_tracks = { clicked };
    document.master_selected = false;
    return document.selected_tracks;
}

// The English text is translated here and names the undo step. The empty second argument means no
// key, unlike the rename below, which passes one.
void edit(Document& document, std::string_view english, const std::function<void(Project&)>& change) {
    document.history.edit(t(english), std::nullopt, change);
}

// The toolkit's menu row, closing the menu chain on a click.
bool row(editors::Ui& ui, std::string_view english, bool enabled = true) {
    return menu_row(ui, t(english), {}, false, enabled);
}

// The field works on a fresh copy of the name each frame; the project changes only when text_field
// reports a change.
void name_field(Document& document, const Track& track) {
    std::string name = track.name;
    ImGui::SetNextItemWidth(k_rename_width);
    if (!text_field("##track-name", name))
        return;
    const std::uint64_t id = track.id;
    // The key holds the track's id, so renames of two different tracks never share one.
    document.history.edit(t("Rename track"), "track-name:" + std::to_string(id), [&](Project& p) {
        if (Track* renamed = p.track_mut(id))
            renamed->name = name;
    });
}

void track_color_row(editors::Ui& ui, Document& document, const Track& clicked,
                     const std::vector<std::uint64_t>& targets) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 3.0f, 3.0f });
    // Kept until the loop is done, so that all swatches are drawn and the pushed spacing is popped
    // before the project is edited.
    std::optional<Color> chosen;
    for (std::size_t i = 0; i < track_swatches.size(); ++i) {
        if (i > 0)
            ImGui::SameLine();
        const Color c = track_swatches[i];
        ImGui::PushID(static_cast<int>(i));
        const editors::Response swatch = ui.allocate({ k_colour_swatch_size, k_colour_swatch_size }, editors::Sense::Click);
        ImGui::PopID();
        // The white outline marks the clicked track's colour only, even when several tracks with
        // other colours are about to be changed.
        ui.painter().rect(swatch.rect, 2.0f, editors::Rgba::rgb(c.r, c.g, c.b),
                          c == clicked.color ? editors::Stroke{ 2.0f, editors::Rgba::rgb(255, 255, 255) }
                                             : editors::Stroke{});
        if (swatch.clicked)
            chosen = c;
    }
    ImGui::PopStyleVar();
    // One edit covers all targets, so a single undo gives each its former colour back.
    if (chosen)
        edit(document, "Track color", [&](Project& p) {
            for (const std::uint64_t id : targets)
                if (Track* coloured = p.track_mut(id))
                    coloured->color = *chosen;
        });
}

// Gives the position of the first group listing the track, the form in which group_menu expects
// its current row.
std::optional<std::size_t> group_of(const Project& project, std::uint64_t track) {
    for (std::size_t k = 0; k < project.groups.size(); ++k)
        if (listed(project.groups[k].tracks, track))
            return k;
    return std::nullopt;
}

// The first half: name, colours, the count, icon, group and output.
void identity_entries(editors::Ui& ui, Document& document, const Project& copy, const Track& clicked,
                      const std::vector<std::uint64_t>& targets) {
    name_field(document, clicked);
    track_color_row(ui, document, clicked, targets);
    if (targets.size() >= 2)
        menu_caption(ui, notice_text("{count} tracks selected", { { "count", std::to_string(targets.size()) } }));

    const std::uint64_t id = clicked.id;
    const std::string icon = std::string(track_icon_glyph(track_icon(copy, clicked))) + "  " + t("Icon");
    // The chooser leaves the popup open and only reports a pick, so the menu is closed here.
    menu_submenu(ui, icon, [&] {
        if (track_icon_menu(ui, document, id))
            close_menu(ui);
    });

    // Read from the live project, as the names below are, so that the index and the list of names
    // belong together.
    const std::optional<std::size_t> group = group_of(document.project(), id);
    // The same rule as menu_targets, without touching the selection: with 3 clicked, a selection
    // of {1, 3} gives {1, 3}, and {1, 2} gives {3}.
    const std::vector<std::uint64_t> group_targets =
        listed(document.selected_tracks, id) ? document.selected_tracks : std::vector<std::uint64_t>{ id };
    menu_submenu(ui, t("Group"), [&] {
        std::vector<std::string> names;
        for (const TrackGroup& g : document.project().groups)
            names.push_back(g.name);
        group_menu(group_targets, document, names, group);
    });

    // Output is the last entry of this half, so returning here leaves out nothing else for a VCA.
    if (clicked.kind == TrackKind::Vca)
        return;
    menu_submenu(ui, t("Output"), [&] {
        if (std::optional<std::string> message = output_menu(ui, document, copy, targets))
            document.push_notice(std::move(*message));
    });
}

// Looks the track up in the live project instead of the frame's copy; an unknown id counts as
// having no instrument.
bool first_insert_is_instrument(Document& document, std::uint64_t id) {
    const Track* track = document.project().track(id);
    return track != nullptr && first_insert_is_instrument(document, *track);
}

// Silent on success; a refusal puts its error text in place of {e}.
void render_notice(Document& document, const Status<std::string>& started, std::string_view english) {
    if (!started)
        document.push_notice(notice_text(english, { { "e", started.error() } }));
}

void select_only(Document& document, std::uint64_t id) {
    document.selected_tracks = { id };
    document.master_selected = false;
}

// The routing and sound entries below "Output": VCA, MIDI output, stereo,
// the chain and Express Mix.
void routing_entries(editors::Ui& ui, Document& document, const Project& copy, const Track& clicked,
                     const std::vector<std::uint64_t>& targets, const TrackMenuLinks& links) {
    const std::uint64_t id = clicked.id;
    if (clicked.kind != TrackKind::Vca)
        menu_submenu(ui, t("VCA"), [&] {
            // The pointers lead into the frame's copy, which outlives this call, so they hold even
            // after vca_menu has edited the document.
            std::vector<const Track*> vcas;
            for (const auto& track : copy.tracks)
                if (track->kind == TrackKind::Vca)
                    vcas.push_back(&track.get());
            vca_menu(vcas, clicked.vca, document.history, targets);
        });
    // The port is set for the clicked track alone, so the id is passed here and not the targets.
    if (clicked.kind == TrackKind::Audio)
        menu_submenu(ui, t("MIDI output"), [&] { midi_output_menu(ui, clicked.midi_out, document, id, links.midi); });
    ImGui::Separator();

    // The stereo switch and the conversion are shown only for an audio track that does not begin
    // with an instrument.
    if (clicked.kind == TrackKind::Audio && !first_insert_is_instrument(document, id)) {
        bool stereo = clicked.stereo;
        // All audio targets get the box's new value; they are not flipped one by one. With a mono
        // track clicked and a stereo one also selected, ticking the box leaves both stereo.
        if (editors::check_box(t("Stereo track").c_str(), &stereo))
            edit(document, "Stereo track", [&](Project& p) {
                for (const std::uint64_t target : targets) {
                    const Track* found = p.track(target);
                    if (found != nullptr && found->kind == TrackKind::Audio)
                        p.track_mut(target)->stereo = stereo;
                }
            });
        last_item_tooltip(t("Records two inputs side by side (In 1-2); stereo files play in stereo either way"));
        // The conversion needs exactly two tracks, so the row is missing for any other number.
        if (targets.size() == 2) {
            // The click is kept so that the tooltip call still finds this row as the last item,
            // whatever the conversion does.
            const bool convert = row(ui, "Convert to a stereo track");
            last_item_tooltip(t("The two tracks become one stereo track: left and right are told by the names (L, "
                                "R, Left, Right), else the upper track is the left one"));
            if (convert)
                render_notice(document, convert_to_stereo(document, targets[0], targets[1]),
                              "Cannot convert to a stereo track: {e}");
        }
    }
    if (clicked.kind != TrackKind::Vca)
        save_chain_menu_item(ui, document, ChainOwner::track(id), false, clicked.name);

    menu_submenu(ui, t("Express Mix"), [&] {
        // Takes the request when the caller gave no place for one; it is then discarded with this
        // local.
        std::optional<ExpressMixRequest> dropped;
        express_mix_menu(ui, document.history, targets, links.express_mix ? *links.express_mix : dropped);
    });
    ImGui::Separator();
}

// Adding, the rack, importing, duplicating and deleting.
void track_list_entries(editors::Ui& ui, Document& document, const Track& clicked,
                        const std::vector<std::uint64_t>& targets, std::vector<MenuRequest>& requests) {
    const std::uint64_t id = clicked.id;
    if (row(ui, "Add a track above"))
        add_audio_track(document, false, id, TrackSide::Above);
    if (row(ui, "Add a track below"))
        add_audio_track(document, false, id, TrackSide::Below);
    if (row(ui, "Add tracks…"))
        open_add_tracks_dialog(ui, id, TrackSide::Below);
    ImGui::Separator();

    if (clicked.kind != TrackKind::Vca) {
        const bool rack = row(ui, "Effects rack");
        last_item_tooltip(t("This track's effects as modules, parallel chains included"));
        if (rack) {
            // The request carries an action but no track id, so the track is made the sole
            // selection first. The import below does the same.
            select_only(document, id);
            requests.push_back(MenuRequest::run_action(Action::RevealRack));
        }
    }
    // The kind is tested first, so the row is not even drawn for other tracks.
    if (clicked.kind == TrackKind::Audio && row(ui, "Import audio file…")) {
        select_only(document, id);
        requests.push_back(MenuRequest::run_action(Action::ImportAudio));
    }
    const bool several = targets.size() >= 2;
    if (row(ui, several ? "Duplicate tracks" : "Duplicate track")) {
        // Filled inside the change and read after it, which relies on edit running the change
        // before it returns. A target that yields no duplicate is skipped.
        std::vector<std::uint64_t> copies;
        edit(document, "Duplicate track", [&](Project& p) {
            for (const std::uint64_t target : targets)
                if (const std::optional<std::uint64_t> made = p.duplicate_track(target))
                    copies.push_back(*made);
        });
        document.master_selected = false;
        // The duplicates become the selection. `targets` is a separate list and still holds the
        // originals for the entry below.
        document.selected_tracks = std::move(copies);
    }
    if (row(ui, several ? "Delete tracks" : "Delete track"))
        edit(document, "Delete track", [&](Project& p) {
            for (const std::uint64_t target : targets)
                p.remove_track(target);
            // Called once after the loop, when the last target is gone, and within the same undo
            // step as the removals.
            p.prune_sources();
        });
}

// Rendering, exporting, playlists and the two lane switches: the clicked
// track only.
void render_and_lane_entries(editors::Ui& ui, Document& document, const Project& copy, const Track& clicked,
                             std::vector<MenuRequest>& requests) {
    const std::uint64_t id = clicked.id;
    ImGui::Separator();
    // Greys out freezing and bouncing when the track cannot be rendered; unfreezing and exporting
    // do not depend on it.
    const bool content = can_freeze(copy, clicked);
    // A render of the track with its inserts, or the notice of its refusal.
    const auto render_entry = [&](std::string_view label, std::string_view tooltip, RenderKind kind,
                                  std::string_view word, std::string_view refused) {
        // The row, its tooltip and the start of the render stay in this order: the tooltip belongs
        // to the row just drawn, and a refusal is reported through `refused`.
        const bool chosen = row(ui, label, content);
        last_item_tooltip(t(tooltip));
        if (chosen)
            render_notice(document, freeze_track(document, id, RenderPurpose{ kind, {}, { id, 0, 0 } }, word),
                          refused);
    };
    // The frozen state decides between the two rows, while bouncing below is offered in both
    // states.
    if (clicked.frozen) {
        if (row(ui, "Unfreeze"))
            unfreeze_track(document, id);
    } else {
        render_entry("Freeze", "Render with the inserts and play that instead, to save processing", RenderKind::Freeze,
                     "frozen", "Cannot freeze: {e}");
    }
    render_entry("Bounce to a new track", "Render with the inserts onto a new track and mute this one",
                 RenderKind::Bounce, "bounce", "Cannot bounce: {e}");
    if (row(ui, "Export track…"))
        requests.push_back(MenuRequest::export_track(id));
    ImGui::Separator();

    if (row(ui, "New playlist"))
        edit(document, "New playlist", [&](Project& p) { p.new_playlist(id); });
    // The two switches change the project outside the undo history: the
    // document counts as changed, and undo leaves them as they are.
    const auto switch_in_place = [&](auto change) {
        // The change count rises only if the track is found, so a missing track does not mark the
        // document as changed.
        if (Track* changed = document.history.project.track_mut(id)) {
            change(*changed);
            ++document.history.change_count;
        }
    };
    // Enabled when the lanes are shown or takes exist, so lanes left open on a track without takes
    // can still be hidden.
    const bool takes = row(ui, clicked.show_takes ? "Hide take lanes" : "Show take lanes",
                           clicked.show_takes || !clicked.takes.empty());
    last_item_tooltip(
        t("Show the takes under the track: drag on one to comp that part in, click a take to use all of it"));
    // Sets the opposite of the state the label was drawn from, so the result agrees with the words
    // clicked.
    if (takes)
        switch_in_place([&](Track& changed) { changed.show_takes = !clicked.show_takes; });
    if (row(ui, clicked.show_automation ? "Hide automation" : "Show automation"))
        switch_in_place([&](Track& changed) { changed.show_automation = !clicked.show_automation; });
}

// The port list kept between frames, shared by every track menu of the
// toolkit context it was read in, and forgotten with that context.
struct MidiPortCache {
    // Compared but never followed, so it does no harm that it may outlive the context.
    const ImGuiContext* context = nullptr;
    double read_at = 0.0;
    std::vector<std::string> names{};
};

MidiPortCache& port_cache() {
    static MidiPortCache cache;
    return cache;
}

// ImGui calls this when a context shuts down. The comparison keeps a list that by then belongs to
// another context.
void forget_ports(ImGuiContext* context, ImGuiContextHook*) {
    if (port_cache().context == context)
        port_cache() = {};
}

// Asking for ports is limited to once per age limit, although an open menu calls this every frame.
// Without a MIDI system the overload taking no argument is used.
std::vector<std::string> listed_ports(const midi::MidiSystem* midi) {
    MidiPortCache& cache = port_cache();
    ImGuiContext* context = ImGui::GetCurrentContext();
    const double now = ImGui::GetTime();
    // A list read at 10.0 serves at 11.9 and is read again at 12.0. The test against read_at
    // catches a clock that starts over, as with a new context at the same address: without it, the
    // negative age would pass as fresh.
    if (cache.context == context && now >= cache.read_at && now - cache.read_at < k_port_list_age)
        return cache.names;
    // Must come before the cache is overwritten. Testing for a change of context keeps the
    // periodic reads from adding another hook each time.
    if (cache.context != context) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = forget_ports;
        // ImGui stores a copy of the hook, so the local may go out of scope.
        ImGui::AddContextHook(context, &hook);
    }
    cache = { context, now, midi != nullptr ? midi::midi_output_ports(*midi) : midi::midi_output_ports() };
    return cache.names;
}

} // namespace

void midi_output_menu(editors::Ui& ui, const std::optional<std::string>& current, Document& document,
                      std::uint64_t track, const midi::MidiSystem* midi) {
    // Two levels, as "None" is a choice too: an empty outer means no click, an empty inner means
    // no port.
    std::optional<std::optional<std::string>> chosen;
    if (menu_row(ui, t("None"), {}, !current, true))
        chosen = std::optional<std::string>{};
    // A copy, so the name added below does not get into the cached list.
    std::vector<std::string> names = listed_ports(midi);
    // A stored port that is not listed now still gets a row, at the end and marked. With ports A
    // and B and C stored, the rows are A, B, C.
    if (current && std::find(names.begin(), names.end(), *current) == names.end())
        names.push_back(*current);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index keeps ports of the same name apart.
        ImGui::PushID(static_cast<int>(i));
        if (menu_row(ui, names[i], {}, current == names[i], true))
            chosen = names[i];
        ImGui::PopID();
    }
    if (!chosen)
        return;
    edit(document, "MIDI output", [&](Project& p) {
        if (Track* changed = p.track_mut(track))
            changed->midi_out = *chosen;
    });
}

std::vector<MenuRequest> track_menu(editors::Ui& ui, Document& document, std::uint64_t clicked,
                                    const TrackMenuLinks& links) {
    std::vector<MenuRequest> requests;
    // `track` points into this copy, so it stays valid when an entry renames, duplicates or
    // deletes tracks during the frame.
    const Project copy = document.project();
    const Track* track = copy.track(clicked);
    // Reached when the track has gone while its menu was open, for instance after its deletion in
    // an earlier frame.
    if (track == nullptr) {
        close_menu(ui);
        return requests;
    }
    // Its own list, settled once per frame, so the entries agree on their targets even after one
    // of them changes the selection.
    const std::vector<std::uint64_t> targets = menu_targets(document, clicked);
    identity_entries(ui, document, copy, *track, targets);
    routing_entries(ui, document, copy, *track, targets, links);
    track_list_entries(ui, document, *track, targets, requests);
    // A VCA gets no render, playlist or lane entries.
    if (track->kind != TrackKind::Vca)
        render_and_lane_entries(ui, document, copy, *track, requests);
    return requests;
}

} // namespace orvella::ui
