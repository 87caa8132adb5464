#pragma once
/** The window's last picture, kept in a framebuffer of our own so that a
    frame can draw again only the part that changed and then show the whole,
    or only that part where the window can take it without a swap: what a
    window's back buffer holds after a swap is not ours to keep.
    Made and used with its window's OpenGL context current.  [ui] */

#include "frame_damage.hpp"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace orvella::editors {

class KeptPicture {
public:
    /** None when the context lacks framebuffer objects.  [ui] */
    static std::unique_ptr<KeptPicture> create();
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    /** Draws from now on into the kept picture, made `width` × `height`
        (its pixels unknown after a change of size); false when the
        framebuffer cannot be made, the window's own then drawn into.  [ui] */
    bool bind(int width, int height);
    /** Clears `box` of the kept picture to `clear` (RGBA, 0..1).  [ui] */
    void clear(const PixelBox& box, const std::array<float, 4>& clear);
    /** Whether the picture has a stencil, so that `mark` can restrict
        drawing to some rectangles (not when the driver cannot attach one
        beside its colour).  [ui] */
    bool can_mark() const noexcept { return has_stencil_; }
    /** Clears `boxes` to `clear` and marks them as the only pixels that
        lists headed by `restrict_to_marked` change, until the next mark.
        Only with `can_mark()`.  [ui] */
    void mark(std::span<const PixelBox> boxes, const std::array<float, 4>& clear);
    /** A callback command for the head of each list drawn after `mark`,
        its data this picture: turns the restriction on (the toolkit's
        back-end turns the stencil test off before it draws, and back to how
        it found it after).  [ui] */
    static void restrict_to_marked(const ImDrawList* list, const ImDrawCmd* cmd);
    /** Copies the whole picture into the window's back buffer and draws
        into the window's framebuffer again.  [ui] */
    void present();
    /** Copies only `boxes` of the picture into the window's back buffer,
        and draws into the window's framebuffer again.  [ui] */
    void present(const std::vector<PixelBox>& boxes);
    /** The framebuffer that holds the picture, once bound.  [ui] */
    unsigned framebuffer() const noexcept { return framebuffer_; }
    /** Where a frame's lists are cut down to one damaged rectangle.  [ui] */
    BoxedFrame& boxed() noexcept { return boxed_; }

private:
    struct Functions;
    explicit KeptPicture(std::unique_ptr<Functions> gl) noexcept;

    std::unique_ptr<Functions> gl_;
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned stencil_ = 0;
    bool has_stencil_ = false;
    int mark_ = 0; ///< the stencil value of the boxes marked last; 0 none since it was cleared
    int width_ = 0;
    int height_ = 0;
    BoxedFrame boxed_;
};

} // namespace orvella::editors
