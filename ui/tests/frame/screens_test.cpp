// The desktop's monitors as real X servers list them (Xvfb, and Xorg's
// dummy driver with a second output switched on and off through xrandr),
// their conversion to points, the Mixer's place on the second screen and
// the setup assistant's proposed layout.
#include "orvella/ui/frame/screens.hpp"

#include "support/app_rig.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::testing::XServer;

/** DISPLAY as a test sets it, put back when the test ends. */
class DisplayKept {
public:
    // Copies the value, since a pointer from getenv may not outlive the next setenv. An unset
    // variable leaves before_ empty, which differs from one set to an empty string.
    DisplayKept() {
        if (const char* d = std::getenv("DISPLAY"))
            before_ = d;
    }
    // Each test declares its guard before its servers, so this runs after they are gone and has
    // the last word on DISPLAY.
    ~DisplayKept() {
        if (before_)
            setenv("DISPLAY", before_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    std::optional<std::string> before_;
};

TEST(ListMonitors, XvfbWithOneScreenRandrOffAndNoDisplay) {
    DisplayKept kept;
    {
        XServer server("Xvfb", { "-screen", "0", "1920x1080x24" });
        ASSERT_TRUE(server.running()) << server.error();
        EXPECT_EQ(list_monitors(), (std::vector<MonitorPixels>{ { 0, 0, 1920, 1080 } }));
    }
    {
        // The same screen as above with the extension turned off, so the empty list comes from the
        // lack of RandR and not from the lack of a monitor.
        XServer server("Xvfb", { "-screen", "0", "1920x1080x24", "-extension", "RANDR" });
        ASSERT_TRUE(server.running()) << server.error();
        EXPECT_TRUE(list_monitors().empty()) << "a server without RandR lists none";
    }
    unsetenv("DISPLAY");
    EXPECT_TRUE(list_monitors().empty());
    setenv("DISPLAY", ":9999", 1);
    EXPECT_TRUE(list_monitors().empty()) << "no server on that display";
}

// DISPLAY names a private server only while it runs: one left naming a
// server that went may name another process's later, display numbers
// being reused, and a test after it would list that server's monitors.
TEST(ListMonitors, APrivateServerPutsDisplayBackAsItWas) {
    DisplayKept kept;
    // Both starting states count: a variable that was set must get its value back, and one that
    // was unset must be unset again, not empty.
    for (const std::optional<std::string>& before : { std::optional<std::string>(":9999"), std::optional<std::string>() }) {
        SCOPED_TRACE(before.value_or("unset"));
        if (before)
            setenv("DISPLAY", before->c_str(), 1);
        else
            unsetenv("DISPLAY");
        {
            XServer server("Xvfb", { "-screen", "0", "1920x1080x24" });
            ASSERT_TRUE(server.running()) << server.error();
            // Shows that DISPLAY did name the private server in between; without this the check
            // below would also pass if it had not been touched.
            EXPECT_EQ(list_monitors(), (std::vector<MonitorPixels>{ { 0, 0, 1920, 1080 } }));
        }
        // A null pointer becomes nullopt, so unset and empty stay apart in the comparison.
        const char* after = std::getenv("DISPLAY");
        EXPECT_EQ(after != nullptr ? std::optional<std::string>(after) : std::nullopt, before);
    }
}

TEST(ListMonitors, XorgDummyWithASecondOutputSwitchedOnAndOff) {
    DisplayKept kept;
    editors::testing::DummyXorg server;
    if (!server.running())
        GTEST_SKIP() << "no Xorg dummy server: " << server.error();
    ASSERT_TRUE(server.two_outputs());
    // The second output starts at x 1920, where the first ends.
    EXPECT_EQ(list_monitors(), (std::vector<MonitorPixels>{ { 0, 0, 1920, 1080 }, { 1920, 0, 1920, 1080 } }));
    // Switched off, the output's CRTC stays in the list with no size.
    ASSERT_TRUE(server.second_output_off());
    EXPECT_EQ(list_monitors(), (std::vector<MonitorPixels>{ { 0, 0, 1920, 1080 } }));
}

// Compares the count first: the ASSERT leaves this helper on a mismatch, so the loop cannot read
// past the shorter list. The caller goes on to its next case.
void expect_rects(const std::vector<Rect>& got, const std::vector<Rect>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(got[i].min.x, want[i].min.x);
        EXPECT_FLOAT_EQ(got[i].min.y, want[i].min.y);
        EXPECT_FLOAT_EQ(got[i].max.x, want[i].max.x);
        EXPECT_FLOAT_EQ(got[i].max.y, want[i].max.y);
    }
}

TEST(MonitorsInPoints, DividedByTheNativeScaleAndNoneOffX11) {
    const std::vector<MonitorPixels> two{ { 0, 0, 3840, 2160 }, { 3840, 100, 1920, 1080 } };
    struct Case {
        const char* name;
        std::optional<float> scale;
        bool x11;
        std::vector<Rect> points;
    };
    // At scale 2 the second monitor's right edge is (3840 + 1920) / 2 = 2880 and its bottom (100 +
    // 1080) / 2 = 590. An unknown scale counts as 1. Scales below a quarter, and NaN, count as
    // 0.25, so 3840 pixels become 15360 points. Off X11 the list is empty whatever the scale.
    const Case cases[] = {
        { "scale 2", 2.0f, true, { { { 0, 0 }, { 1920, 1080 } }, { { 1920, 50 }, { 2880, 590 } } } },
        { "scale unknown", std::nullopt, true, { { { 0, 0 }, { 3840, 2160 } }, { { 3840, 100 }, { 5760, 1180 } } } },
        { "scale below a quarter", 0.1f, true,
          { { { 0, 0 }, { 15360, 8640 } }, { { 15360, 400 }, { 23040, 4720 } } } },
        { "scale not a number", std::numeric_limits<float>::quiet_NaN(), true,
          { { { 0, 0 }, { 15360, 8640 } }, { { 15360, 400 }, { 23040, 4720 } } } },
        { "not on X11", 1.0f, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rects(monitors_in_points(two, c.scale, c.x11), c.points);
    }
}

// The place is the corner of the monitor that does not hold the window's centre, plus 40 points
// each way. Corners are divided by the zoom, the 40 points are not: at zoom 2 the second monitor
// gives 1920 / 2 + 40 = 1000.
TEST(SecondScreenPlacement, TheOtherMonitorMaximizedFortyPointsIn) {
    const Rect first{ { 0, 0 }, { 1920, 1080 } };
    const Rect second{ { 1920, 0 }, { 3840, 1080 } };
    struct Case {
        const char* name;
        std::vector<Rect> monitors;
        float zoom;
        std::optional<Rect> window;
        std::optional<std::pair<float, float>> at; ///< none: no placement
    };
    // The odd cases settle ties. Mirrored monitors both hold the centre, and a place is still
    // given. With the window unknown the second entry of the list is used, here the rectangle at
    // 0. A centre at x 1920 lies on both monitors; the window then counts as on the first and the
    // second is chosen.
    const Case cases[] = {
        { "window on the first", { first, second }, 1.0f, Rect{ { 100, 100 }, { 900, 700 } }, std::pair{ 1960.0f, 40.0f } },
        { "window on the second", { first, second }, 1.0f, Rect{ { 2000, 100 }, { 2900, 700 } }, std::pair{ 40.0f, 40.0f } },
        { "mirrored monitors", { first, first }, 1.0f, Rect{ { 100, 100 }, { 900, 700 } }, std::pair{ 40.0f, 40.0f } },
        { "window unknown", { second, first }, 1.0f, std::nullopt, std::pair{ 40.0f, 40.0f } },
        { "centre on the shared edge belongs to both", { first, second }, 1.0f, Rect{ { 1820, 0 }, { 2020, 100 } },
          std::pair{ 1960.0f, 40.0f } },
        { "zoomed", { first, second }, 2.0f, Rect{ { 10, 10 }, { 100, 100 } }, std::pair{ 1000.0f, 40.0f } },
        { "one monitor", { first }, 1.0f, Rect{ { 10, 10 }, { 100, 100 } }, std::nullopt },
        { "none", {}, 1.0f, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WindowState> placed = second_screen_placement(c.monitors, c.zoom, c.window);
        // With fewer than two monitors there is no other one to go to, so no placement is the
        // right answer.
        if (!c.at) {
            EXPECT_FALSE(placed);
            continue;
        }
        ASSERT_TRUE(placed);
        // Size and maximized flag are the same in every case that yields a placement; the position
        // alone depends on the monitors.
        EXPECT_EQ(*placed, (WindowState{ { 1100, 560 }, c.at, true }));
    }
}

// Chains the conversions: pixels to points by the native scale, then points to zoomed points. The
// monitor's edge goes 3840 / 2 = 1920, then 1920 / 1.5 = 1280.
TEST(SecondScreenPlacement, NativeScaleTwoAndZoomOneAndAHalf) {
    const std::vector<Rect> points =
        monitors_in_points({ { 0, 0, 3840, 2160 }, { 3840, 0, 3840, 2160 } }, 2.0f, true);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0].width(), 1920);
    // The window's frame in pixels, as the main window reports it.
    const Rect window = zoomed_window_rect({ { 200, 200 }, { 1800, 1400 } }, 2.0f, 1.5f);
    // 1800 pixels / (2 * 1.5) = 600, so the window's rectangle is in the same zoomed points as the
    // placement and its centre lies on the first monitor.
    EXPECT_FLOAT_EQ(window.max.x, 600);
    const std::optional<WindowState> placed = second_screen_placement(points, 1.5f, window);
    ASSERT_TRUE(placed);
    ASSERT_TRUE(placed->position);
    EXPECT_FLOAT_EQ(placed->position->first, 1280 + 40) << "the second monitor starts 1280 zoomed points in";
}

TEST(SetupAssistant, ProposesTheLayoutFromTheMonitorsAndStartsAfresh) {
    struct Case {
        std::size_t monitors;
        LayoutPreset layout;
    };
    // The step is between one and two monitors; 0 and 3 show that the ends behave like their
    // neighbours.
    for (const Case c : { Case{ 0, LayoutPreset::Classic }, Case{ 1, LayoutPreset::Classic },
                          Case{ 2, LayoutPreset::TwoScreens }, Case{ 3, LayoutPreset::TwoScreens } }) {
        SCOPED_TRACE(c.monitors);
        SetupAssistantState setup;
        setup.names = std::vector<std::string>{ "Ada" };
        // The state is filled with leftovers that differ from what a fresh start gives, so each
        // check below fails if open_setup leaves its member alone.
        setup.step = 3;
        setup.check_updates = false;
        setup.layout = LayoutPreset::Uncluttered;
        // All the rectangles are alike, so the proposal can depend on nothing but how many there
        // are.
        open_setup(setup, std::vector<Rect>(c.monitors, Rect{ { 0, 0 }, { 10, 10 } }));
        EXPECT_EQ(setup.monitors.size(), c.monitors);
        EXPECT_EQ(setup.layout, c.layout);
        EXPECT_FALSE(setup.names);
        EXPECT_EQ(setup.step, 0u);
        EXPECT_TRUE(setup.open);
        EXPECT_TRUE(setup.check_updates);
    }
}

TEST(SetupAssistant, TheAppOffX11ProposesClassic) {
    test::AppRig rig;
    App app = rig.make();
    // Set to the other proposal first, so that Classic at the end must come from start_setup and
    // not from a default.
    app.setup_mut().layout = LayoutPreset::TwoScreens;
    const editors::Ui ui;
    app.start_setup(ui);
    EXPECT_TRUE(app.setup().open);
    // No monitors are known here, the same as the case of 0 above, which leads to Classic.
    EXPECT_TRUE(app.setup().monitors.empty());
    EXPECT_EQ(app.setup().layout, LayoutPreset::Classic);
}

} // namespace
} // namespace orvella::ui
