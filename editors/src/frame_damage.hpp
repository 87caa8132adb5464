#pragma once
/** The pieces of redrawing part of a frame: where the toolkit's OpenGL
    back-end puts a clip rectangle in the framebuffer (its own rounding,
    which a part drawn again must meet to the pixel), and the draw lists cut
    down to what lies in one damaged rectangle.  [ui] */

#include "orvella/editors/drawn_frame.hpp"

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvella::editors {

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
    one do so (else false, `clip` written all the same).  [ui] */
bool exact_clip(const PixelBox& part, const FrameGeometry& geometry, ImVec4& clip) noexcept;

/** The lists of a frame cut down to one rectangle of its framebuffer:
    every command whose scissor meets the rectangle, its clip narrowed so
    that the back-end's scissor is exactly that meeting, with only its
    triangles that can reach it (with the vertices they name, so a list
    uploads little, those shared by several triangles still shared).
    Storage is kept from frame to frame. */
class BoxedFrame {
public:
    /** Fills `data()` from `frame` for `box`; false when a narrowed clip
        cannot be put so that the back-end rounds it to the pixel (a
        framebuffer scale that is no power of two), or the frame has a
        callback command.  [ui] */
    bool cut(const ImDrawData& frame, const PixelBox& box);
    ImDrawData* data() noexcept { return &data_; }

private:
    /** Forgets which vertices were copied: a new command or part begins. */
    void next_copy();

    std::vector<std::unique_ptr<ImDrawList>> lists_;
    std::vector<ImDrawList*> used_;
    ImDrawData data_{};
    // Per vertex of the command being cut: the stamp of the copy that took
    // it, and its index there.
    std::vector<std::uint32_t> copy_stamp_;
    std::vector<ImDrawIdx> copied_as_;
    std::uint32_t stamp_ = 0;
};

} // namespace orvella::editors
