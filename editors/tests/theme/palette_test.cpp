/*
 * Checks the colours the editor computes: which palette is in effect, how single colours are
 * converted and adapted, and whether text and accents keep enough contrast on what they are drawn
 * over. One process-wide slot holds the palette given to set_theme; theme_palette falls back to
 * the built-in dark or light one when the slot is empty or holds the other mode. The ThemeSlot
 * fixture empties the slot before and after its tests, and the other tests work on explicit
 * colours and palettes.
 */
#include <orvella/editors/theme/palette.hpp>

#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <thread>
#include <vector>

namespace orvella::editors {
namespace {

std::string show(Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

class ThemeSlot : public ::testing::Test {
protected:
    void SetUp() override { clear_theme(); }
    void TearDown() override { clear_theme(); }
};

TEST_F(ThemeSlot, StoredPaletteIsReturnedOnlyForItsOwnMode) {
    EXPECT_EQ(theme_palette(true), dark_palette());
    EXPECT_EQ(theme_palette(false), light_palette());
    set_theme(studio_palette());
    EXPECT_EQ(theme_palette(true), studio_palette());
    EXPECT_EQ(theme_palette(false), light_palette());
    const Palette custom = custom_palette(Rgba::rgb(230, 220, 200), Rgba::rgb(0, 120, 80), 0, 1, 8, 0.5f);
    // This light palette takes the place of studio in the one slot, so the dark request below
    // falls back to the built-in dark palette.
    set_theme(custom);
    EXPECT_EQ(theme_palette(false), custom);
    EXPECT_EQ(theme_palette(true), dark_palette());
}

TEST_F(ThemeSlot, TrackColoursAreAdaptedOnlyUnderALightPalette) {
    struct Case {
        std::optional<Palette> stored;
        Rgba in;
        Rgba out;
    };
    // Under a light palette white comes down to 214 while black stays as it is. With a dark
    // palette or none stored the channels pass unchanged, but the alpha does not: 100 and 0 both
    // come back as Rgba::rgb gives it.
    const Case cases[] = {
        {light_palette(), Rgba::rgb(226, 98, 84), Rgba::rgb(224, 68, 51)},
        {light_palette(), white, Rgba::rgb(214, 214, 214)},
        {light_palette(), black, black},
        {dark_palette(), Rgba{226, 98, 84, 100}, Rgba::rgb(226, 98, 84)},
        {std::nullopt, Rgba{10, 20, 30, 0}, Rgba::rgb(10, 20, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.in));
        // The last case needs an empty slot; without this the dark palette of the case before
        // would still be stored.
        clear_theme();
        if (c.stored) {
            set_theme(*c.stored);
        }
        EXPECT_EQ(adapt_color_for_light(c.in), c.out) << show(adapt_color_for_light(c.in));
    }
}

TEST(Colour, HslAndContrastFollowTheirFormulas) {
    struct HslCase {
        double h, s, l;
        Rgba expected;
    };
    // Hues wrap around the circle: -120 is 240, blue, and 420 is 60, yellow. Channels round to the
    // nearest whole number: hue 30 at saturation and lightness 0.5 spans 0.25 to 0.75, so red is
    // 191.25, green 127.5 and blue 63.75, giving 191, 128 and 64.
    const HslCase hsl_cases[] = {
        {0, 1, 0.5, Rgba::rgb(255, 0, 0)},      {120, 1, 0.25, Rgba::rgb(0, 128, 0)},
        {240, 1, 0.5, Rgba::rgb(0, 0, 255)},    {-120, 1, 0.5, Rgba::rgb(0, 0, 255)},
        {420, 1, 0.5, Rgba::rgb(255, 255, 0)},  {0, 0, 1, white},
        {30, 0.5, 0.5, Rgba::rgb(191, 128, 64)}, {359.99, 1, 0.5, Rgba::rgb(255, 0, 0)},
    };
    for (const auto& c : hsl_cases) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(hsl_to_color(c.h, c.s, c.l), c.expected) << show(hsl_to_color(c.h, c.s, c.l));
    }
    // 21 is the largest ratio there is, (1 + 0.05) / (0 + 0.05), and the order of the two colours
    // makes no difference.
    EXPECT_NEAR(contrast_ratio(black, white), 21.0f, 1e-4f);
    EXPECT_NEAR(contrast_ratio(white, black), 21.0f, 1e-4f);
    EXPECT_NEAR(contrast_ratio(Rgba::rgb(119, 119, 119), white), 4.48f, 0.01f);
    EXPECT_FLOAT_EQ(contrast_ratio(Rgba::rgb(1, 2, 3), Rgba::rgb(1, 2, 3)), 1.0f);
    const Hsl orange = color_to_hsl(Rgba::rgb(255, 128, 0));
    EXPECT_NEAR(orange.h, 30.1, 0.1);
    EXPECT_NEAR(orange.s, 1.0, 1e-9);
}

// The status colours chosen for dark wells faded into Light's grey well at
// about 1.2:1. Made readable, a colour that already reads is kept, one that
// does not moves toward black or white until it does.
TEST(Colour, AColourIsMadeReadableOnWhatItIsDrawnOver) {
    struct Case {
        Rgba colour;
        Rgba background;
        bool kept;
    };
    const Rgba light_well = light_palette().well;
    const Rgba dark_well = dark_palette().well;
    const Case cases[] = {
        { Rgba::rgb(240, 170, 60), light_well, false },  // amber on Light's well
        { Rgba::rgb(80, 200, 120), light_well, false },  // green
        { Rgba::rgb(52, 56, 64), light_well, true },     // Light's own secondary text
        { Rgba::rgb(240, 170, 60), dark_well, true },
        { Rgba::rgb(232, 72, 72), studio_palette().well, false },  // red on the studio grey
        { Rgba::rgb(255, 255, 255), Rgba::rgb(255, 255, 255), false },
        { Rgba::rgb(128, 128, 128), Rgba::rgb(118, 118, 118), false },  // a grey between both ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b));
        const Rgba shown = readable_on(c.colour, c.background);
        // The contrast must hold for kept and moved colours alike; the check after it makes sure
        // that a colour already readable is not touched.
        EXPECT_GE(contrast_ratio(shown, c.background), k_text_contrast);
        EXPECT_EQ(shown == c.colour, c.kept);
    }
    // Toward the end the background is farther from.
    EXPECT_LT(readable_on(Rgba::rgb(240, 170, 60), light_well).g, 170);
    // No farther than it must: white on white stops at a mid grey, not black.
    const Rgba grey = readable_on(Rgba::rgb(255, 255, 255), Rgba::rgb(255, 255, 255));
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b && grey.r > 64 && grey.r < 128) << int(grey.r);
}

// Dark's secondary text on its well asks 5.5:1 and showed 3.5:1 at 8.5 px:
// a small text is judged by its strongest pixels, blended with the ground.
TEST(ReadableOn, ASmallTextIsMovedUntilItsGlyphsAsDrawnStandOut) {
    struct Case {
        Rgba colour;
        Rgba background;
        float size_px;
        bool kept;
    };
    const Palette& dark = dark_palette();
    const Palette& light = light_palette();
    const Case cases[] = {
        { dark.text_weak, dark.well, 8.5f, false },
        { dark.text_weak, dark.well, 16.0f, true }, // as large, its colour reads
        { dark.text, dark.well, 8.5f, true },       // the body text reads at any size
        { light.text_weak, light.well, 10.5f, false },
        { light.text_weak, light.well, 13.0f, false }, // 4.7:1 asked, fainter drawn
        { light.text, light.surface, 9.0f, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b)
                                          << " at " << c.size_px << " px");
        const Rgba shown = readable_text_on(c.colour, c.background, c.size_px);
        // What the eye gets is the ink blended into the background by the share of a pixel that a
        // stroke covers. The contrast is asked of this blend, so a small text needs a stronger ink
        // than a large one: the weak text on the dark well is moved at 8.5 px and kept at 16.
        const Rgba drawn = mix(c.background, shown, glyph_coverage(c.size_px));
        EXPECT_GE(contrast_ratio(drawn, c.background), k_text_contrast);
        EXPECT_EQ(shown == c.colour, c.kept);
    }
    // As the screen showed them, the least of each size: the meter's
    // figures at 8.5 px kept 61 % of their colour where a stem fell between
    // two pixel columns, the strip's "OUT" at 8 px 57 %, the ruler's beats
    // at 9 px 67 %; ones moved to read at 70 % and 65 % showed 4.2:1.
    struct Seen {
        float size_px, coverage;
    };
    constexpr Seen seen[] = { { 8.0f, 0.57f }, { 8.5f, 0.61f }, { 9.0f, 0.67f }, { 10.5f, 0.70f } };
    for (const Palette* p : { &dark, &studio_palette(), &light })
        for (const Seen& s : seen) {
            SCOPED_TRACE(::testing::Message() << s.size_px << " px");
            // The blend uses the coverages measured above and not glyph_coverage, so the check
            // does not lean on that function's own figures. The contrast is taken against the
            // ground returned, which may differ from p->well.
            const ReadableText shown = readable_text_and_ground(p->text_weak, p->well, s.size_px);
            EXPECT_GE(contrast_ratio(mix(shown.ground, shown.ink, s.coverage), shown.ground),
                      k_text_contrast);
        }
    // At 14 px the ink counts in full; at smaller sizes the share shrinks.
    EXPECT_EQ(glyph_coverage(14.0f), 1.0f);
    EXPECT_LT(glyph_coverage(11.0f), glyph_coverage(13.0f));
}

