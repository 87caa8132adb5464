/*
 * Builds the contents of popups that other code has already opened, and turns each click into
 * either a queued request or a direct change of the project. Actions and exports are left on the
 * view or in a list given by the caller, while lane visibility and lane deletion go through the
 * document's history at once. As a popup can outlive the track it was opened for, the code that
 * changes a track looks it up again by id inside the edit. Where rows could change the data they
 * are drawn from, they work on a copy taken at the start of the frame.
 */
#include "timeline/headers/header_menus.hpp"

#include "dialogs/dialog_controls.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "timeline/automation/automation_menus.hpp"
#include "tracks/track_icons.hpp"
#include "tracks/track_menu.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>

namespace orvella::ui {

namespace {

// The order here is the order of the rows in the menu.
constexpr std::array<Action, 7> k_add_track_actions{ Action::AddTrack,           Action::AddStereoTrack,
                                                      Action::AddTracks,          Action::AddInstrumentTrack,
                                                      Action::AddDrumTrack,       Action::AddBus,
                                                      Action::AddVca };

} // namespace

// The shared track menu hands back requests instead of carrying them out. A request to run an
// action is appended to the queue, and any other kind is taken as an export, where a later one
// replaces an earlier one.
void track_header_menu(editors::Ui& ui, TimelineView& view, Document& document, std::uint64_t track) {
    const TrackMenuLinks links{ &view.express_mix_request, nullptr };
    for (const MenuRequest& request : track_menu(ui, document, track, links)) {
        if (request.kind == MenuRequest::Kind::RunAction)
            view.pending_actions.push_back(request.action);
        else
            view.export_track_request = request.track;
    }
}

void track_area_menu(editors::Ui& ui, std::vector<Action>& pending_actions, bool show_master_lanes) {
    const MenuKeys keys{};
    for (const Action action : k_add_track_actions)
        menu_action_row(ui, keys, pending_actions, action);
    // While the master track is shown, its own header menu offers the matching command to hide it.
    if (show_master_lanes)
        return;
    ImGui::Separator();
    menu_action_row(ui, keys, pending_actions, Action::MasterTrack, editors::tr("Show the master track"));
}

void master_header_menu(editors::Ui& ui, std::vector<Action>& pending_actions) {
    menu_action_row(ui, MenuKeys{}, pending_actions, Action::MasterTrack, editors::tr("Hide the master track"));
}

void track_automation_menu(editors::Ui& ui, TimelineView& view, Document& document, std::uint64_t track_id) {
    // A copy: a lane's edit replaces the record the project holds.
    const Track* found = document.project().track(track_id);
    // The track can be deleted while its popup is open.
    if (found == nullptr)
        return;
    const Track track = *found;
    menu_caption(ui, editors::tr("Draw the automation of"));
    const std::vector<AutomationTarget> targets = track_automation_targets(document, track);
    menu_scroll_area("draw-automation", k_draw_list_height, targets.size(), ImGui::GetTextLineHeightWithSpacing(),
                     [&] { draw_automation_rows(ui, targets, track, view, document); });
    ImGui::Separator();
    // The check box writes to this local value, and the edit then stores it in the project, so the
    // copied track is never changed.
    bool under = track.show_automation;
    if (editors::check_box(std::string(editors::tr("Lanes under the track")).c_str(), &under)) {
        // How the track is laid out, like its height: no undo step.
        document.history.change_without_step([&](Project& project) {
            // Looked up again by id, because the position of a track in the list is not a lasting
            // key.
            if (const std::optional<std::size_t> index = project.track_index(track_id))
                track_make_mut(project.tracks[*index]).show_automation = under;
        });
        close_menu(ui);
    }
}

void master_lane_offer(editors::Ui& ui, TimelineView&, Document& document) {
    const Master master = document.project().master;
    // Without a running engine a null handle is passed, and the list is then made with the master
    // record alone.
    const std::vector<AutomationTarget> targets =
        master_automation_targets(document.engine ? document.engine->handle() : nullptr, master);
    // Only targets without a shown lane count as rows, so the scroll area is sized for what is
    // still on offer: 10 targets with 3 already shown give 7 rows. The row drawer still receives
    // the full list together with the lanes.
    const std::size_t rows = static_cast<std::size_t>(std::count_if(
        targets.begin(), targets.end(), [&](const AutomationTarget& t) { return !has_shown_lane(master.automation, t); }));
    menu_scroll_area("master-lanes", k_target_list_height, rows, ImGui::GetTextLineHeightWithSpacing(),
                     [&] { add_master_lane_rows(ui, targets, master.automation, document); });
}

void track_icon_popup(editors::Ui& ui, Document& document, std::uint64_t track) {
    if (track_icon_menu(ui, document, track))
        close_menu(ui);
}

void delete_lane_confirmation(editors::Ui& ui, Document& document, const LaneDeletion& asked) {
    // The number is the one stored when the question was opened, so it stays the same while the
    // popup is up.
    const std::string question = editors::fill_placeholders(editors::tr("Delete this automation and its {count} point(s)?"),
                                                            { { "count", std::to_string(asked.points) } });
    dialog_painted_text(ui, question, menu_text_font(ui), editors::ui_palette(ui).text);
    if (dialog_button(ui, editors::tr("Delete"), true).clicked) {
        document.history.edit(std::string(editors::tr("Delete automation lane")), std::nullopt, [&](Project& project) {
            const std::optional<std::size_t> index = project.track_index(asked.track);
            if (!index)
                return;
            // The search reads the lanes without asking for a writable track, so a lane that is
            // gone leaves the record untouched.
            const std::vector<AutomationLane>& lanes = project.tracks[*index]->automation;
            std::optional<std::size_t> at;
            // The bounds test must come first, as the stored place may now lie past the end. If
            // the lane was at 2 and an undo moved it to 1, the target at 2 no longer matches and
            // the search finds 1. Trying the stored place first picks the right lane when two
            // share a target.
            if (asked.lane < lanes.size() && lanes[asked.lane].target == asked.target) {
                at = asked.lane;
            } else {
                const auto same = std::find_if(lanes.begin(), lanes.end(),
                                               [&](const AutomationLane& l) { return l.target == asked.target; });
                if (same != lanes.end())
                    at = static_cast<std::size_t>(same - lanes.begin());
            }
            if (!at)
                return;
            // Making the track writable can replace its record, so the place is carried over as an
            // index and not as an iterator into the old list.
            std::vector<AutomationLane>& changed = track_make_mut(project.tracks[*index]).automation;
            changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(*at));
        });
        close_menu(ui);
        // Returning here leaves Cancel out of the frame in which the popup closes.
        return;
    }
    ImGui::SameLine();
    if (dialog_button_fill(ui, editors::tr("Cancel"), std::nullopt).clicked)
        close_menu(ui);
}

} // namespace orvella::ui
