// The theme section of the Appearance page and the custom theme window:
// the cards and what a click chooses, the "Customize…" row, the "Start
// from" presets, the hex texts, the readability notes and the preview.
#include "windows/preferences/preferences_window.hpp"
#include "windows/preferences/theme_chooser.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/frame/frame_logic.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;

/** The cards a recording paints: their ground, in painting order. */
std::vector<const Shape*> card_grounds(const editors::PaintRecording& rec) {
    // A card is known by its exact size and an opaque fill; its outline has the same rectangle but
    // a clear fill and is passed over. A change to the card's size must be made here too. The
    // pointers lead into the recording, which has to outlive them.
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rect.width() == 132.0f && s.rect.height() == 92.0f && s.fill.a == 255)
            out.push_back(&s);
    return out;
}
/** The outline of the card painted at `ground`. */
const Shape* card_outline(const editors::PaintRecording& rec, const Shape& ground) {
    // Finds the shape with the same rectangle that has a stroke and no fill, or null if the card
    // has none.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rect == ground.rect && s.fill.a == 0 && s.stroke.width > 0.0f)
            return &s;
    return nullptr;
}

TEST(ThemeChoices, PresetsHexTextsAndTheRadiusLimit) {
    struct Case {
        ThemeChoice from;
        Rgb background;
        Rgb accent;
        std::uint8_t radius;
        CapStyle cap;
    };
    // These rows fix the presets' values, so changing a preset means changing its row. The meter
    // style and the contrast are the same for the three and are checked in the loop.
    const Case cases[] = {
        { ThemeChoice::Dark, { 30, 33, 38 }, { 82, 160, 255 }, 4, CapStyle::Modern },
        { ThemeChoice::Studio, { 58, 60, 64 }, { 255, 146, 56 }, 2, CapStyle::Classic },
        { ThemeChoice::Light, { 200, 204, 210 }, { 0, 98, 220 }, 5, CapStyle::Modern },
    };
    for (const Case& c : cases) {
        const CustomTheme t = custom_theme_preset(c.from);
        EXPECT_EQ(t.background, c.background);
        EXPECT_EQ(t.accent, c.accent);
        EXPECT_EQ(t.radius, c.radius);
        EXPECT_EQ(t.cap, c.cap);
        EXPECT_EQ(t.meter, MeterStyle::Gradient);
        EXPECT_EQ(t.contrast, 0.5f);
    }
    // Each channel takes two capital digits: 10 becomes 0A and not A, and the default background
    // 30, 33, 38 becomes 1E, 21, 26.
    const std::pair<Rgb, const char*> hex_cases[] = {
        { CustomTheme{}.background, "#1E2126" }, { { 0, 171, 255 }, "#00ABFF" }, { { 0, 0, 0 }, "#000000" },
        { { 255, 255, 255 }, "#FFFFFF" },        { { 10, 127, 255 }, "#0A7FFF" },
    };
    for (const auto& [colour, text] : hex_cases)
        EXPECT_EQ(hex_text(colour), text) << text;

    UiPrefs prefs = UiPrefs::defaults();
    prefs.theme = ThemeChoice::Custom;
    // The chosen radius lies above the limit on purpose; it is cut to 10 when the palette is made
    // from the preferences.
    prefs.custom.radius = 12;
    EXPECT_EQ(interface_palette(prefs).corner_radius, 10);
    EXPECT_EQ(interface_palette(prefs), theme_choice_palette(ThemeChoice::Custom, prefs.custom))
        << "a card shows exactly what the interface takes";
    Harness h({ 400, 300 });
    const auto rec = h.record([&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        theme_preview_card(ui, "Custom", custom_theme_palette(prefs.custom), false);
    });
    const auto grounds = card_grounds(rec);
    ASSERT_EQ(grounds.size(), 1u);
    // Without the limit the card would be rounded by 12 + 2 = 14, so the 12 here is the limited
    // radius plus 2 and not the chosen value passed through.
    EXPECT_EQ(grounds[0]->rounding, 12.0f) << "10 and the card's 2";
}

struct SectionRig {
    // The body holds this object's address and runs again for each frame, so the rig must stay in
    // place. Both flags keep their value between frames until a test resets them.
    Harness h{ { 900, 400 } };
    UiPrefs prefs = UiPrefs::defaults();
    bool open = false;
    bool changed = false;
    Harness::Body body = [this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        theme_section(ui, prefs, open, changed);
    };
};

