#pragma once
// The painting pieces of the tape machine pictures: shaded metal discs,
// rollers, reels that turn with the tape, the tape running in straight runs
// between the circles it touches, tension arms, guide posts seen slightly
// from above, screws, bevels and the covered plate finish. Each paints from
// its arguments into the painter of the current frame and keeps nothing.
// Angles run clockwise from the positive x axis, y down.
//
// Threads: [ui], inside a frame.

#include "controls/hardware_selector.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <cstdint>
#include <span>

namespace orvella::editors {

struct ReelStyle {
    std::uint64_t window_count = 0;  // 0: a solid flange
    float window_degrees = 0.0f;     // angular width of each window
    float window_inner = 0.0f;       // edges as fractions of the reel radius
    float window_outer = 0.0f;
    Rgba flange_color;
    Rgba hub_color;
};

/** A circle that the tape touches, in path order. */
struct TapePathPoint {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;     // a reel's tape pack, a roller's or a post's radius
    bool wrap_side = false;  // which side the tape runs on: true +1, false −1
    float y_scale = 1.0f;    // below 1 for a post seen from above at an angle
};

/** Red, green and blue times `f`, clamped to 0..255; alpha kept.  [any] */
Rgba scaled_color(Rgba color, float f) noexcept;

/** A roller, hub cap or knob cap: soft shadow, sheen, rings, centre dot. */
void paint_roller(Painter& painter, Rgba color, float cx, float cy, float radius);
/** A bent metal arm from `pivot` to `tip`, the knee 6 px off the line. */
void paint_tension_arm(Painter& painter, Vec2 pivot, Vec2 tip);
/** A metal cylinder of `height` whose top ellipse is centred at (cx, cy). */
void paint_guide_post(Painter& painter, float cx, float cy, float radius, float height);
/** The tape: one straight run along the common tangent of each consecutive
    pair of the first `count` points (at most the list's size). */
void tape_path(Painter& painter, std::span<const TapePathPoint> points, std::size_t count);
/** A reel with flange, windows, tape pack filling `fill` of the radius and
    hub, all but its shadow, grooves and rim turned by `angle` radians. */
void paint_tape_reel(Painter& painter, const ReelStyle& style, float cx, float cy, float radius, float fill,
                     float angle);

/** A screw: shadow, metal disc and a slot at `slot` radians. */
void paint_screw(Painter& painter, Vec2 center, float radius, float slot);
/** Lines inside the edges of `rect`: white at `light` along the top and
    left, black at `dark` along the bottom and right. */
void paint_bevel(Painter& painter, Rect rect, std::uint8_t light, std::uint8_t dark);
/** `rect` filled with `fill`, covered by the fine-grain brushed texture
    tinted `tint` and a gradient from light (top) to dark (bottom). */
void paint_plate(Painter& painter, Rect rect, Rgba fill, Rgba tint);
/** A vertical gradient over `rect`. */
void paint_vertical_gradient(Painter& painter, Rect rect, Rgba top, Rgba bottom);

} // namespace orvella::editors
