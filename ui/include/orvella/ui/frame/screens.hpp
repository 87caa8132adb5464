#pragma once
/** The desktop's monitors as the X server's RandR extension lists them, in
    the toolkit's points, and where the Mixer's own window goes when the
    layout puts it on the second screen.

    Nothing is kept between calls: each listing asks the server again, so a
    monitor plugged in or switched off is seen at the next call.  [ui] */

#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/windows/setup_state.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** One active CRTC's rectangle, pixels of the X screen. */
struct MonitorPixels {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const MonitorPixels&, const MonitorPixels&) = default;
};

/** The monitors of the display named by DISPLAY, in the order of the
    screen's CRTCs: those with a size that drive at least one output. One
    connection per call, closed before returning; any failure (no display,
    no RandR, a request refused, a broken connection) gives an empty list.  [any] */
std::vector<MonitorPixels> list_monitors();

/** `monitors` in points (divided by `editors::native_point_factor`); empty when the
    windows do not run on X11.  [any] */
std::vector<editors::Rect> monitors_in_points(const std::vector<MonitorPixels>& monitors,
                                              std::optional<float> native_pixels_per_point, bool on_x11);

/** The monitors in unzoomed points, from this frame's native scale;
    empty unless the main window runs on X11.  [ui] */
std::vector<editors::Rect> screens(const editors::Ui& ui);

/** The Mixer window's placement for the two-screen layout: maximized,
    1100 × 560, 40 points in from the top left corner of the first monitor
    that does not hold the main window's centre (the second when all do, or
    when the window's rectangle is unknown). `monitors` are in unzoomed
    points and are divided by `zoom` (raised to 0.25 when smaller) to meet
    `window`, which includes it. Fewer than two monitors: none.  [any] */
std::optional<WindowState> second_screen_placement(const std::vector<editors::Rect>& monitors, float zoom,
                                                   std::optional<editors::Rect> window);

/** The main window's outer rectangle in zoomed points: desktop pixels
    over the native scale of this frame and over `zoom`.  [any] */
editors::Rect zoomed_window_rect(editors::Rect outer_pixels, std::optional<float> native_pixels_per_point,
                                 float zoom) noexcept;

} // namespace orvella::ui
