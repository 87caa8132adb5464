#pragma once
/** What lies under a point of the audio editor's canvas, found over the
    frame's `ToolView`, and the small position operations the tools and the
    menu share: the hit left of a point, the breath, phrase or pause at a
    position, and the conversions between project samples and source
    positions.  [ui] */

#include "timeline/audio_editor/canvas.hpp"

#include <cstdint>
#include <optional>
#include <utility>

namespace orvella::ui {

/** The zone under (x, y): badges first, then the threshold line, then
    the bands from the last drawn (handles before edges before bodies),
    then a shown hit, then the body remembered, else nothing.  [any] */
Zone hit_test_zone(const ToolView& tv, float x, float y);

/** The last hit whose current place lies at or left of x + 4 px.  [any] */
std::optional<std::size_t> rfind_item_left_of_x(const ToolView& tv, float x);

/** The breath, then phrase, then pause of `detections` holding source
    frame `frame`, as project samples within the clip; none without one or
    when the span maps to nothing.  [any] */
std::optional<SampleRange> segment_at(std::uint64_t frame, const PositionMapping& mapping, const Clip& clip,
                                      const Detections& detections);

/** An edited position (after the moves) as (project sample, position
    with the cuts before it removed).  [any] */
std::pair<std::uint64_t, std::uint64_t> edited_to_project(const PositionMapping& mapping, std::uint64_t edited);

/** A project sample as (edited position, the unrounded position before
    the cuts were skipped).  [any] */
std::pair<std::uint64_t, double> project_to_edited(const PositionMapping& mapping, std::uint64_t sample);

/** A project sample's source frame.  [any] */
std::uint64_t project_to_source(const PositionMapping& mapping, std::uint64_t sample);

} // namespace orvella::ui
