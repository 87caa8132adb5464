/*
 * Paints fades, clip handles and MIDI notes inside rectangles the caller has laid out. Both the
 * drawn curve and the dots on it take their height from fade_curve, so a dot sits on the curve of
 * the same shape. Lengths in samples become pixels by division by samples_per_pixel, and y is
 * measured up from the rectangle's bottom. Nothing is kept between calls.
 */
#include "timeline/draw/fade.hpp"

#include "orvella/engine/nodes/clip_player.hpp"
#include "timeline/draw/colors.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace orvella::ui::timeline {

using editors::Mesh;
using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr int k_fade_segments = 24;
constexpr Rgba k_handle_outline = Rgba::black_alpha(140);

} // namespace

float fade_curve(FadeShape shape, float t) noexcept {
    // A NaN fails the comparison and becomes 0, so fade_gain is always given a position within
    // 0..1.
    const float x = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    return engine::fade_gain(shape, x);
}

void paint_fade(Painter& painter, Rect rect, FadeShape shape, bool fade_in, Rgba color) {
    const float left = rect.min.x;
    const float bottom = rect.max.y;
    const float width = rect.width();
    const float height = rect.height();
    std::array<Vec2, k_fade_segments + 1> curve{};
    for (int i = 0; i <= k_fade_segments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(k_fade_segments);
        // A fade-out reads the same curve backwards: at the left edge u = 0 asks for the gain at
        // 1, at the right edge for the gain at 0.
        const float g = fade_curve(shape, fade_in ? u : 1.0f - u);
        curve[static_cast<std::size_t>(i)] = {left + u * width, bottom - g * height};
    }
    const Rgba tint = scaled(color, 0.18f);
    Mesh fill;
    fill.vertices.reserve(4 * k_fade_segments);
    fill.indices.reserve(6 * k_fade_segments);
    for (std::size_t i = 0; i < k_fade_segments; ++i) {
        // Each segment is a quad with four vertices of its own, from the curve down to the bottom
        // edge, split into two triangles. The 24 segments fill exactly the 96 vertices and 144
        // indices reserved above.
        const auto base = static_cast<std::uint32_t>(fill.vertices.size());
        fill.vertices.push_back({curve[i], tint});
        fill.vertices.push_back({curve[i + 1], tint});
        fill.vertices.push_back({{curve[i + 1].x, bottom}, tint});
        fill.vertices.push_back({{curve[i].x, bottom}, tint});
        fill.indices.insert(fill.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    painter.mesh(fill);
    // The curve goes on after the fill so that the tint does not cover its lower half.
    painter.path(curve, false, editors::transparent, {1.6f, color});
}

void paint_clip_handles(Painter& painter, Rect clip_rect, const Clip& clip, bool highlighted,
                        double samples_per_pixel) {
    const float left = clip_rect.min.x;
    const float top = clip_rect.min.y;
    const float right = clip_rect.max.x;
    const float bottom = clip_rect.max.y;
    const Rgba handle = highlighted ? editors::white : Rgba::white_alpha(170);
    if (right - left >= 48.0f && !clip.is_midi()) {
        const float mid = (left + right) / 2.0f;
        painter.rect({{mid - 8.0f, top + 1.5f}, {mid + 8.0f, top + 6.5f}}, 3.0f, handle, {1.0f, k_handle_outline});
    }
    // Low clips leave here, after the gain bar, so they can still show that bar but no fade dots.
    if (!(bottom - top >= 30.0f)) {
        return;
    }
    const auto dot = [&](Vec2 at) {
        painter.circle_filled(at, 3.5f, handle);
        painter.circle_stroke(at, 3.5f, {1.0f, k_handle_outline});
    };
    const float height = bottom - top;
    const float in_width = static_cast<float>(static_cast<double>(clip.fade_in) / samples_per_pixel);
    // The width is the fade's length on screen: 12800 samples at 400 per pixel are 32 px, which
    // puts the dot 16 px in from the clip's edge.
    if (in_width >= 16.0f) {
        dot({left + in_width / 2.0f, bottom - fade_curve(clip.fade_shape, 0.5f) * height});
    }
    const float out_width = static_cast<float>(static_cast<double>(clip.fade_out) / samples_per_pixel);
    if (out_width >= 16.0f) {
        // A clip without a fade-out shape of its own uses the fade-in's. The middle needs no
        // mirroring, since 1 − 0.5 is again 0.5.
        const FadeShape shape = clip.fade_out_shape.value_or(clip.fade_shape);
        dot({right - out_width / 2.0f, bottom - fade_curve(shape, 0.5f) * height});
    }
}

void paint_clip_notes(Painter& painter, Rect rect, std::span<const Note> notes, std::uint64_t content_start,
                      std::uint64_t content_length, double samples_per_pixel, Rgba color) {
    const std::uint64_t content_end = content_start + content_length;
    const auto shown = [&](const Note& n) {
        // Half-open on both sides: a note that ends exactly where the content starts, or starts
        // exactly where it ends, is left out. Both passes below must use this same test, or a note
        // could fall outside the key range measured by the first.
        return n.start < content_end && n.start + n.length > content_start;
    };
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    for (const Note& n : notes) {
        if (shown(n)) {
            lowest = std::min(lowest, static_cast<int>(n.key));
            highest = std::max(highest, static_cast<int>(n.key));
        }
    }
    // The limits still hold their starting extremes when no note was shown, and there is then no
    // key range to divide the height by.
    if (lowest > highest) {
        return;
    }
    Painter clipped = painter.with_clip_rect(rect);
    // Keys 60 to 64 span 4, raised to 11, hence 12 rows; keys 60 to 83 give 24. The minimum keeps
    // a clip with a single key from filling its height with one bar.
    const int rows = std::max(highest - lowest, 11) + 1;
    const float row = rect.height() / static_cast<float>(rows);
    for (const Note& n : notes) {
        if (!shown(n)) {
            continue;
        }
        // Signed: a note may start before the content and reach into it.
        const double from = static_cast<double>(n.start) - static_cast<double>(content_start);
        const float x = rect.min.x + static_cast<float>(from / samples_per_pixel);
        const float w = std::max(static_cast<float>(static_cast<double>(n.length) / samples_per_pixel), 1.5f);
        // The + 1 turns the row's bottom into its top: the lowest key starts one row above the
        // bottom edge.
        const float y = rect.max.y - static_cast<float>(static_cast<int>(n.key) - lowest + 1) * row;
        // Goes through the clipped painter because a note may begin left of the rectangle or last
        // beyond its right edge.
        clipped.rect_filled({{x, y}, {x + w, y + std::max(row, 1.5f)}}, 1.0f, color);
    }
}

} // namespace orvella::ui::timeline
