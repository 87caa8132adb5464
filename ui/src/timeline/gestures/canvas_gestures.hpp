#pragma once
// The gestures and clicks of the timeline that select, set ranges, act with
// the Split, Erase and Mute tools, comp takes, work on the ruler and take
// drops: the pieces `timeline_gestures` calls in its order of one frame.
//   selection_gestures.cpp  marquee, time range, canvas clicks, context target
//   ruler_gestures.cpp      loop, punch, markers, playhead, marker rename
//   tool_gestures.cpp       Split, Erase and Mute clicks, sweeps, takes
//   timeline_drops.cpp      drop line, rhythm drops, the clip's effect button
// Threads: [ui], inside a frame.

#include "orvella/ui/timeline/gestures/gestures.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvella::ui::canvas_gestures {

/** What the pieces of one frame share. `displayed` is what the canvas drew. */
struct Ctx {
    TimelineView& view;
    Document& document;
    const Project& displayed;
    const TimelineSettings& settings;
    const ViewMapping& mapping;
    editors::Rect canvas;
    editors::Rect ruler;
    /** The playhead at the project's rate. */
    std::uint64_t playhead = 0;
    /** For the markers' name labels; none in a bare frame. */
    const editors::FontTable* fonts = nullptr;

    /** The time under x, snapped with a context built from `displayed`. */
    std::uint64_t snapped_at(float x) const;
    /** The content position of a screen y. */
    float content_y(float y) const;
};

/** dx × samples per pixel, truncated toward zero and saturated.  [any] */
std::int64_t offset_samples(float dx, double samples_per_pixel);

/** The snapped time of t, remembered in the context for the indicator.  [ui] */
std::pair<std::uint64_t, SnapKind> snap_recorded(SnapContext& snap, std::uint64_t t);

/** The row under a content position, clamped: above the first row the
    first, at or below the rows' bottom the last. The view has rows.  [ui] */
std::size_t clamped_row(const TimelineView& view, float content_y);

/** Kinds that change only the view: Marquee, RangeSelect, RangeEdge,
    RulerRange.  [any] */
bool changes_view_only(GestureKind kind) noexcept;

/** Kinds whose frame lives here: LoopRange, MoveMarker, CompTakes, Sweep.  [any] */
bool edits_here(GestureKind kind) noexcept;

/** Makes a gesture of `kind` the view's, with the document's project as its
    origin.  [ui] */
TimelineGesture& begin(TimelineView& view, const Project& origin, GestureKind kind, editors::Vec2 press,
                       std::uint8_t flag = 0);

/** Moves the playhead (the engine seeks; nothing without one).  [ui] */
void seek(Document& document, std::uint64_t position);

// selection_gestures.cpp ---------------------------------------------------

/** One frame of a view-only gesture at pointer `at`.  [ui] */
void view_frame(const Ctx& c, const TimelineGesture& g, editors::Vec2 at, GestureKeys keys, SnapContext& snap);

/** A primary click on the canvas that no tool, fade or take handled.  [ui] */
void canvas_click(const Ctx& c, GestureKeys keys, editors::Vec2 at);

/** A primary double-click on the canvas: a clip's editor, or a new MIDI
    clip on an empty stretch of an audio row.  [ui] */
void canvas_double_click(const Ctx& c, editors::Vec2 at);

/** A secondary click on the canvas: the context menu's target.  [ui] */
void canvas_secondary_click(const Ctx& c, std::optional<editors::Vec2> at);

// ruler_gestures.cpp -------------------------------------------------------

/** Starts the gesture of a drag that began on the ruler.  [ui] */
void start_on_ruler(const Ctx& c, GestureKeys keys, editors::Vec2 press);

/** The working copy of a LoopRange or MoveMarker frame; LoopRange also
    brings the time range along.  [ui] */
Project ruler_frame(const Ctx& c, const TimelineGesture& g, editors::Vec2 at, SnapContext& snap);

/** A primary click or double-click on the ruler.  [ui] */
void ruler_click(const Ctx& c, GestureKeys keys, bool double_click, editors::Vec2 at);

/** A secondary click on the ruler.  [ui] */
void ruler_secondary_click(const Ctx& c, editors::Vec2 at);

/** The marker's rename field while one is being renamed.  [ui] */
void marker_rename_field(editors::Ui& ui, const Ctx& c);

// tool_gestures.cpp --------------------------------------------------------

/** The working copy of a LoopRange, MoveMarker, CompTakes or Sweep frame;
    LoopRange also brings the range along, CompTakes its highlight, Sweep
    the clips passed.  [ui] */
Project edit_frame(const Ctx& c, const TimelineGesture& g, editors::Vec2 at, SnapContext& snap);

/** A click of the Split, Erase or Mute tool on a clip, or on a take lane;
    whether it was one.  [ui] */
bool tool_click(const Ctx& c, TimelineTool tool, GestureKeys keys, editors::Vec2 at);

/** Every frame without a gesture: the comp highlight goes, and erased
    clips leave the selection.  [ui] */
void after_gesture(TimelineView& view, const Project& project);

// timeline_drops.cpp -------------------------------------------------------

/** The drop line while a file or a rhythm is dragged over the canvas, and
    the rhythm's drop.  [ui] */
void drops(editors::Ui& ui, const Ctx& c);

/** Whether the pointer lies on the hovered clip's name label, in its top
    14 points, where a drag moves the clip but the pointer stays plain.  [ui] */
bool over_clip_name(editors::Ui& ui, const Ctx& c, const HoveredClip& hovered, editors::Vec2 at);

/** The effect button of the hovered clip; whether the pointer is on it.  [ui] */
bool clip_fx_button(editors::Ui& ui, const Ctx& c, const std::optional<HoveredClip>& hovered);

} // namespace orvella::ui::canvas_gestures
