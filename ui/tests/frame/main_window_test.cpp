/*
 * Checks how the main window's start options follow from a size text and the saved placement, when
 * the window runs on X11, and how held modifier keys reach wheel turns over a window without
 * focus. The first tests are tables, each row independent of the others. The carry tests run one
 * ModifierCarry through several apply calls, so each step relies on the memory left by the steps
 * before it and their order matters. apply edits the event list it is given, so the tests compare
 * that same vector afterwards.
 */
#include "orvella/ui/frame/main_window.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Modifiers;
using Kind = InputEvent::Kind;
using Size = std::pair<float, float>;

// A text counts when it is two positive finite numbers joined by a lower-case x with nothing
// around them; fractions pass. "0x10" is refused as a width of zero and must not be read as a
// hexadecimal number. "1e400x900" is refused because 1e400 does not fit a float.
TEST(MainWindow, SizeFromTheEnvironmentText) {
    struct Case { const char* text; std::optional<Size> size; };
    const Case cases[] = {
        { "1600x900", Size{ 1600, 900 } },
        { "1600.5x900.25", Size{ 1600.5f, 900.25f } },
        { "1600x900x3", std::nullopt },
        { "1600X900", std::nullopt },
        { "1600 x 900", std::nullopt },
        { " 1600x900", std::nullopt },
        { "infx900", std::nullopt },
        { "1600xnan", std::nullopt },
        { "-5x10", std::nullopt },
        { "0x10", std::nullopt },
        { "x900", std::nullopt },
        { "1600x", std::nullopt },
        { "1600", std::nullopt },
        { "", std::nullopt },
        { "1e400x900", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(window_size_from_text(c.text), c.size);
    }
}

// The size text replaces the saved placement as a whole: with "1600x900" given, saved_max adds
// neither its size nor its maximized flag. A text that does not parse counts as no text, so "1600
// x 900" at a first start still gives 1280 by 800.
TEST(MainWindow, OptionsFollowTheEnvironmentThenTheSavedPlacement) {
    const WindowState saved_plain{ { 1000, 700 }, std::pair{ 30.0f, 40.0f }, false };
    const WindowState saved_max{ { 1000, 700 }, std::nullopt, true };
    struct Case {
        const char* name;
        std::optional<WindowState> saved;
        std::optional<std::string_view> env;
        Size size;
        std::optional<Size> position;
        bool maximized;
        // 0 where a size must stand, from the text or from a plain saved state; 3 at a first start
        // and for a state saved as maximized.
        int countdown;
    };
    const Case cases[] = {
        { "first start", std::nullopt, std::nullopt, { 1280, 800 }, std::nullopt, false, 3 },
        { "bad size text is ignored", std::nullopt, "1600 x 900", { 1280, 800 }, std::nullopt, false, 3 },
        { "saved plain", saved_plain, std::nullopt, { 1000, 700 }, Size{ 30, 40 }, false, 0 },
        { "saved maximized", saved_max, std::nullopt, { 1000, 700 }, std::nullopt, true, 3 },
        { "size wins over saved", saved_max, "1600x900", { 1600, 900 }, std::nullopt, false, 0 },
        { "size wins at first start", std::nullopt, "1600x900", { 1600, 900 }, std::nullopt, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiPrefs prefs;
        prefs.window = c.saved;
        const auto o = main_window_options(prefs, c.env);
        EXPECT_EQ(o.title, "Orvella");
        EXPECT_EQ(o.app_id, "orvella");
        EXPECT_EQ(o.min_size, (Size{ 800, 500 }));
        EXPECT_EQ(o.size, c.size);
        EXPECT_EQ(o.position, c.position);
        EXPECT_EQ(o.maximized, c.maximized);
        EXPECT_EQ(o.maximize_countdown, c.countdown);
    }
}

TEST(MainWindow, ASavedSizeNoWindowCanHaveOpensAsAtAFirstStart) {
    // Each of these stopped every start: GLFW aborted on the first four and
    // refused the window on the last two.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // One bad component spoils the size, as in 1000 by NaN. The accepted range starts above 0.5
    // and ends below 100000; the table further down shows that 1 and 16384 are still inside it.
    const Size bad[] = { { nan, nan }, { inf, inf }, { 1e30f, 1e30f }, { -500, -500 },
                         { 0, 0 },     { 100000, 100000 }, { 1000, nan }, { 0.5f, 700 } };
    for (const Size& size : bad) {
        SCOPED_TRACE(::testing::Message() << size.first << " x " << size.second);
        UiPrefs prefs;
        // The position is a good one on purpose: it must be dropped together with the bad size, or
        // a window of default size would open at a place saved for another.
        prefs.window = WindowState{ size, std::pair{ 30.0f, 40.0f }, false };
        EXPECT_EQ(usable_window_state(*prefs.window), std::nullopt);
        const auto o = main_window_options(prefs, std::nullopt);
        EXPECT_EQ(o.size, (Size{ 1280, 800 }));
        EXPECT_EQ(o.position, std::nullopt);
        EXPECT_EQ(o.maximize_countdown, 3);
    }
    // A bad position alone is dropped; the smallest and largest sizes stay.
    struct Case { WindowState saved; std::optional<Size> position; };
    // Size and position are judged apart here. A NaN or 40000 in the position loses the position
    // and keeps the size, while 32767 in either direction is still accepted.
    const Case kept[] = {
        { { { 1, 1 }, Size{ nan, 40 }, false }, std::nullopt },
        { { { 16384, 16384 }, Size{ 40000, 0 }, false }, std::nullopt },
        { { { 1000, 700 }, Size{ -32767, 32767 }, false }, Size{ -32767, 32767 } },
    };
    for (const Case& c : kept) {
        UiPrefs prefs;
        prefs.window = c.saved;
        const auto o = main_window_options(prefs, std::nullopt);
        EXPECT_EQ(o.size, c.saved.size);
        EXPECT_EQ(o.position, c.position);
        // A usable saved size counts as a plain saved state even when its position was dropped, so
        // the countdown is 0 and not the 3 of a first start.
        EXPECT_EQ(o.maximize_countdown, 0);
    }
}

// Without a display the answer is no, whatever was asked for. With one, X11 is used when it is
// requested or when there is no Wayland to use instead.
TEST(MainWindow, X11OnlyWithADisplay) {
    struct Case { bool x11_windows, display, wayland, x11; };
    const Case cases[] = {
        { true, true, true, true },   { false, true, true, false }, { false, true, false, true },
        { true, false, true, false }, { true, false, false, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_on_x11(c.x11_windows, c.display, c.wayland), c.x11)
            << c.x11_windows << c.display << c.wayland;
}

InputEvent mods(Modifiers m) {
    InputEvent e;
    e.kind = Kind::Modifiers;
    e.modifiers = m;
    return e;
}

InputEvent wheel(float dy) {
    InputEvent e;
    e.kind = Kind::Wheel;
    e.delta = { 0, dy };
    return e;
}

InputEvent move() {
    InputEvent e;
    e.kind = Kind::PointerMoved;
    e.pos = { 5, 5 };
    return e;
}

// Set by position, so a change in the order of the fields of Modifiers changes which key this
// stands for.
constexpr Modifiers shift{ true, false, false, false };
constexpr Modifiers none{};

// A scripted run of several windows' inputs through one carry; each step
// states the events the window's toolkit context is handed.
TEST(MainWindow, HeldModifiersReachWheelTurnsOverAnUnfocusedWindow) {
    struct Step {
        const char* what;
        std::uint64_t window;
        bool focused;
        std::vector<InputEvent> in;
        // The complete list after apply, in order, including the events it put in.
        std::vector<InputEvent> out;
    };
    auto wheel_with = [](float dy, Modifiers m) {
        InputEvent e = wheel(dy);
        e.modifiers = m;
        return e;
    };
    // For a wheel turn over B the modifier event goes in ahead of the turn, so the keys are known
    // when the turn is handled, and it goes in even when no key is held. The first pass of B
    // without a wheel turn gets a release after its own events; the pass after that gets nothing,
    // since B holds no keys any more.
    const std::vector<Step> steps = {
        { "A focused, Shift down", 1, true, { mods(shift) }, { mods(shift) } },
        { "wheel over B gets Shift", 2, false, { wheel(1) }, { mods(shift), wheel_with(1, shift) } },
        { "B keeps it while wheeling", 2, false, { wheel(2) }, { mods(shift), wheel_with(2, shift) } },
        { "B idle: Shift released there", 2, false, { move() }, { move(), mods(none) } },
        { "B idle again: nothing more", 2, false, {}, {} },
        { "A releases Shift", 1, true, { mods(none) }, { mods(none) } },
        { "wheel over B now plain", 2, false, { wheel(3) }, { mods(none), wheel_with(3, none) } },
    };
    ModifierCarry carry;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // A copy, because apply changes the list and the steps are const.
        auto events = s.in;
        carry.apply(s.window, s.focused, events);
        // Stops the test on a different length, since the loop below indexes both lists.
        ASSERT_EQ(events.size(), s.out.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, s.out[i].kind) << i;
            EXPECT_EQ(events[i].modifiers, s.out[i].modifiers) << i;
            EXPECT_EQ(events[i].delta.y, s.out[i].delta.y) << i;
        }
    }
}

TEST(MainWindow, FocusMovingEndsTheCarry) {
    ModifierCarry carry;
    std::vector<InputEvent> a{ mods(shift) };
    carry.apply(1, true, a);
    // B takes the focus without a modifier event of its own: the memory
    // moves to B with no keys, so wheel turns over A stay plain.
    std::vector<InputEvent> b{};
    carry.apply(2, true, b);
    std::vector<InputEvent> over_a{ wheel(1) };
    carry.apply(1, false, over_a);
    // Two events, because B is remembered as the focused window, though with no keys: the turn
    // over A still gets a modifier event ahead of it. Compare the forgotten window below, where
    // nothing is put in.
    ASSERT_EQ(over_a.size(), 2u);
    EXPECT_EQ(over_a[0].modifiers, none);
    EXPECT_EQ(over_a[1].modifiers, none);

    // The remembered window losing its focus forgets the keys.
    ModifierCarry lost;
    std::vector<InputEvent> held{ mods(shift) };
    lost.apply(1, true, held);
    std::vector<InputEvent> unfocused{};
    lost.apply(1, false, unfocused);
    std::vector<InputEvent> over_b{ wheel(1) };
    lost.apply(2, false, over_b);
    // With no window remembered there is nothing to carry, so the wheel turn passes through alone,
    // without a modifier event ahead of it.
    ASSERT_EQ(over_b.size(), 1u);
    EXPECT_EQ(over_b[0].modifiers, none);
}

} // namespace
} // namespace orvella::ui
