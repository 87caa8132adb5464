#include "front_buffer_copy.hpp"

#include "framebuffer_functions.hpp"

#include "orvella/core/text.hpp"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvella::editors {

namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

bool offers(const char* extensions, std::string_view name) {
    if (extensions == nullptr)
        return false;
    // Whole words: one name may be the start of another.
    const std::vector<std::string_view> names = split_white_space(extensions);
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

struct FrontBufferCopy::Functions {
    CopySubBuffer copy_sub_buffer = nullptr;
    // Where a picture is put straight onto the window; none unless the
    // rasteriser is software and the window takes its pixels as they are.
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;

    void find_put(Display* on);
};

namespace {

// A software rasteriser's pictures are in the process's memory, and its
// front buffer is the window: read back, a rectangle is put onto the window
// as its copy onto the front buffer would put it, without first being
// copied into the back buffer, which costs a second pass of its threads.
bool rasterises_in_software() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr)
        return false;
    const std::string_view name(renderer);
    return name.starts_with("llvmpipe") || name.starts_with("softpipe");
}

// The window's visual takes a pixel as 32 bits of blue, green and red bytes
// in that order, the fourth ignored: the picture read back is turned into
// that.
bool takes_bgra(const XWindowAttributes& a) {
    return a.depth == 24 && a.visual != nullptr && a.visual->red_mask == 0xff0000 &&
           a.visual->green_mask == 0xff00 && a.visual->blue_mask == 0xff;
}

} // namespace

void FrontBufferCopy::Functions::find_put(Display* on) {
    GLFWwindow* current = glfwGetCurrentContext();
    if (current == nullptr || !rasterises_in_software() || !find_gl_function(bind_framebuffer, "glBindFramebuffer"))
        return;
    const Window shown = glfwGetX11Window(current);
    XWindowAttributes attributes{};
    if (shown == 0 || XGetWindowAttributes(on, shown, &attributes) == 0 || !takes_bgra(attributes))
        return;
    gc = XCreateGC(on, shown, 0, nullptr);
    if (gc == nullptr)
        return;
    display = on;
    window = shown;
    visual = attributes.visual;
}

FrontBufferCopy::FrontBufferCopy(std::unique_ptr<Functions> glx) noexcept : glx_(std::move(glx)) {}

FrontBufferCopy::~FrontBufferCopy() {
    if (glx_->gc != nullptr)
        XFreeGC(glx_->display, glx_->gc);
}

std::unique_ptr<FrontBufferCopy> FrontBufferCopy::create() {
    // With an EGL context (Wayland, or EGL on X) there is no GLX context
    // current, and nothing here applies.
    GLXContext context = glXGetCurrentContext();
    Display* display = glXGetCurrentDisplay();
    if (context == nullptr || display == nullptr || glXGetCurrentDrawable() == 0)
        return nullptr;
    int screen = 0;
    if (glXQueryContext(display, context, GLX_SCREEN, &screen) != Success)
        return nullptr;
    if (!offers(glXQueryExtensionsString(display, screen), "GLX_MESA_copy_sub_buffer"))
        return nullptr;
    auto glx = std::make_unique<Functions>();
    glx->copy_sub_buffer = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    if (glx->copy_sub_buffer == nullptr)
        return nullptr;
    glx->find_put(display);
    return std::unique_ptr<FrontBufferCopy>(new FrontBufferCopy(std::move(glx)));
}

bool FrontBufferCopy::copy(const std::vector<PixelBox>& boxes, int width, int height) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return false;
    // The driver sizes the back buffer to the window when it is drawn into,
    // and a box outside it is an X error, which ends the program: a window
    // resized during the frame (full screen chosen in it, a window manager)
    // is shown through a swap instead.
    unsigned drawable_width = 0;
    unsigned drawable_height = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &drawable_width);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &drawable_height);
    if (static_cast<long>(drawable_width) != width || static_cast<long>(drawable_height) != height)
        return false;
    for (const PixelBox& box : boxes) {
        if (box.empty())
            continue;
        // The copy counts rows from the bottom, as OpenGL does.
        glx_->copy_sub_buffer(display, drawable, box.x0, height - box.y1, box.x1 - box.x0, box.y1 - box.y0);
    }
    // A swap would have sent its requests; a loop that waits on the
    // server's socket must not leave these in the queue.
    XFlush(display);
    return true;
}

bool FrontBufferCopy::puts() const noexcept { return glx_->gc != nullptr; }

bool FrontBufferCopy::put(unsigned framebuffer, const std::vector<PixelBox>& boxes, int width, int height) {
    Functions& f = *glx_;
    GLFWwindow* current = glfwGetCurrentContext();
    if (current == nullptr || glfwGetX11Window(current) != f.window || resize_announced(width, height))
        return false;
    f.bind_framebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    for (const PixelBox& box : boxes) {
        if (box.empty())
            continue;
        const int w = box.x1 - box.x0;
        const int h = box.y1 - box.y0;
        const auto row = static_cast<std::size_t>(w) * 4;
        const std::size_t size = row * static_cast<std::size_t>(h);
        rows_.resize(2 * size);
        unsigned char* const read = rows_.data();
        unsigned char* const shown = rows_.data() + size;
        // Read in the picture's own order, which the driver copies as it
        // is: in any other it converts through a pass of its own threads.
        glReadPixels(box.x0, height - box.y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, read);
        // OpenGL counts rows from the bottom, the window from the top; red
        // and blue trade places, a pixel a word.
        for (int y = 0; y < h; ++y) {
            const unsigned char* from = read + static_cast<std::size_t>(h - 1 - y) * row;
            unsigned char* to = shown + static_cast<std::size_t>(y) * row;
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = 0;
                std::memcpy(&p, from + 4 * x, 4);
                p = (p & 0xff00ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16;
                std::memcpy(to + 4 * x, &p, 4);
            }
        }
        XImage image{};
        image.width = w;
        image.height = h;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(shown);
        image.byte_order = LSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = 32;
        image.depth = 24;
        image.bytes_per_line = static_cast<int>(row);
        image.bits_per_pixel = 32;
        image.red_mask = f.visual->red_mask;
        image.green_mask = f.visual->green_mask;
        image.blue_mask = f.visual->blue_mask;
        if (XInitImage(&image) == 0) {
            f.bind_framebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        XPutImage(f.display, f.window, f.gc, &image, 0, 0, box.x0, box.y0, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
    }
    f.bind_framebuffer(GL_FRAMEBUFFER, 0);
    XFlush(f.display);
    return true;
}

bool FrontBufferCopy::resize_announced(int width, int height) const {
    // The server's news of the window, read without asking (asking costs a
    // round trip every frame) and left in the queue for the window's own
    // event handling. A resize not yet announced only clips the rectangles,
    // and the frame after it is drawn in full.
    struct Seen {
        Window window;
        int width;
        int height;
        bool resized;
    } seen{ glx_->window, width, height, false };
    // The last announcement counts: a window resized and back is as it was.
    const auto last_size = [](Display*, XEvent* e, XPointer data) -> Bool {
        auto* s = reinterpret_cast<Seen*>(data);
        if (e->type == ConfigureNotify && e->xconfigure.window == s->window)
            s->resized = e->xconfigure.width != s->width || e->xconfigure.height != s->height;
        return False;
    };
    XEvent unused;
    XCheckIfEvent(glx_->display, &unused, last_size, reinterpret_cast<XPointer>(&seen));
    return seen.resized;
}

} // namespace orvella::editors
