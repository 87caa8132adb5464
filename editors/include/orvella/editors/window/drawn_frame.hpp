#pragma once
/** What a window drew last, kept so that a frame whose draw lists are the
    same to the byte shows the picture already made instead of drawing every
    triangle again. A window at rest (the same widgets, nothing moving)
    then costs the software rasteriser one copy of its picture per frame.  [ui] */

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace orvella::editors {

/** What besides the draw lists decides the picture: the framebuffer's
    size, the clear colour and the generation of the textures (any upload,
    in any window, makes a new one). */
struct FrameSurface {
    int width = 0;
    int height = 0;
    std::array<float, 4> clear{};
    unsigned textures = 0;
    friend bool operator==(const FrameSurface&, const FrameSurface&) = default;
};

/** A rectangle of framebuffer pixels, rows from the top, ends excluded. */
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const noexcept { return x1 <= x0 || y1 <= y0; }
    long long area() const noexcept { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

/** The pixels both hold (empty when they do not meet).  [any] */
inline PixelBox meet(const PixelBox& a, const PixelBox& b) noexcept {
    return { std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1) };
}

/** The smallest box holding both boxes' corners.  [any] */
inline PixelBox join(const PixelBox& a, const PixelBox& b) noexcept {
    return { std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1) };
}

/** Whether `b` holds all of `a`.  [any] */
inline bool inside(const PixelBox& a, const PixelBox& b) noexcept {
    return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1;
}

/** A deep copy of one frame's draw lists and its surface. */
class DrawnFrame {
public:
    /** True when `data` on `surface` would draw exactly what was kept: the
        same surface, display rectangle and scale, and every list's commands
        (clip rectangle, texture, offsets, counts), vertices and indices
        equal. Never true before anything was kept, nor for a frame with a
        callback command, whose drawing is its own.  [ui] */
    bool matches(const ImDrawData* data, const FrameSurface& surface) const;
    /** Where the picture of `data` on `surface` can differ from the kept
        frame's, as a few framebuffer rectangles in `boxes` (the triangles
        that changed, were added or went, old and new, cut to their clip
        rectangles). False: draw in full, because nothing was kept, the
        surface or display changed, a command has a callback, or the damage
        covers much of the framebuffer. `changed` are rectangles known to
        differ besides (a kept picture the frame shows drawn again). Call
        before `keep`.  [ui] */
    bool damage(const ImDrawData* data, const FrameSurface& surface, std::vector<PixelBox>& boxes,
                std::span<const PixelBox> changed = {}) const;
    /** Keeps a copy of `data` (none: an empty frame) on `surface`. A list
        that `damage` of the same `data`, unchanged since, found the same
        as the kept one is not copied again.  [ui] */
    void keep(const ImDrawData* data, const FrameSurface& surface);
    /** Forgets what was kept: the next frame draws in full.  [ui] */
    void forget() noexcept { kept_ = false; }

private:
    struct List {
        std::vector<ImDrawCmd> commands;
        std::vector<ImDrawVert> vertices;
        std::vector<ImDrawIdx> indices;
        // The list `damage` found to hold these very bytes, for `keep`.
        mutable const ImDrawList* same_as = nullptr;
    };
    bool kept_ = false;
    FrameSurface surface_{};
    ImVec2 display_pos_{};
    ImVec2 display_size_{};
    ImVec2 scale_{};
    std::vector<List> lists_{};
    std::size_t used_ = 0; ///< lists of `lists_` in use (the rest keep their storage)
};

} // namespace orvella::editors
