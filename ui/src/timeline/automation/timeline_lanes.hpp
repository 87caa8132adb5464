#pragma once
/** The automation lanes under the timeline's tracks and the envelopes over
    its clips: painting them with the rows, making each lane a click that
    opens the large automation editor on its curve, and the lane views the
    clip envelopes are drawn and edited with.

    The painters read the frame's `lane_labels` and `envelope_labels`; the
    clicks run after the gestures and rebuild `lane_hits`.

    Threads: [ui], inside a frame. */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/visuals.hpp>
#include <orvella/ui/timeline/automation/lane_geometry.hpp>
#include <orvella/ui/timeline/snapping.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstdint>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

class Document;

inline constexpr const char* k_empty_lane_hint = "Click to draw this automation, or write it during playback";
inline constexpr const char* k_lane_hover_text = "Click to draw this automation in the large editor";

/** Shows the curve of `target` on the track in the automation editor: the
    target becomes the track's `lane_targets` entry, the track becomes the
    only selected one unless it is selected already, a closed editor opens
    on the timeline's zoom and scroll, and the audio editor closes (the
    frame closes the note editor when the editor opens).  [ui] */
void open_automation_editor(TimelineView& view, Document& document, std::uint64_t track_id,
                            const AutomationTarget& target);

/** Paints the shown lanes of `track` from `top` down (its own bottom plus
    its take lanes) across the clip area: background, value scale, then the
    curve in the track colour (faint while the lane or the track's
    automation is off) or, without points, the hint to draw one.  [ui] */
void paint_track_lanes(editors::Painter& painter, const TimelineView& view, const Track& track, float top,
                       editors::Rect clip_area, const editors::Visuals& visuals);

/** One visible envelope of a clip as the timeline draws it over the clip. */
struct ClipEnvelope {
    std::size_t lane = 0;
    AutomationLaneView view{};
};

/** The visible envelopes of `clip` in a row from `row_top` to `own_bottom`
    (the track's own height): the area from the top + 16 to the bottom − 3,
    across the clip's part of the clip area, with times counted from the
    clip's source start; none when that area is under 20 px high or the
    clip lies outside the clip area. The views point into `envelope_labels`
    and last as long as the view's labels.  [ui] */
std::vector<ClipEnvelope> clip_envelopes(const TimelineView& view, const Clip& clip, float row_top, float own_bottom,
                                         editors::Rect clip_area);

/** Paints the envelopes of every clip of `track` over the clips, in dark
    ink on a light track colour and in white otherwise.  [ui] */
void paint_clip_envelopes(editors::Painter& painter, const TimelineView& view, const Track& track, float row_top,
                          float own_bottom, editors::Rect clip_area, const editors::Visuals& visuals);

/** The lane editor on every visible clip envelope (passive lanes: each
    takes the pointer only near its curve), with times snapped as the
    timeline snaps them. Not while a timeline gesture runs.  [ui] */
void clip_envelopes_ui(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                       editors::Rect clip_area, const TimelineSettings& settings, std::uint64_t playhead);

/** Whether `pos` lies on a visible clip envelope near enough to its curve
    or points for the lane editor to take it, or on the envelope whose
    gesture or menu is open; the timeline's own gestures leave such a press
    alone.  [ui] */
bool clip_envelope_takes(const TimelineView& view, const Project& project, editors::Rect clip_area, editors::Vec2 pos);

/** After the gestures: rebuilds `lane_hits` from the shown lanes of every
    visible row that reach the clip area and makes each lane a click that
    opens the automation editor on its track and target, with the pointing
    hand, the hover text and an outline while hovered. The lanes sense under
    whatever registers over them later (the lane editor).  [ui] */
void timeline_lanes_ui(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                       editors::Rect clip_area);

} // namespace orvella::ui
