#pragma once
/** Where the toolkit's OpenGL back-end puts a clip rectangle in the
    framebuffer: its own rounding, which a kept picture's pixels must meet
    exactly so that the frame shows it as drawing its part would.  [any] */

#include <imgui.h>

#include <algorithm>

namespace orvella::editors {

/** A rectangle of framebuffer pixels, rows from the top, ends excluded. */
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const noexcept { return x1 <= x0 || y1 <= y0; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

/** The pixels both hold (empty when they do not meet).  [any] */
inline PixelBox meet(const PixelBox& a, const PixelBox& b) noexcept {
    return { std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1) };
}

/** How a frame's display coordinates map to its framebuffer, with the
    framebuffer size the back-end derives from them. */
struct FrameGeometry {
    ImVec2 offset{};
    ImVec2 scale{ 1.0f, 1.0f };
    int width = 0;
    int height = 0;
};

FrameGeometry frame_geometry(const ImDrawData& data) noexcept;

/** The pixels the back-end's scissor lets through for `clip` (empty when it
    skips the command), computed the way it computes them. */
PixelBox scissor_box(const ImVec4& clip, const FrameGeometry& geometry) noexcept;

/** The clip the back-end turns into exactly `part`, if float rounding lets
    one do so (else false, `clip` written all the same). */
bool exact_clip(const PixelBox& part, const FrameGeometry& geometry, ImVec4& clip) noexcept;

} // namespace orvella::editors
