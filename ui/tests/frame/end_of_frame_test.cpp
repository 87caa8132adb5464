/*
 * Drives end_frame one frame at a time against a scripted host and compares the ordered calls it
 * makes with the expected ones. Frame holds the host, the housekeeping state, the kept placement
 * and a layout store that reads and writes Frame's own fields. A test changes what the host or the
 * layout reports, then calls run, which moves the clock and returns the calls of that frame alone.
 * Time passes only through run, so long waits cost no real time.
 */
#include "orvella/ui/frame/end_of_frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

// A window and clock run by the test; every call of the sequence is noted.
class ScriptedHost final : public FrameHost {
public:
    Clock::time_point clock{};
    std::optional<WindowState> placement{};
    bool keyboard = false;
    std::vector<std::string> calls{};

    Clock::time_point now() const override { return clock; }
    std::optional<WindowState> viewport_window_state(const std::optional<WindowState>&) const override {
        return placement;
    }
    bool keyboard_wanted() const override { return keyboard; }
    void maximize() override { calls.emplace_back("maximize"); }
    void repaint() override { calls.emplace_back("repaint"); }
    void repaint_after(std::chrono::milliseconds d) override { calls.push_back("after " + std::to_string(d.count())); }
    void raise_host_window() override { calls.emplace_back("raise"); }
};

struct Frame {
    ScriptedHost host;
    FrameHousekeeping state;
    std::optional<WindowState> window;
    std::optional<std::string> layout = "tree-a";
    std::vector<std::optional<std::string>> saves;
    // Both lambdas hold this: the store reads the layout as it stands at the call, and a copied
    // Frame would still write into the one it came from.
    LayoutStore store{ [this] { return layout; },
                       [this](std::optional<std::string> text) {
                           state.saved_layout_text = text;
                           saves.push_back(std::move(text));
                       } };

    std::vector<std::string> run(std::chrono::milliseconds step = 16ms) {
        host.calls.clear();
        host.clock += step;
        end_frame(state, window, host, store, 250ms);
        return host.calls;
    }
};

using Calls = std::vector<std::string>;

// A countdown of 3 gives two frames that only ask for another, then one that maximizes. The host
// reports a placement throughout, yet it is kept only from the fourth frame.
TEST(EndOfFrame, MaximizesOnTheThirdFrameWithoutRecordingPlacement) {
    Frame f;
    f.state.maximize_countdown = 3;
    f.host.placement = WindowState{ { 1280, 800 }, std::pair{ 0.0f, 0.0f }, false };
    EXPECT_EQ(f.run(), (Calls{ "repaint", "after 250" }));
    EXPECT_EQ(f.run(), (Calls{ "repaint", "after 250" }));
    EXPECT_EQ(f.run(), (Calls{ "maximize", "repaint", "after 250" }));
    EXPECT_FALSE(f.window.has_value());
    EXPECT_EQ(f.run(), (Calls{ "after 250" }));
    EXPECT_EQ(f.window, f.host.placement);
}

TEST(EndOfFrame, PlacementChangesAreKeptInMemory) {
    struct Case { const char* name; std::optional<WindowState> reported; std::optional<WindowState> kept; };
    const WindowState stored{ { 1000, 700 }, std::pair{ 10.0f, 20.0f }, false };
    const Case cases[] = {
        { "moved", WindowState{ { 1000, 700 }, std::pair{ 11.0f, 20.0f }, false },
          WindowState{ { 1000, 700 }, std::pair{ 11.0f, 20.0f }, false } },
        { "position lost", WindowState{ { 1000, 700 }, std::nullopt, false },
          WindowState{ { 1000, 700 }, std::nullopt, false } },
        { "maximized", WindowState{ { 1000, 700 }, std::pair{ 10.0f, 20.0f }, true },
          WindowState{ { 1000, 700 }, std::pair{ 10.0f, 20.0f }, true } },
        { "nothing reported", std::nullopt, stored },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.state.saved_layout_text = f.layout;
        f.window = stored;
        f.host.placement = c.reported;
        // Three seconds exceed the two-second layout interval; with the layout already marked as
        // saved, an entry in saves could only come from the placement.
        f.run(3s);
        EXPECT_EQ(f.window, c.kept);
        EXPECT_TRUE(f.saves.empty()) << "a placement alone writes no file";
    }
}

TEST(EndOfFrame, LayoutIsSavedOnceTwoSecondsAfterItChanged) {
    Frame f;
    f.state.saved_layout_text = f.layout;
    f.state.last_layout_check = f.host.clock;
    // 300 frames of 16 ms make 4.8 s, more than two whole intervals.
    for (int i = 0; i < 300; ++i)
        f.run();
    EXPECT_TRUE(f.saves.empty()) << "an unchanged layout is never stored";

    f.layout = "tree-b";
    const auto changed_at = f.host.clock;
    // The 5 s bound ends the loop if nothing is saved, so the size check below fails instead of
    // the test hanging.
    while (f.saves.empty() && f.host.clock - changed_at < 5s)
        f.run();
    ASSERT_EQ(f.saves.size(), 1u);
    EXPECT_EQ(f.saves.front(), "tree-b");
    EXPECT_LE(f.host.clock - changed_at, 2s);
    for (int i = 0; i < 300; ++i)
        f.run();
    EXPECT_EQ(f.saves.size(), 1u);

    // A layout that can no longer be written differs from a saved text too.
    f.layout.reset();
    f.run(2s);
    ASSERT_EQ(f.saves.size(), 2u);
    EXPECT_EQ(f.saves.back(), std::nullopt);
}

TEST(EndOfFrame, KeyboardHeldRaisesTheWindowOnceOnTheThirdFrame) {
    Frame f;
    f.state.saved_layout_text = f.layout;
    f.host.keyboard = true;
    // The first two frames ask for a repaint so that the third need not wait out the 250 ms; from
    // the fourth on, a held keyboard asks for nothing more.
    const std::vector<Calls> held = {
        { "repaint", "after 250" }, { "repaint", "after 250" }, { "raise", "after 250" }, { "after 250" },
    };
    for (const auto& expected : held) {
        EXPECT_EQ(f.run(), expected);
        EXPECT_TRUE(keyboard_taken());
    }
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(f.run(), (Calls{ "after 250" }));
    // One frame without the keyboard starts the count over, so the next hold needs three frames of
    // its own before it raises.
    f.host.keyboard = false;
    EXPECT_EQ(f.run(), (Calls{ "after 250" }));
    EXPECT_FALSE(keyboard_taken());
    f.host.keyboard = true;
    f.run();
    f.run();
    EXPECT_EQ(f.run(), (Calls{ "raise", "after 250" })) << "taken again: raised again";
}

} // namespace
} // namespace orvella::ui
