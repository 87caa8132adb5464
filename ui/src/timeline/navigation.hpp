#pragma once
/** Zoom, scroll and playhead follow of the timeline: the one-time fit of a
    freshly opened project, the wheel and pinch input, and keeping the
    playhead in view. They change only the view fields of `TimelineView`.

    Horizontal mapping: x(t) = clip_area.left + (t − scroll_samples) /
    samples_per_pixel, with samples_per_pixel within 0.05..200000 and
    scroll_samples at least 0. Threads: [ui]. */

#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <cstdint>
#include <optional>

namespace orvella::ui {

/** A zoom kept inside what the timeline can show, from
    k_min_samples_per_pixel to k_max_samples_per_pixel.  [any] */
double clamp_samples_per_pixel(double spp);

/** Fits the whole project once: when `end` > 0, not yet fitted and the
    media have settled, samples_per_pixel = end × 1.05 / max(width, 100)
    (clamped) and scroll 0; sets `fitted`.  [ui] */
void first_fit(TimelineView& view, std::uint64_t end, bool media_settled);

/** Sets the tracks' own height to `height` (clamped to 40..600). With a
    pointer over the track area and rows laid out, the content under the
    pointer stays under it: the rows' own heights scale by the new height ÷
    the old, while take and automation lanes keep theirs (`row_heights`
    holds the part of each row that scales; `track_height` where it is
    shorter). A pointer above every row changes only the height.  [ui] */
void resize_tracks(TimelineView& view, float height, const std::optional<editors::Vec2>& pointer);

/** The wheel and pinch input of one frame over the pane.  [ui]
    - zoom `z` (1 for none): samples_per_pixel / z about `anchor_x` (the
      pointer, else the clip area's middle), keeping the time under it;
    - Alt: row heights (Alt and Shift: the waveform zoom) by exp(0.01 × (dx + dy));
    - Shift: the vertical wheel scrolls in time;
    - else dx scrolls in time and dy vertically, down to the last row 40 px
      above the clip area's bottom. */
struct WheelInput {
    float dx = 0.0f;
    float dy = 0.0f;
    double zoom = 1.0;
    bool alt = false;
    bool shift = false;
    std::optional<editors::Vec2> pointer{};
};
void apply_wheel(TimelineView& view, const WheelInput& input);

/** The frame's wheel input as the timeline reads it: Ctrl with the wheel
    becomes a zoom factor of exp(dy / 200) (the toolkit gives none of its
    own), other turns stay scroll deltas in points.  [ui] */
WheelInput wheel_input_of(const editors::FrameInput& input);

/** How far the rows scroll down: the last row may rise to 40 px above the
    clip area's bottom; 0 when they fit.  [any] */
float lowest_scroll_y(const TimelineView& view);

/** Scrolls the rows the least that shows the whole of row `row` in the
    clip area (its top, when it is taller than the area); a row past the
    list changes nothing.  [any] */
void scroll_row_into_view(TimelineView& view, std::size_t row);

/** The rows' scroll bar along the right edge of the clip area, present
    while the rows can scroll: a trough of `k_row_scroll_bar_width` px and a
    thumb whose length is the share of the rows in view (at least 24 px) and
    whose place is `scroll_y`'s share of `lowest_scroll_y`.  [any] */
inline constexpr float k_row_scroll_bar_width = 10.0f;
struct RowScrollBar {
    editors::Rect trough{};
    editors::Rect thumb{};
};
std::optional<RowScrollBar> row_scroll_bar(const TimelineView& view);

/** The `scroll_y` that puts the thumb's top `grab` px above `pointer_y`,
    within 0 and `lowest_scroll_y`.  [any] */
float scroll_y_for_thumb(const TimelineView& view, const RowScrollBar& bar, float pointer_y, float grab);

/** Keeps the playhead in view: when it moved, was asked for, or the
    transport plays, and no gesture runs, a playhead outside the first 95 %
    of the view puts it at 5 % from the left edge.  [ui] */
void follow_playhead(TimelineView& view, std::uint64_t playhead, bool playing);

} // namespace orvella::ui