// At 8 px on Studio gray's button fill even white showed 3.9:1, and black
// at 8.5 px on Light's well 4.2:1: there the ground gives way, and only
// there.
TEST(ReadableOn, WhereNoTextColourReadsTheGroundMovesAwayFromTheText) {
    struct Case {
        Rgba colour;
        Rgba ground;
        float size_px;
        bool ground_kept;
    };
    const Palette& dark = dark_palette();
    const Palette& studio = studio_palette();
    const Palette& light = light_palette();
    const Case cases[] = {
        { studio.text_weak, studio.widget_fill, 8.0f, false },
        { light.text_weak, light.well, 8.5f, false },
        { dark.text_weak, dark.well, 8.5f, true }, // the text moves, the well stays
        { light.text_weak, light.widget_fill, 8.0f, true },
        { studio.text_weak, studio.widget_fill, 13.0f, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << show(c.colour) << " on " << show(c.ground) << " at " << c.size_px << " px");
        const ReadableText shown = readable_text_and_ground(c.colour, c.ground, c.size_px);
        const float coverage = glyph_coverage(c.size_px);
        EXPECT_GE(contrast_ratio(mix(shown.ground, shown.ink, coverage), shown.ground),
                  k_text_contrast);
        // The ink is the one readable_text_on gives for the ground as it was: moving the ground
        // does not change the ink again.
        EXPECT_EQ(shown.ink, readable_text_on(c.colour, c.ground, c.size_px));
        EXPECT_EQ(shown.ground == c.ground, c.ground_kept);
        if (!c.ground_kept) { // away from the text: the farther end from it
            EXPECT_GT(contrast_ratio(shown.ground, shown.ink), contrast_ratio(c.ground, shown.ink));
        }
    }
}

