/*
 * Draws the tool bar's icons as vector shapes, so they follow the size of the box and the colour
 * they are given. `paint_tool_icon` sets up an `IconPen`, which maps coordinates of about -1 to 1
 * onto the box, and switches on the icon number to a few pen or painter calls. Shapes drawn later
 * cover earlier ones, so the order of calls within an icon counts. `paint_icon_arrow` works in
 * plain screen coordinates and can be used without the pen.
 */
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <orvella/editors/controls/buttons.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvella::ui {

namespace {

using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;

/** Draws in icon units: r is half the box's smaller side, c its centre,
    y grows downward. */
struct IconPen {
    // Held by reference: a pen is meant to live only as long as the call that draws one icon.
    Painter& painter;
    Vec2 c;
    float r;
    Rgba color;

    // In a box from (0, 0) to (20, 20), c is (10, 10) and r is 10, so at(-0.5, 0.5) gives (5, 15),
    // left of and below the centre.
    Vec2 at(float x, float y) const { return { c.x + x * r, c.y + y * r }; }
    // The width is in pixels, not icon units, so lines keep their thickness when the box grows.
    Stroke stroke(float width = k_tool_icon_stroke) const { return { width, color }; }
    Rgba at_35() const { return editors::at_opacity(color, 0.35f); }

    void line(Vec2 a, Vec2 b, float width = k_tool_icon_stroke) const { painter.line_segment(a, b, stroke(width)); }
    // The fill is transparent, so a closed polyline is an outline only; `filled` is the reverse,
    // with an empty stroke.
    void polyline(std::initializer_list<Vec2> points, bool closed = false) const {
        const std::vector<Vec2> list(points);
        painter.path(list, closed, editors::transparent, stroke());
    }
    /** A filled convex polygon. */
    void filled(std::initializer_list<Vec2> points) const {
        const std::vector<Vec2> list(points);
        painter.path(list, true, color, {});
    }
    // Expects the upper left corner first, with x0 below x1 and y0 below y1, as the rectangle is
    // built from the two as given.
    Rect block(float x0, float y0, float x1, float y1) const { return { at(x0, y0), at(x1, y1) }; }
    void arrow(Vec2 from, Vec2 to) const { paint_icon_arrow(painter, stroke(), r, color, from, to); }
    /** A marker flag with its stem at x. */
    void flag(float x) const {
        // The cloth reaches 0.7 to the right of the stem, so callers choose x to leave room for
        // it: a flag at 0.2 ends at 0.9.
        line(at(x, -0.85f), at(x, 0.85f));
        filled({ at(x, -0.85f), at(x + 0.7f, -0.55f), at(x, -0.25f) });
    }
    /** Four corner brackets at (±x, ±y) with arms h and v long. */
    void brackets(float x, float y, float h, float v) const {
        // The signs mirror one corner into four. For `brackets(1, 0.8, 0.5, 0.45)` the lower right
        // one runs (0.5, 0.8), (1, 0.8), (1, 0.35).
        for (const float sx : { -1.0f, 1.0f })
            for (const float sy : { -1.0f, 1.0f })
                polyline({ at(sx * (x - h), sy * y), at(sx * x, sy * y), at(sx * x, sy * (y - v)) });
    }
    void magnifier(bool plus) const {
        const Vec2 lens = at(-0.15f, -0.15f);
        painter.circle_stroke(lens, 0.6f * r, stroke());
        // The handle starts on the lens's rim: from -0.15 to 0.27 is 0.42 along each axis, about
        // 0.59 on the diagonal, against a radius of 0.6.
        line(at(0.27f, 0.27f), at(0.9f, 0.9f), 2.0f);
        // Shorter than the lens radius, which keeps the minus or plus clear of the rim.
        const float arm = 0.32f * r;
        line({ lens.x - arm, lens.y }, { lens.x + arm, lens.y });
        if (plus)
            line({ lens.x, lens.y - arm }, { lens.x, lens.y + arm });
    }
    /** Full-width bars, one per equal slot of the box's height, each 1 px
        short of its slot at the top and bottom. */
    void bars(int count, Rect box) const {
        // Works in the box's pixels, not icon units. A box 18 high with 3 bars has slots of 6 and
        // bars of 4, at 1 to 5, 7 to 11 and 13 to 17. A slot must be higher than 2 for anything to
        // remain of its bar.
        const float slot = box.height() / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            const float top = box.min.y + slot * static_cast<float>(i);
            painter.rect_filled({ { box.min.x, top + 1.0f }, { box.max.x, top + slot - 1.0f } }, 2.0f, color);
        }
    }
    /** `count` points of `f` over t = 0..1. */
    template <class F>
    void curve(int count, F&& f) const {
        // `count` must be at least 2, since t is divided by count - 1; that divisor also makes the
        // last point fall exactly on t = 1.
        std::vector<Vec2> points;
        points.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            points.push_back(f(static_cast<float>(i) / static_cast<float>(count - 1)));
        painter.path(points, false, editors::transparent, stroke());
    }
};

constexpr float k_pi = std::numbers::pi_v<float>;

} // namespace

