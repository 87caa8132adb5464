#pragma once
/** Painting of one automation lane: the curve sampled every 2 px with its
    fill, glow and points; the value scale (reference lines, their labels,
    the dashed line and read-out of the control's own setting); and the value
    bubble shown near the pointer while a value is edited.

    The curve's cost follows the lane's visible width, not its number of
    points. Nothing is kept between frames. Colours are premultiplied RGBA8.

    Threads: [ui], while a frame is drawn. */

#include <orvella/core/automation_lane.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/visuals.hpp>
#include <orvella/ui/timeline/automation_targets.hpp>

#include <cstdint>
#include <span>
#include <string_view>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui::timeline {

/** The view's time mapping: pixel x stands for reference_sample +
    (x − reference_x) × samples_per_pixel. */
struct LaneTimeMapping {
    double reference_sample = 0.0;
    double samples_per_pixel = 1.0;
    float reference_x = 0.0f;

    /** The whole sample at x: clamped below at 0, truncated, saturating.  [any] */
    std::uint64_t time_at(float x) const noexcept;
    /** The x of sample time t.  [any] */
    float x_of(std::uint64_t t) const noexcept;
};

/** How far (px) a point's neighbours on either side must lie for its dot
    to be drawn: closer points could be neither told apart nor grabbed, and
    painting them only buries the curve. */
inline constexpr float k_point_dot_room_px = 8.0f;

/** One disc of a layered dot: its radius and premultiplied colour. */
struct DotDisc {
    float radius = 0.0f;
    editors::Rgba color;
};

/** Dots at each of `at`, each the discs of `discs` painted in order (the
    largest first). Recorded as circles, dot by dot; drawn as one tinted
    square of the atlas's dot image per disc when the painter draws into a
    toolkit list whose fonts hold the image, else as the toolkit's circles.
    [ui] */
void paint_dots(editors::Painter& painter, std::span<const editors::Vec2> at, std::span<const DotDisc> discs);

/** The curve of one lane in the caller's lane colour, within the part of
    `lane` inside the painter's clip: a fill under the sampled curve, densest
    where the curve is high; a 4.5 px glow at 18 %; a 1.8 px line; and each
    point (with 5 px of slack at the sides) whose neighbours lie at least
    `k_point_dot_room_px` away on both sides as a shadowed dot. A lane
    without points paints nothing.  [ui] */
void paint_automation_curve(editors::Painter& painter, editors::Rect lane, std::span<const AutomationPoint> points,
                            const LaneTimeMapping& mapping, const AutomationTargetInfo& scale, editors::Rgba color);

/** The value scale of a lane: a 1 px line per reference value of the kind
    (+12 … −60 dB, pan −1, 0, +1, mute 0 and 1, else five steps of the range),
    a 9 pt label for each line at least 12 px from the last labelled one, and
    when the control's setting is known a dashed line at it with the read-out
    "Set: {value}" in a box at the lane's right end. Text in the style's
    normal text colour; the box in its panel fill.  [ui] */
void automation_lane_scale(editors::Painter& painter, editors::Rect lane, const AutomationTargetInfo& scale,
                           const editors::Visuals& style);

/** The value read-out shown while a point or value is edited: `text` in an
    11.5 pt box filled with the style's panel fill and outlined in `outline`,
    its top left corner 14 px right of and 26 px above (x, y).  [ui] */
void paint_value_bubble(editors::Painter& painter, const editors::Visuals& style, std::string_view text, float x,
                        float y, editors::Rgba outline);

/** paint_value_bubble on the tooltip layer of the current frame, above every
    window; for the lane editor with the pointer's position.  [ui] */
void automation_value_bubble(editors::Ui& ui, std::string_view text, float x, float y, editors::Rgba outline);

} // namespace orvella::ui::timeline