TEST(CustomPalette, TextStaysReadableOverASweepOfBackgroundsAndContrasts) {
    // Steps of 51 give 6 values a channel, both ends included: 216 backgrounds at 3 contrasts, 648
    // palettes.
    for (int r = 0; r <= 255; r += 51) {
        for (int g = 0; g <= 255; g += 51) {
            for (int b = 0; b <= 255; b += 51) {
                for (const float contrast : {0.0f, 0.35f, 1.0f}) {
                    const Rgba bg = Rgba::rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                              static_cast<std::uint8_t>(b));
                    const Palette p = custom_palette(bg, Rgba::rgb(255, 146, 56), 0, 0, 4, contrast);
                    SCOPED_TRACE(show(bg) + " contrast " + std::to_string(contrast));
                    // The anchor is as far as text can go in its mode. Text that has reached it
                    // has no contrast left to gain, so the ratios are asked only of text that
                    // stopped earlier; weak text is excused in the same way once it equals the
                    // main text.
                    const Rgba anchor = p.dark ? white : black;
                    if (p.text != anchor) {
                        EXPECT_GE(contrast_ratio(p.text, p.surface), 7.0f);
                        EXPECT_GE(contrast_ratio(p.text, p.widget_fill), 4.5f);
                    }
                    if (p.text_weak != p.text) {
                        EXPECT_GE(contrast_ratio(p.text_weak, p.surface), 4.5f);
                    }
                    EXPECT_EQ(p.light, p.dark ? 0 : 1);
                    EXPECT_EQ(p.base.has_value(), !p.dark);
                    // Even a fully saturated background gives a surface of saturation 0.3 at most;
                    // the 0.02 is room for rounding to whole channels.
                    EXPECT_LE(color_to_hsl(p.surface).s, 0.3 + 0.02);
                }
            }
        }
    }
}

