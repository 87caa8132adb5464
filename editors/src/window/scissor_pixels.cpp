#include "scissor_pixels.hpp"

namespace orvella::editors {

FrameGeometry frame_geometry(const ImDrawData& data) noexcept {
    return { data.DisplayPos, data.FramebufferScale,
             static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x),
             static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y) };
}

PixelBox scissor_box(const ImVec4& clip, const FrameGeometry& g) noexcept {
    // As the back-end: projected, skipped when empty, then each of corner
    // and size cut to whole pixels on its own (y counted from the bottom).
    const ImVec2 min{ (clip.x - g.offset.x) * g.scale.x, (clip.y - g.offset.y) * g.scale.y };
    const ImVec2 max{ (clip.z - g.offset.x) * g.scale.x, (clip.w - g.offset.y) * g.scale.y };
    if (max.x <= min.x || max.y <= min.y)
        return {};
    const int x = static_cast<int>(min.x);
    const int y = static_cast<int>(static_cast<float>(g.height) - max.y);
    const int w = static_cast<int>(max.x - min.x);
    const int h = static_cast<int>(max.y - min.y);
    return { x, g.height - (y + h), x + w, g.height - y };
}

bool exact_clip(const PixelBox& part, const FrameGeometry& g, ImVec4& clip) noexcept {
    clip = { g.offset.x + static_cast<float>(part.x0) / g.scale.x, g.offset.y + static_cast<float>(part.y0) / g.scale.y,
             g.offset.x + static_cast<float>(part.x1) / g.scale.x, g.offset.y + static_cast<float>(part.y1) / g.scale.y };
    return scissor_box(clip, g) == part;
}

} // namespace orvella::editors
