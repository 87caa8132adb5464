// The strips' painters: the tint under the built-in and stored themes, the
// pill toggle's size and states, the readout box and the group link texts.

#include "orvella/ui/mixer/strip_painters.hpp"

#include "support/painted_text.hpp"

#include <orvella/editors/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;
using test::painted_text;

Harness in_mode(bool dark) {
    Harness h;
    h.ui().set_visuals(editors::apply_visuals(dark ? editors::dark_palette() : editors::light_palette()));
    return h;
}

struct ThemeReset {
    ~ThemeReset() { editors::set_theme(editors::dark_palette()); }
};

TEST(StripTintColor, BuiltInAndStoredThemesOfTheirOwnModeOnly) {
    const ThemeReset reset;
    editors::Palette custom_light = editors::light_palette();
    custom_light.accent = Rgba::rgb(200, 0, 0);
    editors::Palette custom_dark = editors::dark_palette();
    custom_dark.accent = Rgba::rgb(0, 200, 0);
    editors::Palette dark_with_base = custom_dark;
    dark_with_base.base = Rgba::rgb(100, 100, 100);
    editors::Palette light_without_base = custom_light;
    light_without_base.base.reset();
    struct Case {
        const char* name;
        editors::Palette stored;
        bool dark;
        Rgba tint;
    };
    const auto expected = [](Rgba base, Rgba accent, float t) {
        return editors::mix(editors::mix(base, accent, t), editors::black, 0.25f);
    };
    const Case cases[] = {
        { "built-in dark", editors::dark_palette(), true, Rgba::rgb(39, 54, 74) },
        { "built-in light", editors::light_palette(), false, Rgba::rgb(142, 158, 178) },
        { "a light theme in the dark mode", custom_light, true, Rgba::rgb(39, 54, 74) },
        { "a dark theme in the light mode", custom_dark, false, Rgba::rgb(142, 158, 178) },
        { "a dark theme", custom_dark, true, expected(custom_dark.widget_fill, custom_dark.accent, 0.22f) },
        { "a dark theme with a base", dark_with_base, true, expected(*dark_with_base.base, dark_with_base.accent, 0.20f) },
        { "a light theme without a base", light_without_base, false,
          expected(light_without_base.widget_fill, light_without_base.accent, 0.18f) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors::set_theme(c.stored);
        Harness h = in_mode(c.dark);
        EXPECT_EQ(strip_tint_color(h.ui()), c.tint);
    }
}

TEST(PillToggle, SizeGrowsWithItsLabelFromTwentyTwoByThirteen) {
    const ThemeReset reset;
    editors::set_theme(editors::dark_palette());
    Harness h = in_mode(true);
    editors::Response r;
    h.record([&](editors::Ui& ui) { r = pill_toggle(ui, "", 0, std::nullopt); });
    EXPECT_EQ(r.rect.size(), editors::Vec2(22, 13));
    h.record([&](editors::Ui& ui) { r = pill_toggle(ui, "", 40, std::nullopt); });
    EXPECT_EQ(r.rect.size(), editors::Vec2(40, 13));
    const float text = h.ui().fonts().text_size("Pre-fader sends", { editors::proportional_family, 8.5f }).x;
    h.record([&](editors::Ui& ui) { r = pill_toggle(ui, "Pre-fader sends", 30, std::nullopt); });
    EXPECT_FLOAT_EQ(r.rect.width(), text + 8);
}

TEST(PillToggle, OnIsFilledWithBlackTextAndOffIsOutlinedInTheTheme) {
    const ThemeReset reset;
    const Rgba amber = Rgba::rgb(230, 170, 40);
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark);
        editors::set_theme(editors::dark_palette());
        const editors::Palette pal = dark ? editors::dark_palette() : editors::light_palette();
        Harness h = in_mode(dark);
        const PaintRecording on = h.record([&](editors::Ui& ui) { pill_toggle(ui, "Pre", 0, amber); });
        ASSERT_EQ(on.size(), 2u);
        EXPECT_EQ(on[0].fill, amber);
        EXPECT_FLOAT_EQ(on[0].rounding, 3.0f);
        EXPECT_EQ(on[0].stroke.width, 0.0f);
        EXPECT_EQ(on[1].fill, editors::black);
        const PaintRecording off = h.record([&](editors::Ui& ui) { pill_toggle(ui, "Pre", 0, std::nullopt); });
        EXPECT_EQ(off[0].fill, pal.widget_fill);
        EXPECT_EQ(off[0].stroke, (editors::Stroke{ 1.0f, Rgba::black_alpha(dark ? 90 : 40) }));
        EXPECT_EQ(off[1].fill, editors::mix(pal.text_weak, pal.text, 0.35f));
        h.move_to({ 5, 5 });
        h.frames_until_idle([](editors::Ui& ui) { pill_toggle(ui, "Pre", 0, std::nullopt); });
        const PaintRecording hovered = h.record([&](editors::Ui& ui) { pill_toggle(ui, "Pre", 0, std::nullopt); });
        EXPECT_EQ(hovered[0].fill, pal.widget_hover_fill);
        EXPECT_EQ(hovered[1].fill, pal.text);
    }
}

TEST(StripReadoutBox, AWellEighteenHighWithTheTextCentred) {
    const ThemeReset reset;
    editors::set_theme(editors::dark_palette());
    Harness h = in_mode(true);
    editors::Response r;
    const PaintRecording rec = h.record([&](editors::Ui& ui) { r = strip_readout_box(ui, 60, "-3.2"); });
    EXPECT_EQ(r.rect.size(), editors::Vec2(60, 18));
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].fill, editors::dark_palette().well);
    const Shape* text = painted_text(rec, "-3.2");
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->font.size, 11.0f);
    EXPECT_NEAR(text->rect.center().x, 30, 0.01);
    EXPECT_NEAR(text->rect.center().y, 9, 0.01);
}

TEST(GroupPropertyText, EveryLinkHasALabelAndAHelpText) {
    EXPECT_EQ(group_property_text(GroupProperty::Gain),
              std::pair<std::string, std::string>("Level", "Faders move together, keeping their balance"));
    EXPECT_EQ(group_property_text(GroupProperty::Polarity).first, "\xC3\x98");
    EXPECT_EQ(group_property_text(GroupProperty::Arm).second, "Record arm");
    for (int p = 0; p <= static_cast<int>(GroupProperty::Edit); ++p) {
        const auto [label, help] = group_property_text(static_cast<GroupProperty>(p));
        EXPECT_FALSE(label.empty()) << p;
        EXPECT_FALSE(help.empty()) << p;
    }
}

} // namespace
} // namespace orvella::ui
