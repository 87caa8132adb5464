/*
 * Clicks the transport's buttons and switches at fixed positions and reads back the actions they
 * queue in a TransportContext, in click order. Secondary clicks are checked through window flags
 * instead, which are read inside the frame because they need the Ui. The remaining tests cover the
 * panic tooltip's opening words and the rendered pixels of the reference switch. The positions
 * restate the row's layout, so a changed width or gap breaks the click tests.
 */
#include "transport/transport_buttons.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::testing::Harness;

struct ButtonsFixture {
    Harness h{ { 400, 60 } };
    std::vector<Binding> bindings{};
    Project project{};
    TransportContext context{};

    ButtonsFixture() {
        // The context points at the fixture's own bindings, so a copied or moved fixture would
        // still refer to the old object's vector.
        context.bindings = &bindings;
        context.accent = editors::dark_palette().accent;
    }
    void run_buttons() { h.frames_until_idle([&](editors::Ui& ui) { transport_buttons(ui, context); }); }
    void run_switches() { h.frames_until_idle([&](editors::Ui& ui) { transport_switches(ui, context, project); }); }
};

// Left edges of the items: 30-point symbol buttons and the text buttons,
// 3 points apart.
constexpr float button_centre(int index) { return 15.0f + 33.0f * static_cast<float>(index); }

TEST(TransportButtons, EachPrimaryClickQueuesItsActionInButtonOrder) {
    ButtonsFixture f;
    for (int index = 0; index < 4; ++index) {
        // The pointer moves and the frames settle before the click, so the item is already hovered
        // when the press arrives.
        f.h.move_to({ button_centre(index), 13.0f });
        f.run_buttons();
        f.h.click({ button_centre(index), 13.0f });
        f.run_buttons();
    }
    // Panic follows four symbol buttons: 4 × 33 = 132 is its left edge, and 26 points further lies
    // inside it.
    f.h.move_to({ 132.0f + 26.0f, 13.0f });
    f.run_buttons();
    f.h.click({ 132.0f + 26.0f, 13.0f });
    f.run_buttons();
    const std::vector<Action> buttons{ Action::GoToStart, Action::PlayPause, Action::Stop, Action::Record, Action::Panic };
    EXPECT_EQ(f.context.actions, buttons);
    // Pins two numeric values, so a change to the enum that shifts them fails here.
    EXPECT_EQ(static_cast<int>(Action::GoToStart), 50);
    EXPECT_EQ(static_cast<int>(Action::Panic), 48);

    f.context.actions.clear();
    // After three symbol buttons the reference switch starts at 3 × 33 = 99. With its middle 19
    // points in it ends at 137, and the 3-point gap puts the next switch at 140.
    for (const float x : { button_centre(0), button_centre(1), button_centre(2), 99.0f + 19.0f, 140.0f + 15.0f }) {
        f.h.move_to({ x, 13.0f });
        f.run_switches();
        f.h.click({ x, 13.0f });
        f.run_switches();
    }
    const std::vector<Action> switches{ Action::ToggleLoop, Action::TogglePunch, Action::ToggleMetronome,
                                        Action::ListenToReference, Action::LowLatency };
    EXPECT_EQ(f.context.actions, switches);
}

TEST(TransportButtons, SecondaryClicksOpenSettingsWindowsAndQueueNothing) {
    ButtonsFixture f;
    // Both flags start opposite to what is expected, so the checks also prove that the body ran
    // and wrote them.
    bool metronome_open = false;
    bool reference_open = true;
    f.h.click({ button_centre(2), 13.0f }, editors::PointerButton::Secondary);
    f.h.frames_until_idle([&](editors::Ui& ui) {
        transport_switches(ui, f.context, f.project);
        metronome_open = window_flag(ui, k_metronome_window_open);
        reference_open = window_flag(ui, k_reference_window_open);
    });
    EXPECT_TRUE(metronome_open);
    EXPECT_FALSE(reference_open);
    EXPECT_TRUE(f.context.actions.empty());

    f.h.click({ 99.0f + 19.0f, 13.0f }, editors::PointerButton::Secondary);
    f.h.frames_until_idle([&](editors::Ui& ui) {
        transport_switches(ui, f.context, f.project);
        reference_open = window_flag(ui, k_reference_window_open);
    });
    EXPECT_TRUE(reference_open);
    EXPECT_TRUE(f.context.actions.empty());
}

TEST(TransportButtons, PanicTooltipStartsWithTheBareLabelWithoutABinding) {
    const std::string tip = panic_tooltip({}, false);
    const std::string label(action_label(Action::Panic));
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the tooltip is free to change.
    EXPECT_EQ(tip.rfind(label + ": stops every note", 0), 0u) << tip;
    Binding bound;
    bound.action = Action::Panic;
    bound.shortcut.key = "Escape";
    bound.shortcut.shift = true;
    EXPECT_EQ(panic_tooltip({ bound }, false).rfind(label + " (Shift+Escape): stops every note", 0), 0u);
}

TEST(TransportButtons, ReferenceIsFilledWithTheAccentWhileListening) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    ButtonsFixture f;
    f.context.reference_level = 1.0f;
    renderer.render(f.h, [&](editors::Ui& ui) { transport_switches(ui, f.context, f.project); });
    // Opacity scales the colour channels as well as alpha: a full 255 becomes 216.75, rounded to
    // 217.
    const Rgba fill = editors::at_opacity(editors::dark_palette().accent, 0.85f);
    EXPECT_EQ(fill, (Rgba{ 70, 136, 217, 217 })) << "the accent × 0.85 in all four channels";
    // The premultiplied fill over what lies behind the row.
    const Rgba behind = renderer.pixel(118, 45);
    // Both samples share x = 118, the middle of the switch (99 + 19): y = 3 is inside it near the
    // top edge, and y = 45 is below the row.
    const Rgba seen = renderer.pixel(118, 3);
    // The fill is already multiplied by its alpha, so only the background is scaled, by 38/255. A
    // background of 30 adds 4 to the red 70, giving 74. The integer division drops the fraction,
    // hence the tolerance of 1.
    const auto over = [&](std::uint8_t top, std::uint8_t back) { return top + back * (255 - fill.a) / 255; };
    EXPECT_LE(std::abs(seen.r - over(fill.r, behind.r)), 1) << int(seen.r);
    EXPECT_LE(std::abs(seen.g - over(fill.g, behind.g)), 1) << int(seen.g);
    EXPECT_LE(std::abs(seen.b - over(fill.b, behind.b)), 1) << int(seen.b);
}

} // namespace
} // namespace orvella::ui