TEST(ThemeSection, CardsChooseAndCustomizeWaitsForTheCustomTheme) {
    SectionRig r;
    auto rec = r.h.record(r.body);
    auto grounds = card_grounds(rec);
    // The cards are painted in the order Dark, Studio, Light, Custom, and the indices below depend
    // on it.
    ASSERT_EQ(grounds.size(), 4u);
    EXPECT_EQ(grounds[1]->fill, editors::studio_palette().surface);
    EXPECT_EQ(grounds[2]->fill, editors::light_palette().surface);
    // The default preferences choose Dark, so the first card alone has the wider outline.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(card_outline(rec, *grounds[i])->stroke.width, i == 0 ? 2.0f : 1.0f) << "Dark chosen: " << i;
    // The button is found by way of the note beside it, so a change to this text or to the space
    // between them moves the point that is clicked below.
    const Shape* note = test::painted_text(rec, "Your own colors, kept readable whatever you choose.");
    ASSERT_TRUE(note);

    // "Customize…" left of the note answers no click, and says why.
    const editors::Vec2 customize{ note->rect.min.x - 40.0f, note->rect.center().y };
    r.h.click(customize);
    r.h.frames_until_idle(r.body);
    EXPECT_FALSE(r.open);
    EXPECT_FALSE(r.changed);
    r.h.move_to(customize);
    // The pointer rests for forty frames, which gives a delayed hint time to appear before the
    // next frame is searched for its text.
    for (int i = 0; i < 40; ++i)
        r.h.frame(r.body);
    EXPECT_FALSE(test::drawn_text(r.h.frame(r.body), "Choose the Custom theme to make your own").empty());

    // The Custom card chooses Custom and opens the window.
    r.h.click(grounds[3]->rect.center());
    r.h.frames_until_idle(r.body);
    // The card's place comes from the first recording, which is still held and still right because
    // the layout has not moved since.
    EXPECT_EQ(r.prefs.theme, ThemeChoice::Custom);
    EXPECT_TRUE(r.open);
    EXPECT_TRUE(r.changed);

    // A built-in card: chosen, the window's flag left alone.
    r.open = r.changed = false;
    // Both flags were cleared first, so what they hold afterwards comes from this click alone.
    r.h.click(grounds[1]->rect.center());
    r.h.frames_until_idle(r.body);
    EXPECT_EQ(r.prefs.theme, ThemeChoice::Studio);
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.prefs.custom, CustomTheme{}) << "choosing a built-in theme keeps the custom one";

    // Custom chosen: "Customize…" opens the window.
    r.prefs.theme = ThemeChoice::Custom;
    // The theme was set directly and the window's flag was still false, so only the button can
    // open it now. It is the same point as in the first click, which shows that the earlier click
    // was refused and did not miss.
    r.h.click(customize);
    r.h.frames_until_idle(r.body);
    EXPECT_TRUE(r.open);
}

TEST(ThemeSection, CardsShowTheKeptColoursOnScreen) {
    editors::testing::PixelRenderer renderer;
    // Without a working renderer there are no pixels to compare, so the test is skipped with the
    // reason and does not fail.
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    SectionRig r;
    r.prefs.theme = ThemeChoice::Custom;
    r.prefs.custom.background = { 128, 128, 128 };
    r.prefs.custom.radius = 12;
    // The recording gives the places of the cards and the rendering gives the pixels. Both use the
    // same rig and body, so a place from one is valid in the other.
    const editors::PaintRecording rec = r.h.record(r.body);
    const auto grounds = card_grounds(rec);
    ASSERT_EQ(grounds.size(), 4u);
    renderer.render(r.h, r.body);
    // One step of difference in each colour channel is allowed for rounding on the way to the
    // screen; alpha is not compared.
    const auto near = [](Rgba got, Rgba want) {
        return std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 && std::abs(got.b - want.b) <= 1;
    };
    const editors::Palette custom = custom_theme_palette(r.prefs.custom);
    // If the grey came through unchanged, the Custom card would look right even when painted with
    // the raw choice, and the comparison below would prove nothing.
    ASSERT_NE(custom.surface, Rgba::rgb(128, 128, 128)) << "the mid grey is not kept";
    // The order must be that of the cards, since both are read with the same index.
    const editors::Palette palettes[] = { editors::dark_palette(), editors::studio_palette(),
                                          editors::light_palette(), custom };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const editors::Rect card = grounds[i]->rect;
        // Right of the strip, below the figures: the card's own ground.
        const Rgba ground = renderer.pixel(static_cast<int>(card.max.x) - 12, static_cast<int>(card.min.y) + 70);
        EXPECT_TRUE(near(ground, palettes[i].surface)) << int(ground.r) << "," << int(ground.g) << "," << int(ground.b);
        // The left edge half-way down: the outline, the accent's only on the chosen card.
        const Rgba edge = renderer.pixel(static_cast<int>(card.min.x) + 1, static_cast<int>(card.center().y));
        // Checked both ways: the chosen card must show its accent, and the other three must not
        // show theirs. Half-way down a card 92 high, the point is well clear of the rounded
        // corners.
        EXPECT_EQ(near(edge, palettes[i].accent), i == 3)
            << int(edge.r) << "," << int(edge.g) << "," << int(edge.b);
    }
}

