#pragma once
/** The clip area of the timeline: row backgrounds, grid, loop and punch
    bands, the clips of every visible row with their crossfades and take
    marks, a bus's miniature of its members, the VCA note, the growing
    recording, the take lanes with the comp, the playhead and the range with
    its read-out; and the link that keeps the range and the project's loop
    range in step.

    The painter keeps nothing between frames: everything is drawn from the
    view, the document and the project copy handed in.

    Threads: [ui], inside a frame. */

#include <orvella/core/project.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/visuals.hpp>
#include <orvella/ui/timeline/gestures/gestures.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace orvella::ui {

class Document;

/** The colour of take lane k: eight colours in turn, grey for the take a
    recording kept of what was there before ("Before recording").  [any] */
editors::Rgba take_color(std::size_t k, const Playlist& take) noexcept;

/** The range's read-out: "{bar.beat.tick} → {bar.beat.tick}   {seconds} s,
    {beats} beats", the seconds with two decimals, the beats with two
    decimals less trailing zeros and point.  [any] */
std::string range_readout(const Project& project, std::uint64_t start, std::uint64_t end);

/** What one frame of the clip area needs besides the view. */
struct TrackAreaFrame {
    editors::Rect clip_area{};
    editors::Rect ruler{};
    /** The playhead at the project's rate. */
    std::uint64_t playhead = 0;
    std::optional<editors::Vec2> pointer{};
};

/** Paints the clip area of one frame (below the ruler) and returns the clip
    under the pointer, if any.  [ui] */
std::optional<HoveredClip> paint_track_area(const TimelineView& view, editors::Painter& painter,
                                            const Document& document, const Project& project,
                                            const TrackAreaFrame& frame, const editors::Visuals& visuals);

/** Keeps the range and the document's loop range in step (see `LoopLink`);
    does nothing while a gesture runs. A loop it sets or removes changes the
    document's project without an undo step.  [ui] */
void link_range_and_loop(TimelineView& view, Document& document);
/** The same for a range of samples with a link of its own (an editor's).  [ui] */
void link_range_and_loop(std::optional<SampleRange>& range, LoopLink& link, Document& document);

} // namespace orvella::ui
