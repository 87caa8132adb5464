#pragma once
// The fade and crossfade side of the timeline's pointer gestures: the edits
// of a drag frame, their status labels, the start of an overlap drag, the
// Alt and double clicks on fade handles and overlaps, and the small picture
// of a fade that stands in for the pointer over a fade handle.
//
// Fades are never snapped: nothing here calls the snap context, so no snap
// line shows while a fade or crossfade is dragged.
//
// Threads: [ui] only, inside a frame.

#include "orvella/ui/timeline/gestures/gestures.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui::fade_gestures {

/** CrossfadeLength and MoveCrossfade: the gestures on an overlap, which
    have no anchor clip. */
bool on_overlap(GestureKind kind) noexcept;
/** FadeIn, FadeOut and FadeShapeDrag. */
bool on_fade(GestureKind kind) noexcept;

/** Starts a drag on an overlap of two clips; the selection is left as it
    is.  [ui] */
void start_crossfade(TimelineView& view, const Project& document_project, const CrossfadeHit& hit,
                     editors::Vec2 press);

/** An overlap drag frame with h samples of pointer travel: the length
    changes by 2 h around the old centre, or the junction moves by h.  [ui] */
Project crossfade_frame(const TimelineGesture& g, std::int64_t h);

/** A fade drag frame on `work` (the origin's copy) for the anchor and the
    others in `edited`, with their values at the press; the fade-in is set
    first and the fade-out fitted after it. `dy` is the pointer's vertical
    travel, for the shape handle.  [ui] */
void fade_frame(Project& work, const TimelineGesture& g, const std::vector<std::uint64_t>& edited, std::int64_t h,
                float dy);

/** The status label of a fade or overlap drag; empty for MoveCrossfade and
    when its clips are missing from the preview.  [ui] */
std::string status(const TimelineGesture& g, const Project& preview);

/** A double click, or a click with Alt, on the canvas: on the top of an
    overlap a double click removes the crossfade ("Crossfade"); on a fade
    handle or a shape handle a double click empties that fade and an Alt
    click steps its shape on ("Fade"). Returns whether the click was on one
    of these, so that the gain handle's reset is not also tried.  [ui] */
bool click(TimelineView& view, Document& document, const Project& displayed, const ViewMapping& mapping,
           editors::Rect canvas, TimelineTool tool, GestureKeys keys, bool double_click, editors::Vec2 pointer);

/** The fade picture in place of the hidden pointer: over a FadeIn or FadeOut
    handle with no gesture running (not near an edge of the time range), and
    while a fade-in or fade-out is dragged.  [ui] */
void picture(editors::Ui& ui, const TimelineView& view, const Project& displayed, const GestureFrame& frame,
             const ViewMapping& mapping, GestureKeys keys);

} // namespace orvella::ui::fade_gestures
