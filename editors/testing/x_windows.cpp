#include <orvella/editors_testing/harness.hpp>

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace orvella::editors::testing {

unsigned long find_window_by_class(Display* d, const char* wanted) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XClassHint hint{};
        if (XGetClassHint(d, children[i], &hint) != 0) {
            if (hint.res_class != nullptr && std::string(hint.res_class) == wanted)
                found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

bool close_window_of_class(const char* window_class, int limit_ms) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    ::Window w = 0;
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < until) {
        w = find_window_by_class(d, window_class);
        XWindowAttributes a{};
        shown = w != 0 && XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable;
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (shown)
        ask_window_to_close(d, w);
    XCloseDisplay(d);
    return shown;
}

bool window_manager_holds_screen(int limit_ms) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(d));
    const Atom manager = XInternAtom(d, selection.c_str(), False);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    bool held = false;
    while (!(held = XGetSelectionOwner(d, manager) != None) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(d);
    return held;
}

void ask_window_to_close(Display* d, unsigned long window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

void ask_window_to_close(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return;
    ask_window_to_close(d, window);
    XCloseDisplay(d);
}

WindowLook look_at_window(unsigned long window) {
    WindowLook look;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return look;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr)
        look.title.assign(reinterpret_cast<const char*>(data), items);
    if (data != nullptr)
        XFree(data);
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, window, &a) != 0) {
        look.width = a.width;
        look.height = a.height;
    }
    XSizeHints sizes{};
    long supplied = 0;
    if (XGetWMNormalHints(d, window, &sizes, &supplied) != 0 && (sizes.flags & PMinSize) != 0) {
        look.min_width = sizes.min_width;
        look.min_height = sizes.min_height;
    }
    XCloseDisplay(d);
    return look;
}

std::vector<std::uint8_t> shown_pixels(GLFWwindow* window, int width, int height) {
    Display* display = glfwGetX11Display();
    glFinish();
    XSync(display, False);
    std::vector<std::uint8_t> rgb;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, glfwGetX11Window(window), &attributes) ||
        attributes.width != width || attributes.height != height)
        return rgb;
    XImage* image = XGetImage(display, glfwGetX11Window(window), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            for (unsigned long mask : { image->red_mask, image->green_mask, image->blue_mask }) {
                unsigned long v = p & mask;
                for (unsigned long m = mask; m != 0 && (m & 1) == 0; m >>= 1)
                    v >>= 1;
                rgb.push_back(static_cast<std::uint8_t>(v));
            }
        }
    XDestroyImage(image);
    return rgb;
}

std::string pixel_differences(const std::vector<std::uint8_t>& a,
                              const std::vector<std::uint8_t>& b, int width, int levels) {
    if (a.size() != b.size() || a.empty())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    const auto row = static_cast<std::size_t>(width);
    std::size_t count = 0;
    std::string first;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        const auto near = [&](std::size_t c) {
            return std::abs(int{ a[c] } - int{ b[c] }) <= levels;
        };
        if (near(i) && near(i + 1) && near(i + 2))
            continue;
        if (count++ == 0) {
            const std::size_t p = i / 3;
            first = " first at x " + std::to_string(p % row) + ", row from the top " +
                    std::to_string(p / row);
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ," + first;
}

} // namespace orvella::editors::testing
