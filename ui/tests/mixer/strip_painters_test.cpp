// The strips' painters: the tint under the built-in and stored themes, the
// name plate's colours, cut and badge, the pill toggle's size and states,
// the readout box and the group link texts.

#include "orvella/ui/mixer/strip_painters.hpp"

#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;
using test::painted_text;

// Records what the strips' painters draw and compares the shapes' colours, sizes and positions.
// Two settings decide the colours: the light or dark visuals that in_mode gives a Harness, and the
// stored theme set by set_theme, which belongs to no Harness and carries over from test to test.
// Tests that change the theme therefore hold a ThemeReset. Shapes are found by paint order, by
// their text or by their fill, so a painter that draws in another order breaks the index checks.
Harness in_mode(bool dark) {
    Harness h;
    h.ui().set_visuals(editors::apply_visuals(dark ? editors::dark_palette() : editors::light_palette()));
    return h;
}

// Works through the destructor, so the dark theme comes back even when a failed ASSERT leaves the
// test early.
struct ThemeReset {
    ~ThemeReset() { editors::set_theme(editors::dark_palette()); }
};

TEST(StripTintColor, BuiltInAndStoredThemesOfTheirOwnModeOnly) {
    const ThemeReset reset;
    // A changed accent is enough to make a palette differ from the built-in one. The base colour
    // is optional, so the cases cover themes with it and without it.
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
    // Mixes a share t of the accent into the base colour, then a quarter of black into the result.
    // In the table the share is 0.22 for a dark theme without a base, 0.20 for one with a base and
    // 0.18 for a light theme without one; without a base, the widget fill takes its place.
    const auto expected = [](Rgba base, Rgba accent, float t) {
        return editors::mix(editors::mix(base, accent, t), editors::black, 0.25f);
    };
    // The first four tints are written out as numbers. A stored theme of the other mode is
    // ignored: a light theme under dark visuals gives the same 39, 54, 74 as the built-in dark
    // one.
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
        // The theme and the visuals are set separately, which is what lets a case pair a light
        // theme with the dark mode.
        editors::set_theme(c.stored);
        Harness h = in_mode(c.dark);
        EXPECT_EQ(strip_tint_color(h.ui()), c.tint);
    }
}

// A flat or tall plate at the top left, in the given mode.
struct Plate {
    Harness h;
    // The stored theme is dark in both modes; only the visuals follow the argument. The test must
    // hold a ThemeReset, as a Plate does not restore the theme.
    explicit Plate(bool dark) : h(in_mode(dark)) { editors::set_theme(editors::dark_palette()); }
    std::pair<StripNameHeader, PaintRecording> draw(std::string_view name, Rgba colour, StripNameStyle style,
                                                    bool keep_right = false, float width = 104) {
        StripNameHeader out;
        // The header is filled in inside the callback, so the returned rectangles and the recorded
        // shapes come from the same drawing.
        PaintRecording rec = h.record([&](editors::Ui& ui) {
            out = strip_name_header(ui, width, name, colour, style, TrackIcon::Guitar, keep_right);
        });
        return { out, std::move(rec) };
    }
};

// White on a grey of 150 read 3:1: where white does not read it turns dark
// as far as the name needs.
TEST(StripNameHeader, TheTextIsDarkOnAPlateBrighterThan150AndWhereWhiteWouldNotRead) {
    const ThemeReset reset;
    Plate light(false);
    struct Case {
        Rgba colour;
        std::optional<Rgba> text;  // none: a dark ink that reads
    };
    // Grey 150 is not yet above the limit, but white does not read on it, so the ink is worked out
    // and has no fixed value. From 151 on the ink is the fixed 20, 20, 20. On the dark blue white
    // reads and stays.
    const Case cases[] = {
        { Rgba::rgb(150, 150, 150), std::nullopt },
        { Rgba::rgb(151, 151, 151), Rgba::rgb(20, 20, 20) },
        { Rgba::rgb(255, 220, 0), Rgba::rgb(20, 20, 20) },
        { Rgba::rgb(40, 60, 200), editors::white },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour.r);
        const auto [header, rec] = light.draw("Gtr", c.colour, {});
        EXPECT_EQ(rec[0].fill, c.colour) << "the light mode shows the colour itself";
        const Shape* name = painted_text(rec, "Gtr");
        ASSERT_NE(name, nullptr);
        if (c.text) {
            EXPECT_EQ(name->fill, *c.text);
        } else {
            // The first check shows that the ink went dark, the second that it went far enough to
            // be read on this plate.
            EXPECT_LT(name->fill.r, 100);
            EXPECT_GE(editors::contrast_ratio(name->fill, c.colour), editors::k_text_contrast);
        }
        const Shape* icon = painted_text(rec, track_icon_glyph(TrackIcon::Guitar));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->fill, name->fill);
    }
}