struct DialogRig {
    Harness h{ { 700, 600 } };
    CustomTheme theme{};
    CustomThemeResults results{};
    // As in the section's rig, the body holds this object's address, so it must not be moved. The
    // wrap position is pushed and popped within each run, which keeps ImGui's stack balanced from
    // frame to frame.
    Harness::Body body = [this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        ImGui::PushTextWrapPos(640.0f);
        custom_theme_dialog(ui, DialogPart::Content, theme, results);
        ImGui::PopTextWrapPos();
    };
};

// This text and the next must match the dialog's wording exactly, because the tests look them up
// among the painted texts.
constexpr std::string_view k_background_note = "The background is kept clearly dark or clearly light, and lightly colored.";
constexpr std::string_view k_accent_note =
    "The accent is adjusted to stand out from the background and from the record red.";

TEST(CustomThemeWindow, StartFromReplacesTheThemeAndThePreviewIsNeverSelected) {
    DialogRig r;
    // No preset has a radius of 9, so a match with the Studio preset afterwards shows that the
    // radius was replaced along with the colours.
    r.theme.radius = 9;
    const auto first = r.h.record(r.body);
    EXPECT_TRUE(test::painted_text(first, "#1E2126"));
    // The painted label serves as the place to click, so it must be found before its rectangle is
    // used.
    const Shape* studio = test::painted_text(first, "Studio gray");
    ASSERT_TRUE(studio);
    r.h.click(studio->rect.center());
    r.h.frames_until_idle(r.body);
    EXPECT_TRUE(r.results.changed);
    EXPECT_EQ(r.theme, custom_theme_preset(ThemeChoice::Studio));

    // A fresh recording is needed, since the first one still shows the theme from before the
    // click.
    const auto rec = r.h.record(r.body);
    const auto grounds = card_grounds(rec);
    ASSERT_EQ(grounds.size(), 1u);
    EXPECT_EQ(grounds[0]->fill, custom_theme_palette(r.theme).surface) << "the preview follows the edit";
    // The preview has the thin outline of a card that is not chosen, even though it shows the
    // theme being edited.
    EXPECT_EQ(card_outline(rec, *grounds[0])->stroke.width, 1.0f);
    // The hex text follows as well: the Studio background 58, 60, 64 is 3A, 3C, 40.
    EXPECT_TRUE(test::painted_text(rec, "#3A3C40"));
}

TEST(CustomThemeWindow, NotesTellWhatThePaletteKeptOtherwise) {
    struct Case {
        Rgb background;
        Rgb accent;
        bool background_note;
        bool accent_note;
    };
    // A grey of 128 is neither clearly dark nor clearly light, so the background has to give way.
    // In the second row the accent equals the background and could not be seen on it, so the
    // accent is the one adjusted.
    const Case cases[] = {
        { { 128, 128, 128 }, { 82, 160, 255 }, true, false },
        { { 30, 33, 38 }, { 30, 33, 38 }, false, true },
    };
    for (const Case& c : cases) {
        DialogRig r;
        r.theme.background = c.background;
        r.theme.accent = c.accent;
        const auto rec = r.h.record(r.body);
        if (c.background_note) {
            EXPECT_TRUE(test::painted_text(rec, k_background_note));
        }
        if (c.accent_note) {
            EXPECT_TRUE(test::painted_text(rec, k_accent_note));
        }
        const auto grounds = card_grounds(rec);
        ASSERT_EQ(grounds.size(), 1u);
        // The preview is painted from the corrected palette, so the user sees the colours the
        // interface will really take.
        EXPECT_EQ(grounds[0]->fill, custom_theme_palette(r.theme).surface) << "the kept colour";
        if (c.background_note) {
            EXPECT_NE(grounds[0]->fill, Rgba::rgb(128, 128, 128));
        }
        // The correction is made only in the palette. The theme keeps the user's own values, and
        // drawing the dialog without a click must not report a change.
        EXPECT_EQ(r.theme.background, c.background) << "the choice stays as chosen";
        EXPECT_EQ(r.theme.accent, c.accent);
        EXPECT_FALSE(r.results.changed);
    }
}

} // namespace
} // namespace orvella::ui
