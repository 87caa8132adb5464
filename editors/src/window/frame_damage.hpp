#pragma once
/** The pieces of redrawing part of a frame: where the toolkit's OpenGL
    back-end puts a clip rectangle in the framebuffer (its own rounding,
    which a part drawn again must meet to the pixel), and the draw lists cut
    down to what lies in one damaged rectangle.  [ui] */

#include "orvella/editors/window/drawn_frame.hpp"

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <span>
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

/** The rectangles drawn again, `drawn`, as the fewer and larger ones that
    are copied to show them (close ones joined: each copy costs more than
    the pixels it spares), in `shown`. False when those cover so much of
    the `width` × `height` framebuffer that drawing it whole costs about
    as much.  [any] */
bool shown_boxes(std::span<const PixelBox> drawn, std::vector<PixelBox>& shown, int width, int height);

/** The lists of a frame cut down to some rectangles of its framebuffer:
    every command whose scissor meets their bounding box, its clip narrowed
    so that the back-end's scissor is exactly that meeting (and narrower,
    to the bounding box of the rectangles its kept triangles reach), with
    only its triangles that can reach one of the rectangles (with the
    vertices they name, so a list uploads little, those shared by several
    triangles still shared). Drawn alone, the cut draws inside one
    rectangle what the frame draws there; with several, only inside them,
    where the stencil or a copy must restrict it. Storage is kept from
    frame to frame. */
class BoxedFrame {
public:
    /** Fills `data()` from `frame` for `boxes`, each list headed by a
        callback command `head` (with `head_data`) when one is given; false
        when a narrowed clip cannot be put so that the back-end rounds it
        to the pixel (a framebuffer scale that is no power of two), or the
        frame has a callback command.  [ui] */
    bool cut(const ImDrawData& frame, std::span<const PixelBox> boxes, ImDrawCallback head = nullptr,
             void* head_data = nullptr);
    /** For one rectangle, drawn alone.  [ui] */
    bool cut(const ImDrawData& frame, const PixelBox& box) { return cut(frame, std::span<const PixelBox>(&box, 1)); }
    ImDrawData* data() noexcept { return &data_; }

private:
    /** Forgets which vertices were copied: a new command or part begins. */
    void next_copy();
    /** Draws `list`'s commands from `first` on in as few draws as the
        marked rectangles allow; false when a joined clip cannot be put. */
    bool batch(ImDrawList& list, std::size_t first, const FrameGeometry& g);

    /** What a command of the list being cut can change: the pixels of the
        rectangles its triangles reach, and whether its own clip cuts none
        of them (then, the stencil keeping every other pixel, any clip
        holding them draws the same). */
    struct Reach {
        PixelBox pixels;
        bool free = false;
    };
    /** Commands of one texture drawn as one, in order. */
    struct Batch {
        ImTextureID texture{};
        PixelBox pixels;
        bool free = false;
        std::size_t vertices = 0;
        std::vector<std::size_t> commands;
    };

    std::vector<std::unique_ptr<ImDrawList>> lists_;
    std::vector<ImDrawList*> used_;
    ImDrawData data_{};
    // Per vertex of the command being cut: the stamp of the copy that took
    // it, and its index there.
    std::vector<std::uint32_t> copy_stamp_;
    std::vector<ImDrawIdx> copied_as_;
    std::vector<PixelBox> reached_; ///< the boxes the command being cut may reach
    std::vector<Reach> reaches_;    ///< per command of the list being cut
    std::vector<Batch> batches_;
    std::size_t batches_used_ = 0;
    ImDrawList batched_{ nullptr };
    std::uint32_t stamp_ = 0;
};

} // namespace orvella::editors
