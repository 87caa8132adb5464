#pragma once
/** Leaves out of a frame's draw lists the triangles that its clip
    rectangles hide entirely, before they reach OpenGL. Painting that runs
    past the edge of its pane (rows below the last visible one, a long
    waveform) then costs the drawing thread no upload and the driver no
    vertex work: bench/window_frame_bench, BM_WindowFrameDrawnStages
    (`draw_calls_ms`, the renderer's work with the culling, and `triangles`,
    those that reach OpenGL).  [ui] */

#include <imgui.h>

#include <cstddef>

namespace orvella::editors {

/** A command's clip rectangle widened by two framebuffer pixels on every
    side: the scissor is the rectangle cut to whole pixels, and two more
    cover any rounding, so a triangle wholly beyond one edge of this cannot
    reach the scissor.  [any] */
struct CullRect {
    float left;
    float top;
    float right;
    float bottom;

    CullRect(const ImVec4& clip, ImVec2 framebuffer_scale) noexcept
        : left(clip.x - margin_pixels / framebuffer_scale.x), top(clip.y - margin_pixels / framebuffer_scale.y),
          right(clip.z + margin_pixels / framebuffer_scale.x), bottom(clip.w + margin_pixels / framebuffer_scale.y) {}

    bool hides(ImVec2 a, ImVec2 b, ImVec2 c) const noexcept {
        return (a.x < left && b.x < left && c.x < left) || (a.x > right && b.x > right && c.x > right) ||
               (a.y < top && b.y < top && c.y < top) || (a.y > bottom && b.y > bottom && c.y > bottom);
    }

    static constexpr float margin_pixels = 2.0f;
};

/** Drops from `data` each triangle that lies wholly beyond one edge of its
    command's clip rectangle widened by two framebuffer pixels, so that what
    is drawn stays the same pixel for pixel whatever way the scissor is
    rounded. Commands with a callback keep their indices; a list whose
    commands do not follow each other through its index buffer is left as
    it is. Gives the number of triangles dropped.  [ui] */
std::size_t cull_hidden_triangles(ImDrawData& data);

} // namespace orvella::editors
