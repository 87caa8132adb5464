/*
 * Turns menu rows into queued actions. The side menu has one row and pushes its action itself,
 * while the add menu walks a fixed table, leaves each row to `menu_action_row` and adds the
 * tooltips.
 */
#include "mixer/mixer_menus.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <string>

namespace orvella::ui {

void master_side_menu(editors::Ui& ui, bool master_left, std::vector<Action>& actions) {
    // Both labels queue the same action; `master_left` changes the wording alone.
    if (menu_row(ui, editors::tr(master_left ? "Master on the right" : "Master on the left"), "", false, true))
        actions.push_back(Action::MasterOnLeft);
}

void add_track_menu(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& actions) {
    struct Row {
        Action action;
        std::string_view tooltip;
    };
    // The table's order is the menu's order. Tooltips are kept untranslated, because the
    // translation is looked up when one is shown.
    static constexpr Row rows[] = {
        { Action::AddTrack, "A mono audio track, below the selected one" },
        { Action::AddStereoTrack, "A stereo audio track, below the selected one" },
        { Action::AddTracks, "Several audio tracks at once, with their name and color" },
        { Action::AddInstrumentTrack, "A MIDI track: choose its instrument in the browser" },
        { Action::AddDrumTrack, "A MIDI track with the built-in drum machine, ready to play" },
        { Action::AddBus, "A bus the tracks are routed to, or that sends feed: a reverb, a delay" },
        { Action::AddVca,
          "A fader without audio that moves the level and mute of the selected tracks together, keeping their "
          "balance" },
    };
    for (const Row& row : rows) {
        menu_action_row(ui, keys, actions, row.action);
        // The hover test refers to the item drawn last, so it must directly follow its row. The
        // string copy supplies the terminating null that a string view does not promise.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(editors::tr(row.tooltip)).c_str());
    }
}

} // namespace orvella::ui
