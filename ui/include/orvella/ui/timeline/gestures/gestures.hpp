#pragma once
/** The pointer gestures of the timeline: what lies under the pointer (a
    clip's zones, an overlap of two clips, a marker, the edge of the time
    range), the cursor and hover previews that follow from it, and the drags
    that move, copy, trim, stretch, slip and gain clips.

    A gesture never edits the document while it runs: each drag frame
    rebuilds the view's `preview_project` from the copy taken at the press
    and the pointer's offset, and the canvas draws that preview. When the
    drag stops, the preview replaces the document's project as one undo step
    (none when nothing changed). There is no cancel.

    Horizontal mapping: time_at(x) = max(0, (x − canvas left) ×
    samples_per_pixel + scroll_samples), truncated and saturated;
    x_of(t) = canvas left + (t − scroll_samples) / samples_per_pixel.

    Threads: [ui] only, inside a frame. */

#include <orvella/core/history.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/prefs/preferences.hpp>
#include <orvella/ui/timeline/gestures/gesture_state.hpp>
#include <orvella/ui/timeline/snapping.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella::ui {

class Document;

/** The clip the canvas found under the pointer while drawing. */
struct HoveredClip {
    std::uint64_t clip = 0;
    std::uint64_t track = 0;
    editors::Rect rect{};
};

/** The modifiers the gestures read: Ctrl is the command modifier. */
struct GestureKeys {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

/** The horizontal view mapping of one frame. */
struct ViewMapping {
    double scroll_samples = 0.0;
    double samples_per_pixel = 400.0;
    float left = 0.0f;

