#pragma once
// Points and rectangles of the interface, in points (the toolkit's logical
// pixels); y grows downward.  [any]

#include <imgui.h>

#include <algorithm>

namespace orvella::editors {

/** A point or size in points; converts to and from the toolkit's vector. */
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    constexpr Vec2() noexcept = default;
    constexpr Vec2(float x_, float y_) noexcept : x(x_), y(y_) {}
    Vec2(const ImVec2& v) noexcept : x(v.x), y(v.y) {}  // NOLINT: implicit by design
    operator ImVec2() const noexcept { return {x, y}; }  // NOLINT: implicit by design
    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

struct Rect {
    Vec2 min;
    Vec2 max;

    static constexpr Rect from_min_size(Vec2 min, Vec2 size) noexcept {
        return {min, {min.x + size.x, min.y + size.y}};
    }
    constexpr float width() const noexcept { return max.x - min.x; }
    constexpr float height() const noexcept { return max.y - min.y; }
    constexpr Vec2 size() const noexcept { return {width(), height()}; }
    constexpr Vec2 center() const noexcept { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    constexpr bool contains(Vec2 p) const noexcept {
        return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y;
    }
    Rect intersect(const Rect& o) const noexcept {
        return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
                {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
    }
    /** Smaller by d on every side (larger for negative d). */
    constexpr Rect shrink(float d) const noexcept {
        return {{min.x + d, min.y + d}, {max.x - d, max.y - d}};
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

/** Which point of a laid-out text a position names. */
enum class Align { Min, Center, Max };
struct Anchor {
    Align x = Align::Min;
    Align y = Align::Min;
};
inline constexpr Anchor left_top{Align::Min, Align::Min};
inline constexpr Anchor left_bottom{Align::Min, Align::Max};
inline constexpr Anchor center_center{Align::Center, Align::Center};

} // namespace orvella::editors
