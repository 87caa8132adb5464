#include "front_buffer_copy.hpp"

#include "orvella/core/text.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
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
};

FrontBufferCopy::FrontBufferCopy(std::unique_ptr<Functions> glx) noexcept : glx_(std::move(glx)) {}

FrontBufferCopy::~FrontBufferCopy() = default;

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

} // namespace orvella::editors