TEST(StripNameHeader, TheDarkModeDeepensTrackColoursButNeverTheTint) {
    const ThemeReset reset;
    Plate dark(true);
    // The header is given no flag for the tint, just a colour, so the tint has to be taken from
    // the same Ui that draws the plate.
    const Rgba tint = strip_tint_color(dark.h.ui());
    const Rgba red = Rgba::rgb(220, 60, 50);
    const auto [flat, flat_rec] = dark.draw("Lead", red, {});
    // In the dark mode the plate shows 45% of the track's colour over the surface colour, unlike
    // the light mode, which shows the colour unchanged.
    EXPECT_EQ(flat_rec[0].fill, editors::mix(editors::dark_palette().surface, red, 0.45f));
    EXPECT_EQ(flat.response.rect.size(), editors::Vec2(104, 25));

    // The style's first value asks for the tall plate, 56 high where the flat one is 25; the
    // second is the badge, absent here.
    const auto [master, master_rec] = dark.draw("Master", tint, { true, std::nullopt });
    EXPECT_EQ(master.response.rect.size(), editors::Vec2(104, 56));
    // A tall plate is painted in two parts: shape 0 is the upper area with the icon, rounded at
    // the top, and shape 1 the band below it, rounded at the bottom.
    EXPECT_EQ(master_rec[1].fill, tint) << "the band in the tint itself";
    EXPECT_EQ(master_rec[1].corners, editors::Corners::bottom);
    EXPECT_EQ(master_rec[0].corners, editors::Corners::top);
    EXPECT_EQ(master_rec[0].fill, editors::mix(editors::dark_palette().well, tint, 0.12f));
    const Shape* icon = painted_text(master_rec, track_icon_glyph(TrackIcon::Guitar));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->fill, editors::white) << "the tint's icon in the text colour";
    ASSERT_TRUE(master.icon.has_value());
    EXPECT_EQ(master.icon->size(), editors::Vec2(30, 30));
    // The centre x is half of the width of 104, so the icon of 30 by 30 reaches from 37 to 67
    // across and from 3 to 33 down.
    EXPECT_EQ(master.icon->center(), editors::Vec2(52, 18));

    const auto [track, track_rec] = dark.draw("Lead", red, { true, std::nullopt });
    EXPECT_EQ(painted_text(track_rec, track_icon_glyph(TrackIcon::Guitar))->fill, red)
        << "a tall plate shows a track's icon in its colour";
}

TEST(StripNameHeader, ALongNameIsCutBeforeTheBadgeAndAShortOneCentred) {
    const ThemeReset reset;
    Plate dark(true);
    const std::string badge = "BUS";
    const auto [cut, cut_rec] = dark.draw("Drum room microphones left and right", Rgba::rgb(60, 120, 200),
                                          { false, badge });
    const Shape* bus = painted_text(cut_rec, badge);
    ASSERT_NE(bus, nullptr);
    EXPECT_FLOAT_EQ(bus->font.size, 8.5f);
    // The box behind the badge has no text to search for, so it is recognised by its fill. If the
    // painter's alpha changes, the search finds nothing and the ASSERT below stops the test.
    const auto box = std::find_if(cut_rec.begin(), cut_rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == Rgba::black_alpha(70);
    });
    ASSERT_NE(box, cut_rec.end());
    EXPECT_FLOAT_EQ(box->rect.max.x, 104 - 3);
    EXPECT_FLOAT_EQ(box->rect.height(), 13);
    // The box is 6 wider than the badge text, and its right edge lies 3 inside the plate, at 101.
    EXPECT_NEAR(box->rect.width(), bus->rect.width() + 6, 0.01);
    const Shape* name = nullptr;
    // The drawn text is shortened, so a search for the full name would not find it; the closing
    // ellipsis identifies it.
    for (const Shape& s : cut_rec)
        if (s.kind == Shape::Kind::Text && s.text.ends_with("\xE2\x80\xA6"))
            name = &s;
    ASSERT_NE(name, nullptr) << "the name ends in an ellipsis";
    // The name has to end at least 2 before the badge's box; the 0.01 allows for float rounding.
    EXPECT_LE(name->rect.max.x, box->rect.min.x - 2 + 0.01);
    ASSERT_TRUE(cut.icon.has_value());
    EXPECT_FLOAT_EQ(cut.icon->min.x, 14);
    // A name this long cannot be centred without running into the icon, so it begins 2 to the
    // right of it.
    EXPECT_FLOAT_EQ(name->rect.min.x, cut.icon->max.x + 2) << "pushed right to its start";
    EXPECT_EQ(cut.name, name->rect);

    const auto [kept, kept_rec] = dark.draw("Drum room microphones left and right", Rgba::rgb(60, 120, 200),
                                            { false, badge }, true);
    const auto kept_box = std::find_if(kept_rec.begin(), kept_rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == Rgba::black_alpha(70);
    });
    // With keep_right set, 16 more are left free at the right, so the box ends at 85 and no longer
    // at 101.
    EXPECT_FLOAT_EQ(kept_box->rect.max.x, 104 - 16 - 3) << "room kept for the fold button";

    // No badge and a width of 200 leave the short name room to sit at the true middle, x = 100.
    const auto [short_one, short_rec] = dark.draw("Bass", Rgba::rgb(60, 120, 200), {}, false, 200);
    const Shape* bass = painted_text(short_rec, "Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_NEAR(bass->rect.center().x, 100, 0.01) << "centred on the plate";
    EXPECT_FLOAT_EQ(bass->font.size, 13.5f);
}

