#pragma once
/** The software rasteriser fills every pixel of a triangle through the
    toolkit's shader (a texture sample times the vertex colour, blended),
    which makes a large rectangle cost many times a copy of its memory.
    Where a rectangle's pixels need none of that, it is filled at its place
    in the frame's order another way: a kept picture shown pixel for pixel
    is copied from the pictures' framebuffer, an opaque rectangle of one
    colour is cleared to it. Either gives exactly the pixels drawing it
    gives; anything else is drawn as before. Made and used with its window's
    OpenGL context current.  [ui] */

#include "frame_damage.hpp"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvella::editors {

/** Where a frame's fills may come from. */
class PlainShapes;

struct FillSources {
    /** The texture whose white texel solid shapes sample, and its place. */
    ImTextureID atlas{};
    ImVec2 white_uv{};
    /** The kept pictures' texture and its framebuffer (none while none is
        kept), its size, and the rectangles of it (counted from the top, as
        the frame's) that hold drawn opaque pictures: only those are copied. */
    ImTextureID pictures{};
    unsigned pictures_framebuffer = 0;
    int pictures_width = 0;
    int pictures_height = 0;
    std::span<const PixelBox> opaque{};
    /** What draws the rest, solid shapes without the atlas's fetch (the
        toolkit's back-end where none).  */
    PlainShapes* plain = nullptr;
};

/** Draws `data` through `sources.plain`, or the back-end where none.  [ui] */
void draw_through(ImDrawData& data, const FillSources& sources);

class DirectFills {
public:
    /** None when the context lacks framebuffer objects.  [ui] */
    static std::unique_ptr<DirectFills> create();
    ~DirectFills();
    DirectFills(const DirectFills&) = delete;
    DirectFills& operator=(const DirectFills&) = delete;

    /** Draws `data` into the framebuffer bound for drawing, as the
        toolkit's back-end draws it, with the fills it can make another way
        made so. The lists are as they were after it. Off, or where the
        framebuffer's pixels are not 8-bit colour channels of one sample
        each, the back-end draws them unchanged.  [ui] */
    void render(ImDrawData& data, const FillSources& sources);
    void set_enabled(bool on) noexcept { enabled_ = on; }
    /** A new frame begins: the framebuffer drawn into is looked at again
        (a window's may change with its size).  [ui] */
    void new_frame() noexcept { target_known_ = false; }

    /** The rectangles cleared and copied so far, each as many as the
        frames' shapes that asked for them (those that tile one rectangle
        are filled as one).  [ui] */
    struct Counts {
        std::uint64_t cleared = 0;
        std::uint64_t copied = 0;
    };
    const Counts& counts() const noexcept { return counts_; }

private:
    struct Fill {
        bool copy = false;
        PixelBox box{};              ///< the framebuffer's pixels filled, from the top
        int from_x = 0;              ///< a copy's source: its left column and
        int from_y = 0;              ///< its bottom row in the pictures' framebuffer
        std::array<float, 4> rgba{}; ///< a clear's colour
    };
    struct Functions;
    explicit DirectFills(std::unique_ptr<Functions> gl) noexcept;
    bool target_takes_fills() const;
    void rewrite(const ImDrawList& list, ImVector<ImDrawCmd>& into, const FillSources& sources);
    void add_fill(const Fill& fill, const ImDrawCmd& at, ImVector<ImDrawCmd>& into);
    void run(const Fill& fill) const;
    static void run_fill(const ImDrawList* list, const ImDrawCmd* cmd);

    std::unique_ptr<Functions> gl_;
    bool enabled_ = true;
    bool target_known_ = false;
    bool target_takes_ = false;
    int target_framebuffer_ = 0;
    FrameGeometry geometry_{}; ///< of the frame being rewritten
    int read_framebuffer_ = 0; ///< bound for reading before a copy
    unsigned pictures_framebuffer_ = 0;
    std::vector<Fill> fills_;
    // Each list's commands as rewritten, swapped in while drawing.
    std::vector<ImVector<ImDrawCmd>> commands_;
    Counts counts_{};
};

} // namespace orvella::editors