TEST(CustomPalette, ModeFollowsBackgroundLightnessAndContrastIsClamped) {
    // (128,127,127) has lightness exactly 0.5.
    EXPECT_FALSE(custom_palette(Rgba::rgb(128, 127, 127), white, 0, 0, 4, 0.5f).dark);
    // 127 / 255 is 0.498: dark means strictly below one half.
    EXPECT_TRUE(custom_palette(Rgba::rgb(127, 127, 127), white, 0, 0, 4, 0.5f).dark);
    const Rgba bg = Rgba::rgb(40, 60, 90);
    const Rgba accent = Rgba::rgb(40, 200, 120);
    EXPECT_EQ(custom_palette(bg, accent, 0, 0, 4, -3.0f), custom_palette(bg, accent, 0, 0, 4, 0.0f));
    EXPECT_EQ(custom_palette(bg, accent, 0, 0, 4, 7.0f), custom_palette(bg, accent, 0, 0, 4, 1.0f));
    // NaN compares false with both limits, so std::clamp would let it through; here it has to end
    // as 0.
    EXPECT_EQ(custom_palette(bg, accent, 0, 0, 4, NAN), custom_palette(bg, accent, 0, 0, 4, 0.0f));
    const Palette styled = custom_palette(bg, accent, 1, 2, 40, 0.5f);
    EXPECT_EQ(styled.cap_style, 1);
    EXPECT_EQ(styled.meter_style, 2);
    EXPECT_EQ(styled.corner_radius, 10);
}

