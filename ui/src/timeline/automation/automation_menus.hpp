#pragma once
/** The menus through which automation curves are created, shown and hidden:
    the clip automation menu (a tick row per parameter of the clip's own
    effects), the add-lane rows of a track and of the master, and the rows
    that pick the curve a track draws. Each body is drawn anew every frame
    its menu is open and keeps nothing between frames; the target lists and
    plug-in values are asked again each frame.

    Every change of the project is one undo step of the document's history:
    "Clip automation" and "Add automation lane"; picking a curve changes
    only the view. The scroll area and the row texts are shared with the
    other menus of the timeline (clip, ruler and range menus).

    Threads: [ui], inside an open popup or menu of the frame. */

#include <orvella/core/history.hpp>
#include <orvella/core/project.hpp>
#include <orvella/ui/timeline/automation_targets.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

class Document;

/** The tallest the target lists of these menus grow before they scroll. */
inline constexpr float k_target_list_height = 360.0f;
/** The same for the rows of "Draw the automation of". */
inline constexpr float k_draw_list_height = 340.0f;

/** A vertical scroll area inside a menu: as wide as its rows were in the
    last frame (no limit) and as high as `rows` rows of `row_height`, at
    most `max_height`, never under 64 by 64 points; `body` draws the rows.
    `id` names it within the current window.  [ui] */
void menu_scroll_area(std::string_view id, float max_height, std::size_t rows, float row_height,
                      const std::function<void()>& body);

/** Whether `lanes` holds a shown lane for the target.  [any] */
bool has_shown_lane(const std::vector<AutomationLane>& lanes, const AutomationTarget& target);

/** The text of a row that names a curve of a track: the name, after "● "
    when one of `lanes` for the target holds points, shown or not.  [any] */
std::string curve_row_text(const std::vector<AutomationLane>& lanes, const AutomationTarget& target,
                           std::string_view name);

// Clip automation ---------------------------------------------------------------

/** The row toggled in a frame: its target, the parameter's value now and
    the row's new tick state. */
struct ClipAutomationChoice {
    AutomationTarget target{};
    float value = 0.0f;
    bool ticked = false;
};

/** The groups as rows: each effect's text as a dimmed caption, then a tick
    row per parameter, ticked while `envelopes` holds a shown lane for its
    target. A toggle fills `choice` (a later toggle of the frame replaces
    it); the menu stays open.  [ui] */
void clip_automation_rows(editors::Ui& ui, std::span<const ClipAutomationGroup> groups,
                          const std::vector<AutomationLane>& envelopes, std::optional<ClipAutomationChoice>& choice);

/** Carries out a toggle as one undo step "Clip automation": the clip's
    first envelope for the target is shown or hidden (points kept); without
    one a tick adds a shown envelope flat at the value, with points at the
    clip's `offset` and, for a clip longer than 0, at `offset` + `length`.
    Nothing when the clip is gone or nothing changed.  [ui] */
void apply_clip_automation_choice(History& history, std::uint64_t clip, const ClipAutomationChoice& choice);

/** The body of "Automate the clip effects": the groups of `clip` (the copy
    the clip menu holds) in a scroll area at most 360 points tall, then the
    frame's toggle carried out on the live clip.  [ui] */
void clip_automation_menu(editors::Ui& ui, Document& document, const Clip& clip);

// Add-lane menus ----------------------------------------------------------------

/** A row per target of `targets` without a shown lane of the track, named
    as the track's lanes are; a click shows the target's lane (created
    without points when missing) and the track's lanes under it, one step
    "Add automation lane", then closes the menu. Inside a scroll area only
    the rows in sight are named.  [ui] */
void add_track_lane_rows(editors::Ui& ui, std::span<const AutomationTarget> targets, const Track& track,
                         TimelineView& view, Document& document);

/** The same for the master: rows named as the master's lanes are; a click
    shows the master's lane for the target.  [ui] */
void add_master_lane_rows(editors::Ui& ui, std::span<const AutomationTarget> targets,
                          const std::vector<AutomationLane>& lanes, Document& document);

/** The track's add-lane menu: its targets' rows in a scroll area at most
    360 points tall. Nothing for a track that is gone.  [ui] */
void add_automation_lane_menu(editors::Ui& ui, TimelineView& view, Document& document, std::uint64_t track);

/** A row per target of the track (`curve_row_text`); a click shows that
    curve in the automation editor (the track selected alone unless it is
    selected already) and closes the menu. The project is not changed.
    Inside a scroll area only the rows in sight are named.  [ui] */
void draw_automation_rows(editors::Ui& ui, std::span<const AutomationTarget> targets, const Track& track,
                          TimelineView& view, Document& document);

} // namespace orvella::ui
