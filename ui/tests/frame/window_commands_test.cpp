// The windows' own commands: which monitor a window goes full screen on, and
// commands for windows that are not open.
#include "frame/window_commands.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Vec2;

// A monitor holds its left and top edges but not its right and bottom ones, so a point on the
// border of two neighbours belongs to exactly one. When several hold the point, the first in the
// list wins.
TEST(WindowCommands, TheMonitorHoldingTheWindowsCentre) {
    const Rect left = Rect::from_min_size({ 0, 0 }, { 1920, 1080 });
    // Starts where the left monitor ends and is 56 points shorter. At a height of 1050 the left
    // one still reaches, but nothing lies under x = 2500.
    const Rect right = Rect::from_min_size({ 1920, 0 }, { 1280, 1024 });
    const Rect unplugged{};
    struct Case {
        const char* name;
        Vec2 centre;
        std::vector<Rect> monitors;
        std::optional<std::size_t> held_by;
    };
    // The result is an index into the list as given. Monitors without a size are passed over but
    // still counted, which is why the one after the unplugged monitor is 1 and not 0.
    const Case cases[] = {
        { "on the second of two", { 2500, 400 }, { left, right }, 1 },
        { "on the first of two", { 960, 540 }, { left, right }, 0 },
        { "a left edge belongs to its monitor", { 1920, 10 }, { left, right }, 1 },
        { "just left of it, the monitor before", { 1919.5f, 10 }, { left, right }, 0 },
        { "a bottom edge does not", { 100, 1080 }, { left, right }, std::nullopt },
        { "below the shorter monitor", { 2500, 1050 }, { left, right }, std::nullopt },
        { "mirrored monitors: the first", { 100, 100 }, { left, left }, 0 },
        { "a monitor without a mode holds nothing", { 0, 0 }, { unplugged, left }, 1 },
        { "off every screen", { -5, 100 }, { left, right }, std::nullopt },
        { "no monitors", { 100, 100 }, {}, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitor_holding(c.centre, c.monitors), c.held_by);
    }
}

// A command names a pane or, with no pane, the main window. The finder turns a pane into its
// window, and a null answer drops that command without touching the main window.
TEST(WindowCommands, ACommandForAPaneWithoutAWindowIsDroppedAndTheMainWindowKeepsItsState) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    editors::NativeWindowOptions options;
    options.size = { 700, 500 };
    auto opened = editors::NativeWindow::open(options);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    editors::NativeWindow& window = **opened;

    std::vector<Pane> asked;
    // Notes every pane it is asked for and answers that none has a window.
    const auto pane_window = [&](Pane pane) -> editors::NativeWindow* {
        asked.push_back(pane);
        return nullptr;
    };
    apply_window_commands({ { WindowCommand::Kind::Restore, Pane::Mixer, true },
                            { WindowCommand::Kind::Fullscreen, Pane::PianoRoll, true },
                            { WindowCommand::Kind::Restore, std::nullopt, true },
                            { WindowCommand::Kind::Focus, std::nullopt, true } },
                          window, pane_window, true);
    // Two entries for four commands: the finder is not asked about the main window.
    EXPECT_EQ(asked, (std::vector<Pane>{ Pane::Mixer, Pane::PianoRoll }));
    EXPECT_FALSE(window.fullscreen());
    EXPECT_EQ(window.inner_size(), (Vec2{ 700, 500 }));

    // Without a finder the pane's commands go too; the main window's run.
    apply_window_commands({ { WindowCommand::Kind::Fullscreen, Pane::Mixer, true },
                            { WindowCommand::Kind::Fullscreen, std::nullopt, true } },
                          window, {}, true);
    EXPECT_TRUE(window.fullscreen());
    // The last field of the command is the state wanted, so the same kind of command also leaves
    // full screen.
    apply_window_commands({ { WindowCommand::Kind::Fullscreen, std::nullopt, false } }, window, {}, true);
    EXPECT_FALSE(window.fullscreen());
}

} // namespace
} // namespace orvella::ui
