#pragma once
/** The menus and popups that the track header column and the master track
    open: a track header's context menu, the column's own and the master
    track's context menus, a track's automation popup, the master's offer of
    lanes to add, the icon popup and the question before an automation lane
    is deleted. Each is drawn once per frame while its popup is open and
    keeps nothing between frames; actions are queued on the view for the
    frame to run after drawing.

    Threads: [ui], inside an open popup of the frame. */

#include <orvella/core/project.hpp>
#include <orvella/ui/actions/action.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

class Document;

/** The track menu of the track: its requests are queued on the view, an
    action to run on `pending_actions`, a track to export as the view's
    `export_track_request`.  [ui] */
void track_header_menu(editors::Ui& ui, TimelineView& view, Document& document, std::uint64_t track);

/** The column's own menu: the seven ways to add tracks, then, while the
    master track is hidden, "Show the master track". A click queues its
    action and closes.  [ui] */
void track_area_menu(editors::Ui& ui, std::vector<Action>& pending_actions, bool show_master_lanes);

/** The master track's menu: "Hide the master track".  [ui] */
void master_header_menu(editors::Ui& ui, std::vector<Action>& pending_actions);

/** The automation button's popup: "Draw the automation of" and the rows of
    the track's curves, then "Lanes under the track", which changes the
    track without an undo step (the document counts as changed) and closes.
    Nothing for a track that is gone.  [ui] */
void track_automation_menu(editors::Ui& ui, TimelineView& view, Document& document, std::uint64_t track);

/** The master's add-lane button's popup: the master parameters that can
    get a lane, in a scroll area at most 360 points tall.  [ui] */
void master_lane_offer(editors::Ui& ui, TimelineView& view, Document& document);

/** The icon chooser of the track; closes once an icon is chosen.  [ui] */
void track_icon_popup(editors::Ui& ui, Document& document, std::uint64_t track);

/** The lane a deletion was asked for, as it stood when the question
    opened: its point count, its track, its place in the track's lanes and
    its target. */
struct LaneDeletion {
    std::size_t points = 0;
    std::uint64_t track = 0;
    std::size_t lane = 0;
    AutomationTarget target{};
};

/** The question "Delete this automation and its {count} point(s)?" with
    "Delete" and "Cancel". "Delete" removes the track's lane with the asked
    target, one step "Delete automation lane" (the lane at the asked place
    when it still has that target, else the first with it: an undo or
    another edit may have moved the lanes while the question was open;
    none left: no step); both close.  [ui] */
void delete_lane_confirmation(editors::Ui& ui, Document& document, const LaneDeletion& lane);

} // namespace orvella::ui
