/*
 * Keeps a frame's pixels in an offscreen framebuffer, so that a later frame can redraw some boxes
 * and leave the rest. A frame runs bind(), clear() for the boxes to redraw, the drawing itself,
 * then present(), which copies to the window's framebuffer and leaves that one bound. All of it,
 * the destructor included, needs the context in which create() looked up the functions to be
 * current.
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
    return std::unique_ptr<KeptPicture>(new KeptPicture(std::move(gl)));
}

KeptPicture::~KeptPicture() {
    if (framebuffer_ != 0)
        gl_->delete_framebuffers(1, &framebuffer_);
    if (colour_ != 0)
        gl_->delete_renderbuffers(1, &colour_);
}

bool KeptPicture::bind(int width, int height) {
    if (framebuffer_ == 0) {
        gl_->gen_framebuffers(1, &framebuffer_);
        gl_->gen_renderbuffers(1, &colour_);
    }
    gl_->bind_framebuffer(GL_FRAMEBUFFER, framebuffer_);
    // New storage has undefined contents, so after a size change the whole picture has to be drawn
    // again.
    if (width != width_ || height != height_) {
        gl_->bind_renderbuffer(GL_RENDERBUFFER, colour_);
        gl_->renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl_->framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        width_ = width;
        height_ = height;
    }
    if (gl_->check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // The window's framebuffer is bound again, so a caller that gets false can draw to it
        // directly.
        gl_->bind_framebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    return true;
}

void KeptPicture::clear(const PixelBox& box, const std::array<float, 4>& clear) {
    glEnable(GL_SCISSOR_TEST);
    // Boxes count rows from the top, OpenGL from the bottom: in a picture 600 high, rows 100 to
    // 150 start at 450. glClear() obeys the scissor, so pixels outside the box survive.
    glScissor(box.x0, height_ - box.y1, box.x1 - box.x0, box.y1 - box.y0);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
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
        const int y0 = height_ - box.y1;
        const int y1 = height_ - box.y0;
        gl_->blit_framebuffer(box.x0, y0, box.x1, y1, box.x0, y0, box.x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl_->bind_framebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace orvella::editors