TEST(CustomPalette, RedAccentsTurnAwayFromRedAndStayVisible) {
    struct Case {
        const char* name;
        Rgba background;
        Rgba accent;
        double hue;  // expected hue after the turn, or -1 to keep the input's
    };
    const Rgba dark_bg = Rgba::rgb(30, 33, 38);
    // Hues near red move to the edge on their own side, 22 or 338: 15 goes up to 22 and 350 down
    // to 338, while 0 itself goes to 22. A pale accent, here of saturation 0.28, keeps its hue of
    // 5 although that lies between the edges.
    const Case cases[] = {
        {"hue 0 turns to 22", dark_bg, hsl_to_color(0, 1, 0.6), 22},
        {"hue 350 turns to 338", dark_bg, hsl_to_color(350, 0.9, 0.6), 338},
        {"hue 15 turns to 22", dark_bg, hsl_to_color(15, 0.9, 0.6), 22},
        {"saturation 0.3 keeps its hue", dark_bg, hsl_to_color(5, 0.28, 0.6), 5},
        {"far from red keeps its hue", dark_bg, hsl_to_color(200, 0.9, 0.6), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Palette p = custom_palette(c.background, c.accent, 0, 0, 4, 0.5f);
        EXPECT_NEAR(color_to_hsl(p.accent).h, c.hue, 2.5);
    }
}

TEST(CustomPalette, AccentLightnessMovesUntilItReadsAgainstTheSurface) {
    const Palette light = custom_palette(Rgba::rgb(240, 236, 226), Rgba::rgb(255, 230, 0), 0, 0, 4, 0.5f);
    // The mode is settled first, since it decides which way the accent has to go: this yellow must
    // get darker, the dark blue below lighter.
    ASSERT_FALSE(light.dark);
    EXPECT_GE(contrast_ratio(light.accent, light.surface), 3.0f);
    EXPECT_GE(contrast_ratio(light.accent, white), 3.0f);
    EXPECT_NEAR(color_to_hsl(light.accent).h, color_to_hsl(Rgba::rgb(255, 230, 0)).h, 2.0);

    const Palette dark = custom_palette(Rgba::rgb(20, 22, 30), Rgba::rgb(20, 30, 90), 0, 0, 4, 0.5f);
    ASSERT_TRUE(dark.dark);
    EXPECT_GE(contrast_ratio(dark.accent, dark.surface), 3.0f);
}

TEST(CategoryColours, RackTableMatchesNamesExactly) {
    struct Case {
        const char* name;
        Rgba color;
    };
    // The match is exact and case matters: "color" and an empty name get the same grey as "Chains"
    // and "Utility".
    const Case cases[] = {
        {"Color", Rgba::rgb(226, 98, 84)},       {"Space", Rgba::rgb(72, 192, 196)},
        {"Stereo", Rgba::rgb(120, 204, 140)},    {"Dynamics", Rgba::rgb(236, 152, 64)},
        {"Amp & Cab", Rgba::rgb(204, 78, 78)},   {"Modulation", Rgba::rgb(170, 116, 234)},
        {"Instrument", Rgba::rgb(226, 194, 84)}, {"EQ & Filter", Rgba::rgb(86, 164, 244)},
        {"Chains", Rgba::rgb(140, 150, 164)},    {"Utility", Rgba::rgb(140, 150, 164)},
        {"color", Rgba::rgb(140, 150, 164)},     {"", Rgba::rgb(140, 150, 164)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(category_color_alt(c.name), c.color);
    }
}

} // namespace
} // namespace orvella::editors


namespace orvella::editors {
namespace {

TEST_F(ThemeSlot, ReadersSeeWholePalettesWhileTheThemeChanges) {
    // Both palettes are dark, so theme_palette(true) returns whichever is stored. b is also the
    // fallback for an empty slot, which makes a read before the first set_theme count as whole.
    const Palette a = studio_palette();
    Palette b = dark_palette();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // One copy is taken and compared with both: two separate calls could straddle a
                // change and report a tear that is not there.
                const Palette seen = theme_palette(true);
                if (!(seen == a) && !(seen == b)) {
                    torn.fetch_add(1);
                }
            }
        });
    }
    for (int i = 0; i < 20000; ++i) {
        set_theme(i % 2 == 0 ? a : b);
    }
    // The readers loop until this is set; they are joined before torn is read, so no count is
    // missed.
    stop.store(true);
    for (auto& r : readers) {
        r.join();
    }
    EXPECT_EQ(torn.load(), 0);
    set_theme(a);
    EXPECT_EQ(theme_palette(true), a);
}

} // namespace
} // namespace orvella::editors
