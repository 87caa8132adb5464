#pragma once
/** Shows part of a new picture without a buffer swap: rectangles of the
    window's back buffer copied straight onto its front buffer, where the
    window system offers that (GLX with `GLX_MESA_copy_sub_buffer`). Only
    the front buffer is relied on: it holds what the window shows, whereas
    what the back buffer holds after a swap is not ours to keep. Made and
    used with its window's OpenGL context current.  [ui] */

#include "orvella/editors/window/drawn_frame.hpp"

#include <memory>
#include <vector>

namespace orvella::editors {

class FrontBufferCopy {
public:
    /** None unless the current context is a GLX one that offers the copy
        (not under Wayland or EGL, nor on a server without it).  [ui] */
    static std::unique_ptr<FrontBufferCopy> create();
    ~FrontBufferCopy();
    FrontBufferCopy(const FrontBufferCopy&) = delete;
    FrontBufferCopy& operator=(const FrontBufferCopy&) = delete;

    /** Copies `boxes` (rows from the top of a back buffer `width` ×
        `height` pixels) onto the front buffer of the current window and
        sends the copy to the server. False, with nothing copied, when no
        window is current or the window is no longer of that size (resized
        since the frame measured it: the back buffer then follows the window
        and the boxes may lie outside it).  [ui] */
    bool copy(const std::vector<PixelBox>& boxes, int width, int height);

    /** Whether `put` can show a picture's rectangles on the window itself:
        with a software rasteriser, whose pictures are in the process's own
        memory and whose front buffer is the window, on a window of 24-bit
        colour.  [ui] */
    bool puts() const noexcept;
    /** Shows `boxes` (rows from the top) of the `width` × `height` picture
        in `framebuffer` on the current window, each read back and put onto
        the window without passing through the back buffer (which then does
        not hold them), and draws into the window's framebuffer again.
        False, with nothing shown, when the current window is not the one
        this was made for or the server has announced a new size for it.
        Only with `puts()`.  [ui] */
    bool put(unsigned framebuffer, const std::vector<PixelBox>& boxes, int width, int height);

private:
    struct Functions;
    explicit FrontBufferCopy(std::unique_ptr<Functions> glx) noexcept;
    bool resize_announced(int width, int height) const;

    std::unique_ptr<Functions> glx_;
    std::vector<unsigned char> rows_;
};

} // namespace orvella::editors
