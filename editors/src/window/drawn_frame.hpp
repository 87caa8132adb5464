#pragma once
/** The window's idle check: what it drew last, kept so that a frame whose
    draw lists are the same to the byte draws nothing and leaves the shown
    picture up. A window at rest is built again at the slow pace (every
    250 ms, or on a pointer move over nothing that reacts) and would
    otherwise wake the GPU and swap a picture no one can tell from the last;
    the compare costs a few hundredths of a millisecond beside the draw it
    spares (bench/window_frame_bench: BM_WindowFrameForcedAtRest against
    BM_WindowFrameForcedAtRestDrawn).  [ui] */

#include <imgui.h>

#include <array>
#include <cstddef>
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

/** A deep copy of one frame's draw lists and its surface. */
class DrawnFrame {
public:
    /** True when `data` on `surface` would draw exactly what was kept: the
        same surface, display rectangle and scale, and every list's commands
        (clip rectangle, texture, offsets, counts), vertices and indices
        equal. Never true before anything was kept, nor for a frame with a
        callback command, whose drawing is its own.  [ui] */
    bool matches(const ImDrawData* data, const FrameSurface& surface) const;
    /** Keeps a copy of `data` (none: an empty frame) on `surface`.  [ui] */
    void keep(const ImDrawData* data, const FrameSurface& surface);
    /** Forgets what was kept: the next frame draws.  [ui] */
    void forget() noexcept { kept_ = false; }

private:
    struct List {
        std::vector<ImDrawCmd> commands;
        std::vector<ImDrawVert> vertices;
        std::vector<ImDrawIdx> indices;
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
