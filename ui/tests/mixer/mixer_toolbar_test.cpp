// The tool bar's rules that hold without a window: where the console group
// goes between the left and right groups, the Express Mix fill at rest and
// under the pointer in both built-in palettes, and the texts of the console
// button and the width mode's tooltip.

#include "mixer/mixer_toolbar.hpp"

#include <orvella/editors/controls/buttons.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Rgba;

TEST(MixerToolbar, TheConsoleGroupCentresUnlessItWouldCrowdItsNeighbours) {
    struct Case {
        const char* name;
        float centre, width, left_end, right_start, left;
    };
    const Case cases[] = {
        { "room on both sides: centred", 500.0f, 100.0f, 300.0f, 800.0f, 450.0f },
        { "the right group near: 12 before it", 500.0f, 100.0f, 100.0f, 520.0f, 408.0f },
        { "the left group near: 12 after it", 500.0f, 100.0f, 460.0f, 900.0f, 472.0f },
        { "no room at all: the left rule wins", 300.0f, 100.0f, 290.0f, 320.0f, 302.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(console_group_left(c.centre, c.width, c.left_end, c.right_start), c.left);
    }
}

TEST(MixerToolbar, ExpressMixIsOrangeOverEitherPaletteWithReadableInk) {
    struct Case {
        const editors::Palette& palette;
        bool hovered;
        Rgba fill;
        Rgba ink;
    };
    const Case cases[] = {
        { editors::dark_palette(), false, Rgba::rgb(201, 120, 52), editors::white },
        { editors::dark_palette(), true, Rgba::rgb(230, 133, 52), editors::white },
        { editors::light_palette(), false, Rgba::rgb(242, 161, 92), Rgba::rgb(20, 20, 20) },
        { editors::light_palette(), true, Rgba::rgb(241, 144, 62), Rgba::rgb(20, 20, 20) },
    };
    for (const Case& c : cases) {
        const Rgba fill = express_mix_fill(c.palette, c.hovered);
        EXPECT_EQ(fill, c.fill);
        EXPECT_EQ(editors::text_color_on(fill), c.ink);
    }
}

TEST(MixerToolbar, ButtonAndTooltipTexts) {
    EXPECT_EQ(console_button_text(ConsoleModel::Velvet), "Console: Nashville");
    EXPECT_EQ(console_button_text(ConsoleModel::Clean), "Console: Neutral");
    EXPECT_EQ(console_button_text(ConsoleModel::Iron), "Console: British Warm");
    EXPECT_EQ(width_mode_tooltip(false, ""), "Every strip full width ()");
    EXPECT_EQ(width_mode_tooltip(true, "Alt+M"), "Narrow strips: a click opens one full width (Alt+M)");
}

} // namespace
} // namespace orvella::ui