TEST(PillToggle, SizeGrowsWithItsLabelFromTwentyTwoByThirteen) {
    const ThemeReset reset;
    editors::set_theme(editors::dark_palette());
    Harness h = in_mode(true);
    editors::Response r;
    // With neither a label nor a minimum width the pill falls back to its smallest size; the next
    // call shows that a minimum of 40 widens it and leaves the height alone.
    h.record([&](editors::Ui& ui) { r = pill_toggle(ui, "", 0, std::nullopt); });
    EXPECT_EQ(r.rect.size(), editors::Vec2(22, 13));
    h.record([&](editors::Ui& ui) { r = pill_toggle(ui, "", 40, std::nullopt); });
    EXPECT_EQ(r.rect.size(), editors::Vec2(40, 13));
    // Measured in the pill's own font at 8.5, as another size would give a wrong expectation. The
    // label plus 8 of padding is wider than the minimum of 30, so the label decides the width.
    const float text = h.ui().fonts().text_size("Pre-fader sends", { editors::proportional_family, 8.5f }).x;
    h.record([&](editors::Ui& ui) { r = pill_toggle(ui, "Pre-fader sends", 30, std::nullopt); });
    EXPECT_FLOAT_EQ(r.rect.width(), text + 8);
}

TEST(PillToggle, OnIsFilledWithBlackTextAndOffIsOutlinedInTheTheme) {
    const ThemeReset reset;
    const Rgba amber = Rgba::rgb(230, 170, 40);
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark);
        // The stored theme stays dark in both rounds while the expected colours come from the
        // mode's palette, so the light round shows that the pill follows the Ui's visuals.
        editors::set_theme(editors::dark_palette());
        const editors::Palette pal = dark ? editors::dark_palette() : editors::light_palette();
        Harness h = in_mode(dark);
        const PaintRecording on = h.record([&](editors::Ui& ui) { pill_toggle(ui, "Pre", 0, amber); });
        // Shape 0 is the pill's body and shape 1 its label; the index checks below rely on this.
        ASSERT_EQ(on.size(), 2u);
        EXPECT_EQ(on[0].fill, amber);
        EXPECT_FLOAT_EQ(on[0].rounding, 3.0f);
        EXPECT_EQ(on[0].stroke.width, 0.0f);
        EXPECT_EQ(on[1].fill, editors::black);
        const PaintRecording off = h.record([&](editors::Ui& ui) { pill_toggle(ui, "Pre", 0, std::nullopt); });
        EXPECT_EQ(off[0].fill, pal.widget_fill);
        // The outline is drawn only in the off state, and its black is stronger in the dark mode:
        // alpha 90 against 40.
        EXPECT_EQ(off[0].stroke, (editors::Stroke{ 1.0f, Rgba::black_alpha(dark ? 90 : 40) }));
        EXPECT_EQ(off[1].fill, editors::mix(pal.text_weak, pal.text, 0.35f));
        h.move_to({ 5, 5 });
        // The pointer at 5, 5 is inside the pill. The frames run until nothing changes any more,
        // so that the recording holds the final hover colours and none on the way there.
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
    // The box is 60 by 18, so centred text has its middle at 30, 9. The font size is fixed at 11
    // and does not depend on the width given.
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
    const std::pair<std::string, std::string> gain{ "Level", "Faders move together, keeping their balance" };
    EXPECT_EQ(group_property_text(GroupProperty::Gain), gain);
    EXPECT_EQ(group_property_text(GroupProperty::Polarity).first, "\xC3\x98");
    EXPECT_EQ(group_property_text(GroupProperty::Arm).second, "Record arm");
    // Runs over the numeric values from 0 to Edit, so Edit has to remain the last link; one added
    // after it would not be checked here.
    for (int p = 0; p <= static_cast<int>(GroupProperty::Edit); ++p) {
        const auto [label, help] = group_property_text(static_cast<GroupProperty>(p));
        EXPECT_FALSE(label.empty()) << p;
        EXPECT_FALSE(help.empty()) << p;
    }
}

} // namespace
} // namespace orvella::ui
