/*
 * Asks the X server for the monitors and works out where a window on another screen should go.
 * list_monitors reads rectangles in pixels, monitors_in_points divides them by the native scale,
 * and second_screen_placement divides by the zoom as well. Rectangles must be in the same unit
 * before they are compared: zoomed_window_rect brings a window's pixels to the zoomed points that
 * second_screen_placement works in.
 */
#include "orvella/ui/frame/screens.hpp"

#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/frame/run_window.hpp"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

namespace orvella::ui {

namespace {

struct ConnectionClose {
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionClose>;

// XCB hands out replies allocated with malloc, so they are released with free and not with delete.
template <typename Reply>
using ReplyBox = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyBox<Reply> boxed(Reply* reply) {
    return ReplyBox<Reply>(reply, &std::free);
}

// Counts `number` down while walking the roots, so 0 gives the first screen; a number past the
// last gives null.
xcb_screen_t* default_screen(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem > 0; --number, xcb_screen_next(&it)) {
        if (number == 0)
            return it.data;
    }
    return nullptr;
}

// Scales below a quarter (or not numbers) would blow the rectangles up.
} // namespace

// Any failure on the way gives an empty list, which callers cannot tell from a display without
// active monitors.
std::vector<MonitorPixels> list_monitors() {
    std::vector<MonitorPixels> monitors;
    int screen_number = 0;
    // xcb_connect always returns an object to free, even a failed one.
    Connection connection(xcb_connect(nullptr, &screen_number));
    if (!connection || xcb_connection_has_error(connection.get()) != 0)
        return monitors;
    xcb_screen_t* screen = default_screen(connection.get(), screen_number);
    if (screen == nullptr)
        return monitors;
    // The extension data belongs to the connection and must not be freed, so it is not boxed like
    // the replies.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection.get(), &xcb_randr_id);
    if (randr == nullptr || randr->present == 0)
        return monitors;
    auto resources = boxed(xcb_randr_get_screen_resources_current_reply(
        connection.get(), xcb_randr_get_screen_resources_current(connection.get(), screen->root), nullptr));
    if (!resources)
        return monitors;
    // The array lies inside the `resources` reply, which therefore has to live until the requests
    // below are sent.
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    // All the CRTCs are asked at once and the answers read in order: one
    // round trip however many CRTCs the screen has.
    std::vector<xcb_randr_get_crtc_info_cookie_t> cookies;
    cookies.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_crtc_info(connection.get(), crtcs[i], XCB_CURRENT_TIME));
    for (const xcb_randr_get_crtc_info_cookie_t cookie : cookies) {
        auto info = boxed(xcb_randr_get_crtc_info_reply(connection.get(), cookie, nullptr));
        if (!info)
            continue;
        // A CRTC that drives nothing has no outputs or no size and is not a monitor.
        if (info->width == 0 || info->height == 0 || info->num_outputs == 0)
            continue;
        monitors.push_back({ static_cast<float>(info->x), static_cast<float>(info->y),
                             static_cast<float>(info->width), static_cast<float>(info->height) });
    }
    // If the connection broke while the answers were read, the list may be short; an empty one is
    // returned instead of a part.
    if (xcb_connection_has_error(connection.get()) != 0)
        monitors.clear();
    return monitors;
}

std::vector<editors::Rect> monitors_in_points(const std::vector<MonitorPixels>& monitors,
                                              std::optional<float> native_pixels_per_point, bool on_x11) {
    std::vector<editors::Rect> points;
    if (!on_x11)
        return points;
    // With a factor of 2, a monitor 3840 pixels wide at x = 3840 becomes 1920 points wide at x =
    // 1920.
    const float factor = editors::native_point_factor(native_pixels_per_point);
    points.reserve(monitors.size());
    for (const MonitorPixels& m : monitors)
        points.push_back(editors::Rect::from_min_size({ m.x / factor, m.y / factor },
                                                      { m.width / factor, m.height / factor }));
    return points;
}

// Each call opens its own connection to the X server and waits for answers, so the check for an
// X11 window comes first.
std::vector<editors::Rect> screens(const editors::Ui& ui) {
    if (!window_on_x11())
        return {};
    return monitors_in_points(list_monitors(), ui.input().native_pixels_per_point, true);
}

// `window` has to be in zoomed points. With a factor of 1, monitors spanning x 0 to 1920 and 1920
// to 3840 and a window centred at x = 900, the second is picked and the position is 1960, 40.
std::optional<WindowState> second_screen_placement(const std::vector<editors::Rect>& monitors, float zoom,
                                                   std::optional<editors::Rect> window) {
    if (monitors.size() < 2)
        return std::nullopt;
    // The zoom's share alone: the monitors are in unzoomed points already.
    const float factor = editors::window_units_per_point(std::nullopt, zoom);
    std::vector<editors::Rect> zoomed;
    zoomed.reserve(monitors.size());
    for (const editors::Rect& m : monitors)
        zoomed.push_back({ { m.min.x / factor, m.min.y / factor }, { m.max.x / factor, m.max.y / factor } });
    // The second monitor stands when no window is given, and also when every monitor contains its
    // centre, as mirrored ones do.
    const editors::Rect* picked = &zoomed[1];
    if (window) {
        const editors::Vec2 centre = window->center();
        for (const editors::Rect& m : zoomed) {
            if (!m.contains(centre)) {
                picked = &m;
                break;
            }
        }
    }
    // The position 40 points inside the monitor says which screen is meant; the size is there for
    // when the window is no longer maximized.
    WindowState state;
    state.position = std::pair{ picked->min.x + 40.0f, picked->min.y + 40.0f };
    state.size = { 1100.0f, 560.0f };
    state.maximized = true;
    return state;
}

editors::Rect zoomed_window_rect(editors::Rect outer_pixels, std::optional<float> native_pixels_per_point,
                                 float zoom) noexcept {
    const float factor = editors::window_units_per_point(native_pixels_per_point, zoom);
    return { { outer_pixels.min.x / factor, outer_pixels.min.y / factor },
             { outer_pixels.max.x / factor, outer_pixels.max.y / factor } };
}

} // namespace orvella::ui
