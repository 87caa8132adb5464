/*
 * Keeps a window's picture in an off-screen framebuffer with a colour renderbuffer and, where the
 * driver takes it, a stencil. A frame calls `bind` first, then clears or marks what it draws
 * again, and ends with one of the two `present` calls, which copy to the window and leave its
 * framebuffer bound. Boxes come with y running down from the top, OpenGL counts up from the
 * bottom, so boxes are flipped with `height_`, which `bind` must have set.
 */
#include "kept_picture.hpp"

#include "framebuffer_functions.hpp"

namespace orvella::editors {

struct KeptPicture::Functions : FramebufferFunctions {};

KeptPicture::KeptPicture(std::unique_ptr<Functions> gl) noexcept : gl_(std::move(gl)) {}

std::unique_ptr<KeptPicture> KeptPicture::create() {
    auto gl = std::make_unique<Functions>();
    if (!gl->load())
        return nullptr;
    // The constructor is private, so `std::make_unique` cannot reach it.
    return std::unique_ptr<KeptPicture>(new KeptPicture(std::move(gl)));
}

// An id of 0 was never made; the others need the context current to be deleted.
KeptPicture::~KeptPicture() {
    if (framebuffer_ != 0)
        gl_->delete_framebuffers(1, &framebuffer_);
    if (colour_ != 0)
        gl_->delete_renderbuffers(1, &colour_);
    if (stencil_ != 0)
        gl_->delete_renderbuffers(1, &stencil_);
}

bool KeptPicture::bind(int width, int height) {
    if (framebuffer_ == 0) {
        gl_->gen_framebuffers(1, &framebuffer_);
        gl_->gen_renderbuffers(1, &colour_);
    }
    // Bound before the sizes are compared: the attachments and status checks below act on the
    // framebuffer that is bound.
    gl_->bind_framebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (width != width_ || height != height_) {
        gl_->bind_renderbuffer(GL_RENDERBUFFER, colour_);
        gl_->renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl_->framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        // Depth and stencil together: the combination every driver takes.
        // Without it the damage is drawn rectangle by rectangle.
        if (stencil_ == 0)
            gl_->gen_renderbuffers(1, &stencil_);
        gl_->bind_renderbuffer(GL_RENDERBUFFER, stencil_);
        gl_->renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl_->framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil_);
        // This first check decides only about the stencil. When it fails, the stencil is detached,
        // so that the check at the end judges the colour alone.
        has_stencil_ = gl_->check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!has_stencil_)
            gl_->framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        // Its values are unknown after the storage is made.
        mark_ = 0;
        width_ = width;
        height_ = height;
    }
    if (gl_->check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl_->bind_framebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    return true;
}

void KeptPicture::clear(const PixelBox& box, const std::array<float, 4>& clear) {
    glEnable(GL_SCISSOR_TEST);
    // Flips the box: in a picture 600 high, rows 100 to 150 from the top start at 600 - 150 = 450
    // from the bottom.
    glScissor(box.x0, height_ - box.y1, box.x1 - box.x0, box.y1 - box.y0);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void KeptPicture::mark(std::span<const PixelBox> boxes, const std::array<float, 4>& clear) {
    // Each mark a value of its own, so that the last one's boxes need no
    // clearing: the stencil is cleared whole only once all values are used.
    glStencilMask(0xff);
    // Values run from 1 to 255, as many as eight bits hold beside 0. After mark 255 the whole
    // stencil goes back to 0 and the next mark is 1 again, so old boxes cannot match.
    if (mark_ == 0 || mark_ == 0xff) {
        glDisable(GL_SCISSOR_TEST);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        mark_ = 0;
    }
    ++mark_;
    glClearStencil(mark_);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glEnable(GL_SCISSOR_TEST);
    // Boxes may overlap: each pixel is cleared and marked all the same.
    for (const PixelBox& box : boxes) {
        if (box.empty())
            continue;
        glScissor(box.x0, height_ - box.y1, box.x1 - box.x0, box.y1 - box.y0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

void KeptPicture::restrict_to_marked(const ImDrawList*, const ImDrawCmd* cmd) {
    // Reads `mark_` when the list is drawn, not when the command was added, so the picture must
    // live until then.
    const auto* self = static_cast<const KeptPicture*>(cmd->UserCallbackData);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, self->mark_, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void KeptPicture::present() {
    gl_->bind_framebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor would cut the copy too.
    glDisable(GL_SCISSOR_TEST);
    gl_->blit_framebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_->bind_framebuffer(GL_FRAMEBUFFER, 0);
}

void KeptPicture::present(const std::vector<PixelBox>& boxes) {
    gl_->bind_framebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    for (const PixelBox& box : boxes) {
        if (box.empty())
            continue;
        // The same flip as in `clear`, giving the bottom and top edges; source and target are the
        // same rectangle, so nothing is scaled.
        const int y0 = height_ - box.y1;
        const int y1 = height_ - box.y0;
        gl_->blit_framebuffer(box.x0, y0, box.x1, y1, box.x0, y0, box.x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl_->bind_framebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace orvella::editors
