/*
 * Turns a tool number into a few lines, rings and filled shapes. The coordinates are written
 * around a centre of 0, 0, and Pen converts them to screen points and carries the painter and
 * colour, so each case holds only its geometry.
 */
#include "piano_roll/tool_icons.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orvella::ui {

namespace {

using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

/** Icon units: s is half the smaller side, y grows downward. */
struct Pen {
    Painter& painter;
    Vec2 c;
    float s;
    Rgba color;

    // For a 14 × 14 square s is 7, so at(0.7, -0.7) lies 4.9 to the right of the centre and 4.9
    // above it.
    Vec2 at(float x, float y) const { return { c.x + x * s, c.y + y * s }; }
    void line(Vec2 a, Vec2 b, float width) const { painter.line_segment(a, b, { width, color }); }
    void filled(std::initializer_list<Vec2> points) const {
        const std::vector<Vec2> list(points);
        painter.path(list, true, color, {});
    }
    void outlined(std::initializer_list<Vec2> points, float width) const {
        const std::vector<Vec2> list(points);
        // The transparent fill leaves what lies under the shape visible inside its outline.
        painter.path(list, true, editors::transparent, { width, color });
    }
    void ring(Vec2 centre, float radius, float width) const { painter.circle_stroke(centre, radius * s, { width, color }); }
};

} // namespace

void paint_note_tool_icon(Painter& painter, Rect rect, std::uint8_t tool, Rgba color) {
    // The lower bound of 0 matters for a rectangle with negative sides: the shapes shrink to the
    // centre instead of being drawn mirrored.
    const Pen p{ painter, rect.center(), std::max(0.0f, std::min(rect.width(), rect.height()) / 2.0f), color };
    switch (tool) {
    case 1: // Pencil
        p.line(p.at(0.7f, -0.7f), p.at(-0.55f, 0.55f), 3.0f);
        p.filled({ p.at(-0.9f, 0.9f), p.at(-0.3f, 0.6f), p.at(-0.6f, 0.3f) });
        break;
    case 2: // Brush
        p.line(p.at(0.8f, -0.8f), p.at(-0.05f, 0.05f), 2.0f);
        // Goes to the painter directly, so the radius has to be scaled by hand, as ring() does for
        // its own.
        painter.circle_filled(p.at(-0.35f, 0.4f), 0.42f * p.s, color);
        break;
    case 3: // Scissors
        p.ring(p.at(-0.55f, -0.45f), 0.28f, 1.5f);
        p.ring(p.at(-0.55f, 0.45f), 0.28f, 1.5f);
        p.line(p.at(-0.3f, -0.3f), p.at(0.85f, 0.55f), 1.5f);
        p.line(p.at(-0.3f, 0.3f), p.at(0.85f, -0.55f), 1.5f);
        break;
    case 4: // Eraser
        p.outlined({ p.at(-0.9f, 0.2f), p.at(-0.1f, -0.6f), p.at(0.8f, 0.2f), p.at(0.0f, 0.95f) }, 1.5f);
        p.line(p.at(-0.5f, -0.2f), p.at(0.4f, 0.6f), 1.5f);
        break;
    case 5: // Zoom
        p.ring(p.at(-0.2f, -0.2f), 0.55f, 1.5f);
        p.line(p.at(0.2f, 0.2f), p.at(0.8f, 0.8f), 2.0f);
        break;
    default: // Pointer, and any value past the tools
        p.filled({ p.at(-0.55f, -0.9f), p.at(0.6f, 0.15f), p.at(0.05f, 0.2f), p.at(-0.25f, 0.85f), p.at(-0.55f, 0.1f) });
        break;
    }
}

} // namespace orvella::ui