    /** The time under x, clamped at 0 and saturated.  [any] */
    std::uint64_t time_at(float x) const noexcept;
    /** The x of a time.  [any] */
    float x_of(std::uint64_t t) const noexcept;
};

/** The screen rectangle of a clip on a row: its time span on the row's own
    height (`row_top`, `row_height` on screen).  [any] */
editors::Rect clip_rect(const ViewMapping& mapping, const Clip& clip, float row_top, float row_height) noexcept;

/** The main-lane clip under `pointer` in the canvas, from the view's rows
    (the later clip of a lane wins where clips overlap); none elsewhere.  [ui] */
std::optional<HoveredClip> clip_at(const TimelineView& view, const Project& project, editors::Rect canvas,
                                   editors::Vec2 pointer);

/** The zone of the hovered clip under the pointer; kind 255 without a clip
    or for a clip the project's main lanes do not hold.  [ui] */
ClipZone clip_hit_zone(const std::optional<HoveredClip>& hovered, const Project& project, double samples_per_pixel,
                       GestureKeys keys, editors::Vec2 pointer);

/** The overlap of two neighbouring clips of the hovered clip's track under
    the pointer; answers only for the Smart tool.  [ui] */
CrossfadeHit crossfade_hit(const std::optional<HoveredClip>& hovered, TimelineTool tool, const Project& project,
                           const ViewMapping& mapping, editors::Vec2 pointer);

/** The marker under the pointer on the ruler (at least 10 points below its
    top): its flag first, then its name label; the last marker first.  [ui] */
std::optional<std::uint64_t> marker_hit(editors::Rect ruler, const Project& project, const ViewMapping& mapping,
                                        editors::Vec2 pointer, const editors::FontTable* fonts);

/** Whether the pointer lies within 5 points of an edge of the view's time
    range, inside the rows of the range's tracks; the edge farther from the
    pointer is the anchor (the start on a tie).  [ui] */
std::optional<std::uint64_t> range_edge_anchor(const TimelineView& view, const Project& project,
                                               editors::Rect canvas, const ViewMapping& mapping,
                                               editors::Vec2 pointer);

/** The cursor the canvas shows over a hover situation with no gesture
    running.  [any] */
editors::CursorIcon canvas_cursor(bool near_range_edge, const CrossfadeHit& crossfade, const ClipZone& zone,
                                  TimelineTool tool, const std::optional<HoveredClip>& hovered,
                                  editors::Vec2 pointer) noexcept;

/** What the canvas hands the gestures each frame besides the view. */
struct GestureFrame {
    editors::Rect ruler{};
    editors::Rect canvas{};
    std::optional<HoveredClip> hovered{};
    /** The playhead at the project's rate. */
    std::uint64_t playhead = 0;
    /** Whether the pointer is over the timeline itself, no window, editor,
        dialog or menu lying above it there. */
    bool pointer_reaches = true;
};

/** One frame of the timeline's pointer gestures, after the canvas drew the
    tracks from `displayed` (the preview while one exists, else the
    document's project).  [ui] */
void timeline_gestures(TimelineView& view, editors::Ui& ui, Document& document, const Project& displayed,
                       const TimelineSettings& settings, const GestureFrame& frame);

// The pieces of a drag frame, for the canvas and for benchmarks. -----------

/** Starts a clip gesture: updates the selection as a press on the clip
    does (added, alone unless `keys.shift`, widened for group editing unless
    `keys.ctrl`; a selected clip leaves it as it is), takes the origin from
    the document's project and makes the gesture the view's.  [ui] */
void start_clip_gesture(TimelineView& view, const Project& document_project, const ClipZone& zone, GestureKeys keys,
                        editors::Vec2 press);

/** The track offset of a drag: the row under content position `content_y`
    (clamped to the first and last rows), minus the anchor's track index in
    the origin; 0 without an anchor.  [ui] */
std::int64_t track_offset_of(const TimelineView& view, const Project& origin, std::optional<std::uint64_t> anchor,
                             float content_y);

/** The working copy of one drag frame: the origin with the gesture's edit
    for the pointer offset (dx points, `track_offset` rows, dy points)
    applied; snapping goes through `snap`, which keeps the last target.  [ui] */
Project drag_frame(const TimelineGesture& gesture, const std::vector<std::uint64_t>& selected, double samples_per_pixel,
                   float dx, float dy, std::int64_t track_offset, EditMode mode, SnapContext& snap);

/** The status label of a drag frame; empty when the kind shows none or the
    anchor clip is missing.  [ui] */
std::string gesture_status(const TimelineGesture& gesture, const Project& preview,
                           const std::vector<std::uint64_t>& selected);

/** The undo label of a kind, untranslated ("Move clips", "Copy clips"...).  [any] */
std::string_view gesture_label(GestureKind kind, std::uint8_t flag) noexcept;

/** Ends the running gesture: the preview replaces the document's project
    as one step labelled after the kind (drum patterns extended after a
    TrimEnd), recorded only when the project changed.  [ui] */
void commit_gesture(TimelineView& view, History& history);

// Selection operations. ------------------------------------------------------

/** The clips a rubber band from `a` to `b` (either way) takes: those of the
    main lanes of the rows it spans (clamped to the first and last rows)
    whose time overlaps time_at(left)..time_at(right), unsnapped; in row
    order, lane order within a row. Touching is not overlapping.  [ui] */
std::vector<std::uint64_t> marquee_clips(const TimelineView& view, const Project& project, const ViewMapping& mapping,
                                         editors::Rect canvas, editors::Vec2 a, editors::Vec2 b);

/** The clips a Shift-click on `clicked` selects: every clip of the rows
    from the anchor's (`selection_anchor`, else the first selected clip,
    else the clicked one) to the clicked clip's that overlaps the time from
    the earlier start to the later end, in row then lane order; the clicked
    clip alone when the anchor is gone or either track is not shown.  [ui] */
std::vector<std::uint64_t> shift_select_clips(const TimelineView& view, std::span<const Shared<Track>> tracks,
                                              std::uint64_t clicked);

// Drops and the clip's effect button. ------------------------------------------

/** Drops rhythm `index` at `time` (the unsnapped time under the pointer)
    as one undo step "Rhythm": on `track` when it holds a "drums" effect,
    else on a new track "Drums {n}" with one; a pattern clip of 4 bars
    starting on the first beat of the bar under `time`, cutting what lies
    under it. An index past the table adds the track alone.  [ui] */
void drop_rhythm(History& history, std::optional<std::uint64_t> track, std::uint64_t time, std::uint32_t index);

/** Whether the clip shows its effect button in a rectangle of that size:
    not for a clip holding notes, nor under 60 × 18 points.  [any] */
bool shows_fx_button(const Clip& clip, editors::Rect rect) noexcept;

/** The effect button's hover text by the number of clip effects.  [any] */
std::string_view fx_button_tip(std::size_t effects) noexcept;

/** The musical position of a sample: bar.beat.tick, the tick in 3 digits.  [any] */
std::string musical_position_text(const Project& project, std::uint64_t sample);

} // namespace orvella::ui