void paint_icon_arrow(Painter& painter, Stroke stroke, float size, Rgba fill, Vec2 start, Vec2 end) {
    painter.line_segment(start, end, stroke);
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float length = std::hypot(dx, dy);
    // A zero-length arrow keeps u = 0: its head collapses onto the end.
    const Vec2 u = length > 0.0f ? Vec2{ dx / length, dy / length } : Vec2{ dx, dy };
    // The head is a triangle whose base lies 0.3 of `size` behind the end, 0.24 to either side of
    // the shaft. From (0, 0) to (10, 0) at size 10 the base is at (7, 0) and its corners are (7,
    // 2.4) and (7, -2.4).
    const Vec2 base{ end.x - 0.3f * size * u.x, end.y - 0.3f * size * u.y };
    const Vec2 side{ -u.y * 0.24f * size, u.x * 0.24f * size };
    const std::vector<Vec2> head{ { end.x + 0.1f * u.x, end.y + 0.1f * u.y },
                                  { base.x + side.x, base.y + side.y },
                                  { base.x - side.x, base.y - side.y } };
    painter.path(head, true, fill, {});
}

// The smaller side sets the scale, so an icon is centred and undistorted in an oblong box. A
// number that matches no case draws nothing.
void paint_tool_icon(Painter& painter, Rect box, std::uint8_t icon, Rgba color) {
    const IconPen p{ painter, box.center(), std::min(box.width(), box.height()) / 2.0f, color };
    const float r = p.r;
    switch (static_cast<ToolIcon>(icon)) {
    case ToolIcon::Pencil:
        p.line(p.at(-0.5f, 0.5f), p.at(0.7f, -0.7f), 3.0f);
        // The base of the tip has its middle at (-0.5, 0.5), where the shaft begins, so the two
        // join.
        p.filled({ p.at(-0.8f, 0.8f), p.at(-0.35f, 0.65f), p.at(-0.65f, 0.35f) });
        break;
    case ToolIcon::Brush:
        p.line(p.at(0.8f, -0.8f), p.at(-0.05f, 0.05f), 2.0f);
        painter.circle_filled(p.at(-0.35f, 0.4f), 0.42f * r, color);
        break;
    case ToolIcon::FullScreen:
        p.brackets(1.0f, 0.8f, 0.5f, 0.45f);
        break;
    case ToolIcon::PointsLinear:
        p.polyline({ p.at(-1.0f, 0.6f), p.at(0.0f, -0.6f), p.at(1.0f, 0.2f) });
        break;
    case ToolIcon::PointsSmooth:
        // Half a cosine wave: y goes from 0.6 to -0.6, which rises on screen because y grows
        // downward.
        p.curve(17, [&](float t) { return p.at(-1.0f + 2.0f * t, 0.6f * std::cos(k_pi * t)); });
        break;
    case ToolIcon::PointsSteps:
        p.polyline({ p.at(-1.0f, 0.6f), p.at(-0.2f, 0.6f), p.at(-0.2f, -0.6f), p.at(1.0f, -0.6f) });
        break;
    case ToolIcon::Smart:
        // The arrow head is not convex: two triangles fill it.
        p.filled({ p.at(-0.55f, -1.0f), p.at(0.6f, 0.15f), p.at(0.0f, 0.2f) });
        // Shares the edge from (-0.55, -1) to (0, 0.2) with the first triangle, so the halves meet
        // in the notch of the arrow.
        p.filled({ p.at(-0.55f, -1.0f), p.at(0.0f, 0.2f), p.at(-0.55f, 0.75f) });
        p.line(p.at(-0.05f, 0.1f), p.at(0.4f, 1.0f), 2.0f);
        break;
    case ToolIcon::Range:
        // The pale band goes first so that the beam is drawn over it.
        painter.rect_filled(p.block(-1.0f, -0.45f, 1.0f, 0.45f), 1.0f, p.at_35());
        p.line(p.at(0.0f, -1.0f), p.at(0.0f, 1.0f));
        p.line(p.at(-0.3f, -1.0f), p.at(0.3f, -1.0f));
        p.line(p.at(-0.3f, 1.0f), p.at(0.3f, 1.0f));
        break;
    case ToolIcon::Scissors:
        painter.circle_stroke(p.at(-0.5f, 0.6f), 0.32f * r, p.stroke());
        painter.circle_stroke(p.at(0.5f, 0.6f), 0.32f * r, p.stroke());
        // Each blade leans to the side opposite its ring, so the two cross above the rings.
        p.line(p.at(-0.35f, 0.35f), p.at(0.45f, -1.0f));
        p.line(p.at(0.35f, 0.35f), p.at(-0.45f, -1.0f));
        break;
    case ToolIcon::Eraser:
        p.polyline({ p.at(-0.2f, -0.9f), p.at(1.0f, 0.1f), p.at(0.2f, 0.9f), p.at(-1.0f, -0.1f) }, true);
        // Fills the upper left end of the outlined block. The two inner corners lie 35 % along its
        // long edges: -0.2 + 0.35 × 1.2 = 0.22 and -0.9 + 0.35 × 1.0 = -0.55.
        p.filled({ p.at(-1.0f, -0.1f), p.at(-0.2f, -0.9f), p.at(0.22f, -0.55f), p.at(-0.58f, 0.25f) });
        break;
    case ToolIcon::Mute:
        painter.rect_filled(p.block(-1.0f, -0.3f, -0.55f, 0.3f), 0.0f, color);
        // Starts at x = -0.55, where the block before it ends, so both read as one loudspeaker;
        // the two crossing lines stand to its right.
        p.filled({ p.at(-0.55f, -0.3f), p.at(0.0f, -0.85f), p.at(0.0f, 0.85f), p.at(-0.55f, 0.3f) });
        p.line(p.at(0.3f, 0.35f), p.at(1.0f, -0.35f));
        p.line(p.at(0.3f, -0.35f), p.at(1.0f, 0.35f));
        break;
    case ToolIcon::SplitAtPlayhead:
        painter.rect_filled(p.block(-1.0f, -0.45f, -0.2f, 0.45f), 2.0f, color);
        painter.rect_filled(p.block(0.2f, -0.45f, 1.0f, 0.45f), 2.0f, color);
        p.line(p.at(0.0f, -1.0f), p.at(0.0f, 1.0f));
        break;
    case ToolIcon::Duplicate:
        painter.rect_stroke(p.block(-1.0f, -0.8f, 0.4f, 0.3f), 2.0f, p.stroke());
        // Drawn second, to cover the lower right corner of the outlined copy behind it.
        painter.rect_filled(p.block(-0.4f, -0.3f, 1.0f, 0.8f), 2.0f, color);
        break;
    case ToolIcon::Delete:
        p.line(p.at(-0.8f, -0.6f), p.at(0.8f, -0.6f));
        p.line(p.at(-0.25f, -0.85f), p.at(0.25f, -0.85f));
        p.polyline({ p.at(-0.6f, -0.45f), p.at(0.6f, -0.45f), p.at(0.45f, 0.9f), p.at(-0.45f, 0.9f) }, true);
        break;
    case ToolIcon::Heal:
        painter.rect(p.block(-1.0f, -0.45f, 1.0f, 0.45f), 2.0f, p.at_35(), p.stroke());
        p.line(p.at(-0.3f, 0.0f), p.at(0.3f, 0.0f));
        p.line(p.at(0.0f, -0.3f), p.at(0.0f, 0.3f));
        break;
    case ToolIcon::Consolidate:
        // Three pieces 0.5 wide with gaps of 0.25 span -1 to 1, the same width as the single bar
        // below them.
        for (const float x : { -1.0f, -0.25f, 0.5f })
            painter.rect_filled(p.block(x, -0.85f, x + 0.5f, -0.25f), 1.0f, color);
        painter.rect_filled(p.block(-1.0f, 0.2f, 1.0f, 0.85f), 1.0f, color);
        break;
    case ToolIcon::StripSilence: {
        // A burst swelling from the left edge, one dying away to the right.
        auto burst = [&](float x0, float x1, bool swelling) {
            // Nine points put t at eighths, so t * 8 rounds to the point's index and the side
            // flips at each one. Point 3 of a swelling burst has size 0.375 and lies at y = -0.3.
            // Changing the count means changing the 8 too.
            p.curve(9, [&](float t) {
                const float size = swelling ? t : 1.0f - t;
                const float side = (static_cast<int>(std::lround(t * 8.0f)) % 2 == 0) ? 1.0f : -1.0f;
                return p.at(x0 + (x1 - x0) * t, side * 0.8f * size);
            });
        };
        burst(-1.0f, -0.35f, true);
        burst(0.35f, 1.0f, false);
        painter.line_segment(p.at(-0.35f, 0.0f), p.at(0.35f, 0.0f), { 1.0f, editors::at_opacity(color, 0.5f) });
        break;
    }
    case ToolIcon::ProcessClips:
        painter.rect_stroke(p.block(-0.45f, -0.45f, 0.45f, 0.45f), 2.0f, p.stroke());
        p.line(p.at(-1.0f, 0.0f), p.at(-0.45f, 0.0f));
        p.line(p.at(0.45f, 0.0f), p.at(1.0f, 0.0f));
        // One full sine period; the minus sign makes it start upward.
        p.curve(9, [&](float t) { return p.at(-0.3f + 0.6f * t, -0.2f * std::sin(2.0f * k_pi * t)); });
        break;
    case ToolIcon::AddMarker:
        p.flag(-0.3f);
        break;
    case ToolIcon::PreviousMarker:
        // The triangle points left and stays left of the stem; the next-marker icon moves its flag
        // to the left edge to free the right side for its own triangle.
        p.filled({ p.at(-0.1f, -0.55f), p.at(-0.75f, 0.0f), p.at(-0.1f, 0.55f) });
        p.flag(0.2f);
        break;
    case ToolIcon::NextMarker:
        p.filled({ p.at(0.1f, -0.55f), p.at(0.75f, 0.0f), p.at(0.1f, 0.55f) });
        p.flag(-0.75f);
        break;
    case ToolIcon::GoToStart:
        // Taken from the toolkit's symbols, which get the whole box and not the pen's units.
        editors::paint_symbol(painter, box, static_cast<std::uint8_t>(editors::Symbol::GoToStart), color);
        break;
    case ToolIcon::GoToEnd:
        p.filled({ p.at(-0.55f, -0.55f), p.at(0.3f, 0.0f), p.at(-0.55f, 0.55f) });
        painter.rect_filled(p.block(0.4f, -0.55f, 0.6f, 0.55f), 1.0f, color);
        break;
    case ToolIcon::ShowPlayhead:
        p.line(p.at(0.0f, -0.4f), p.at(0.0f, 1.0f));
        p.filled({ p.at(-0.5f, -1.0f), p.at(0.5f, -1.0f), p.at(0.0f, -0.35f) });
        // The arrows start 0.35 away from the centre, leaving a gap on both sides of the
        // playhead's stem.
        p.arrow(p.at(-0.35f, 0.35f), p.at(-1.0f, 0.35f));
        p.arrow(p.at(0.35f, 0.35f), p.at(1.0f, 0.35f));
        break;
    case ToolIcon::ZoomOut:
        p.magnifier(false);
        break;
    case ToolIcon::ZoomIn:
        p.magnifier(true);
        break;
    case ToolIcon::ZoomToFit:
        p.line(p.at(-1.0f, -0.8f), p.at(-1.0f, 0.8f));
        p.line(p.at(1.0f, -0.8f), p.at(1.0f, 0.8f));
        // Both arrows end at 0.75, short of the edge lines at 1, so the heads do not touch them.
        p.arrow(p.c, p.at(-0.75f, 0.0f));
        p.arrow(p.c, p.at(0.75f, 0.0f));
        break;
    case ToolIcon::ZoomToSelection:
        painter.rect_filled(p.block(-0.7f, -0.55f, 0.7f, 0.55f), 1.0f, p.at_35());
        p.brackets(1.0f, 1.0f, 0.5f, 0.5f);
        break;
    case ToolIcon::ShorterTracks:
        p.bars(3, box);
        break;
    case ToolIcon::TallerTracks:
        p.bars(2, box);
        break;
    case ToolIcon::Waveforms:
        // Two sine periods over 25 points give 12 steps a period, so points 3, 9, 15 and 21 fall
        // exactly on the peaks and troughs and none is cut flat.
        p.curve(25, [&](float t) { return p.at(-1.0f + 2.0f * t, -0.75f * std::sin(4.0f * k_pi * t)); });
        break;
    }
}

} // namespace orvella::ui
