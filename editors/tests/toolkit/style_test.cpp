/*
 * Follows palettes and fonts into the toolkit. apply_visuals turns a Palette into Visuals,
 * Ui::set_visuals takes those in, and after a Harness frame the tests read colours and roundings
 * back from ImGuiStyle. The font tests build atlases of a single font and compare its glyphs with
 * those of the merged one, to tell which font a character is drawn from. ui_palette goes the other
 * way, from the visuals in effect back to a palette, and depends on the slot that set_theme fills.
 */
#include <orvella/editors/toolkit/icon_points.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;

// ConfigData is the first of the fonts merged into this one, so the name tells the main font and
// its size, not the fonts added after it.
std::string font_name(ImFont* font) { return font != nullptr ? font->ConfigData->Name : "<none>"; }

TEST(ApplyVisuals, SurfacesOfEachBuiltInPalette) {
    struct Case {
        const char* name;
        Palette palette;
        Rgba window;
        Rgba panel;
        std::optional<Rgba> text_field;
        Rgba extreme;
    };
    // Light sets white windows and fields against a grey panel; dark uses one colour for window
    // and panel and leaves the text field unset, which is nullopt and not a colour.
    const Case cases[] = {
        {"light", light_palette(), white, Rgba::rgb(200, 204, 210), white, Rgba::rgb(160, 165, 173)},
        {"dark", dark_palette(), Rgba::rgb(30, 33, 38), Rgba::rgb(30, 33, 38), std::nullopt, Rgba::rgb(20, 22, 26)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Visuals v = apply_visuals(c.palette);
        EXPECT_EQ(v.dark_mode, c.palette.dark);
        EXPECT_EQ(v.window_fill, c.window);
        EXPECT_EQ(v.panel_fill, c.panel);
        EXPECT_EQ(v.text_edit_bg, c.text_field);
        EXPECT_EQ(v.extreme_bg, c.extreme);
        EXPECT_EQ(v.code_bg, c.palette.widget_fill);
        EXPECT_EQ(v.faint_bg, move_toward(c.palette.well, c.palette.surface, 0.4));
    }
}

TEST(ApplyVisuals, WidgetStatesOutlinesAndSelectionFollowTheAccent) {
    const Visuals studio = apply_visuals(studio_palette());
    // Channels are premultiplied by alpha. 89 / 255 is about 0.35 and 217 / 255 about 0.85;
    // dividing the greens by these, 51 / 0.35 and 124 / 0.85, gives about 146 both times, so
    // outline and selection are one colour at two strengths.
    EXPECT_EQ(studio.hovered.bg_stroke, (Stroke{1.0f, Rgba{89, 51, 20, 89}}));
    EXPECT_EQ(studio.selection_fill, (Rgba{217, 124, 48, 217}));
    EXPECT_EQ(studio.inactive.bg_stroke.width, 0.0f);
    EXPECT_EQ(studio.active.bg_fill, studio_palette().widget_active_fill);
    EXPECT_EQ(studio.window_shadow, (Shadow{{0, 10}, 28, 0, Rgba::black_alpha(120)}));

    const Visuals light = apply_visuals(light_palette());
    EXPECT_EQ(light.inactive.bg_stroke, (Stroke{1.0f, light_palette().line}));
    EXPECT_EQ(light.hovered.bg_stroke, (Stroke{1.0f, move_toward(light_palette().line, light_palette().accent, 0.6)}));
    EXPECT_EQ(light.popup_shadow, (Shadow{{0, 6}, 16, 0, Rgba::black_alpha(45)}));

    const Palette rounded = custom_palette(Rgba::rgb(30, 30, 30), Rgba::rgb(90, 160, 250), 0, 0, 10, 0.5f);
    const Visuals v = apply_visuals(rounded);
    // The radius of 10 reaches all five widget states, while windows and menus below get 2 more.
    for (const auto* state : {&v.noninteractive, &v.inactive, &v.hovered, &v.active, &v.open}) {
        EXPECT_EQ(state->rounding, 10.0f);
    }
    EXPECT_EQ(v.window_rounding, 12.0f);
    EXPECT_EQ(v.menu_rounding, 12.0f);
}

TEST(TextStyles, TableIsReplacedWholeAndSpacingSet) {
    ToolkitStyle style = default_style(true);
    // A stray entry: if text_styles added to the table instead of replacing it, this would show in
    // the exact comparison below.
    style.text_styles.push_back({TextStyle::Small, {monospace_family, 30}});
    text_styles(style);
    const std::vector<std::pair<TextStyle, FontId>> expected = {
        {TextStyle::Small, {proportional_family, 10.5f}},  {TextStyle::Body, {proportional_family, 13}},
        {TextStyle::Button, {proportional_family, 13}},    {TextStyle::Heading, {semibold_family, 16}},
        {TextStyle::Monospace, {monospace_family, 12.5f}},
    };
    EXPECT_EQ(style.text_styles, expected);
    EXPECT_EQ(style.spacing.item_spacing, (Vec2{6, 5}));
    EXPECT_EQ(style.spacing.button_padding, (Vec2{8, 3}));
    EXPECT_EQ(style.spacing.interact_size, (Vec2{24, 22}));
    EXPECT_EQ(style.spacing.window_margin, 12);
    EXPECT_EQ(style.spacing.tooltip_width, 320);
}

TEST(InstallFonts, FamiliesPutTheProgramFontsFirstAndIconsLast) {
    const FontDefinitions d = interface_font_definitions();
    ASSERT_NE(d.family(proportional_family), nullptr);
    ASSERT_NE(d.family(semibold_family), nullptr);
    // Order is part of the check, as earlier fonts come first for a character that several hold.
    // The icon points are an exception, drawn from track-icons although it is last, as a later
    // test shows.
    EXPECT_EQ(*d.family(proportional_family),
              (std::vector<std::string>{"inter", "default", "dejavu-sans", "symbola", "track-icons"}));
    EXPECT_EQ(*d.family(semibold_family),
              (std::vector<std::string>{"inter-semibold", "default", "dejavu-sans-bold", "symbola", "track-icons"}));
    EXPECT_EQ(*d.family(monospace_family), (std::vector<std::string>{"default", "dejavu-sans-mono", "symbola", "track-icons"}));
}

TEST(InstallFonts, ThePackagedFontsAddSymbolsAndChangeNoGlyphOfTheProgramFonts) {
    // Every character Inter holds keeps its outline and metrics: the same
    // glyph as in an atlas of Inter alone, at every baked size.
    FontDefinitions inter_only;
    for (const auto& font : interface_font_definitions().fonts) {
        if (font.name == "inter") {
            inter_only.fonts.push_back(font);
        }
    }
    // One family with one font, so whatever this table draws is Inter's own.
    inter_only.families = {{std::string(proportional_family), {"inter"}}};
    // The atlases own the ImFont objects that the tables hand out. Declared first, they are
    // destroyed last.
    ImFontAtlas merged_atlas;
    ImFontAtlas inter_atlas;
    FontTable merged;
    FontTable inter;
    merged.build(merged_atlas, interface_font_definitions(), 1.0f);
    inter.build(inter_atlas, inter_only, 1.0f);
    // Texture coordinates are left out of the comparison, since a glyph may lie elsewhere in each
    // atlas.
    const auto glyph_size = [](const ImFontGlyph* g) { return std::pair{g->X1 - g->X0, g->Y1 - g->Y0}; };
    for (const float size : baked_sizes(proportional_family)) {
        ImFont* a = merged.find({proportional_family, size});
        ImFont* b = inter.find({proportional_family, size});
        ASSERT_EQ(a->FontSize, b->FontSize);
        EXPECT_EQ(a->Ascent, b->Ascent);
        EXPECT_EQ(a->Descent, b->Descent);
        for (const ImWchar c : {ImWchar{'A'}, ImWchar{'g'}, ImWchar{0xE9}, ImWchar{0x2026}, ImWchar{0x221E},
                                ImWchar{0x2212}, ImWchar{0x2197}, ImWchar{0x25CF}}) {
            SCOPED_TRACE(std::to_string(size) + " code point " + std::to_string(c));
            // FindGlyph would answer a missing character with the fallback glyph; this variant
            // gives null, so a gap cannot pass for a match.
            const ImFontGlyph* got = a->FindGlyphNoFallback(c);
            const ImFontGlyph* want = b->FindGlyphNoFallback(c);
            ASSERT_NE(got, nullptr);
            ASSERT_NE(want, nullptr);
            EXPECT_EQ(got->AdvanceX, want->AdvanceX);
            EXPECT_EQ(got->X0, want->X0);
            EXPECT_EQ(got->Y0, want->Y0);
            EXPECT_EQ(glyph_size(got), glyph_size(want));
        }
        // Characters Inter lacks come from the packaged fonts.
        for (const ImWchar c : {ImWchar{0x25C9}, ImWchar{0x21C4}, ImWchar{0x2726}, ImWchar{0x25BE}}) {
            // The character must be absent from Inter for its presence in the merged font to prove
            // that another font supplied it.
            EXPECT_EQ(b->FindGlyphNoFallback(c), nullptr) << c;
            EXPECT_NE(a->FindGlyphNoFallback(c), nullptr) << c;
        }
    }
}

TEST(InstallFonts, CharactersPastTheToolkitsRangeBecomeTheirPictures) {
    // Each sequence led by \xF0 is a four-byte UTF-8 character, past U+FFFF and so past a 16-bit
    // ImWchar. Two in a row are replaced one by one, and the last text shows that one without a
    // picture stays.
    EXPECT_EQ(icon_stand_ins("\xF0\x9F\x94\x8A Test tone"), std::string(speaker_icon) + " Test tone");
    EXPECT_EQ(icon_stand_ins("\xF0\x9F\x8F\xA0\xF0\x9F\x93\x81"), std::string(house_icon) + std::string(folder_icon));
    EXPECT_EQ(icon_stand_ins("plain \xE2\x97\x89 \xF0\x9F\x8E\xB5"), "plain \xE2\x97\x89 \xF0\x9F\x8E\xB5")
        << "others pass unchanged";
}

TEST(InstallFonts, TextStylesDrawFromInterAndIconPointsFromTheIconFont) {
    Harness h;
    Ui& ui = h.ui();
    install_fonts(ui);
    text_styles(ui.dark_style());
    // ImGui sets its current font when a frame begins, so one has to run after the fonts are
    // installed before GetFont can answer with the body font.
    h.frame({});
    const FontTable& fonts = ui.fonts();
    const ToolkitStyle& style = ui.style();
    ImFont* body = fonts.find(style.font(TextStyle::Body));
    ImFont* heading = fonts.find(style.font(TextStyle::Heading));
    EXPECT_EQ(font_name(body), "inter, 13.0px");
    EXPECT_EQ(font_name(heading), "inter-semibold, 16.0px");
    EXPECT_EQ(ImGui::GetFont(), body);

    // Every icon point is drawn from the icon font, even where the text font
    // has a glyph of its own at that point: the same outline as in an atlas
    // of the icon font alone.
    FontDefinitions icons_only;
    for (const auto& font : interface_font_definitions().fonts) {
        if (font.name == "track-icons") {
            icons_only.fonts.push_back(font);
        }
    }
    icons_only.families = {{std::string(proportional_family), {"track-icons"}}};
    ImFontAtlas icon_atlas;
    FontTable icon_table;
    icon_table.build(icon_atlas, icons_only, 1.0f);
    const char32_t icon_points[] = {// the thirty track icons
                                    0xE059, 0xE0D7, 0xE0F1, 0xE118, 0xE122, 0xE162, 0xE166, 0xE283, 0xE412,
                                    0xE494, 0xE55B, 0xE55D, 0xE55F, 0xE560, 0xE561, 0xE6BC, 0xE7AD, 0xE900,
                                    0xE901, 0xE902, 0xE903, 0xE904, 0xE905, 0xE906, 0xE907, 0xE908, 0xE909,
                                    0xE90A, 0xE90B, 0xE90C,
                                    // the house and the folder of the Browser, the loudspeaker of the Audio page
                                    0xE90D, 0xE90E, 0xE90F,
                                    // the arrow keys of shortcut texts
                                    0x23F4, 0x23F5, 0x23F6, 0x23F7,
                                    // parent folder and refresh
                                    0x2B06, 0x27F3};
    for (ImFont* font : {body, heading}) {
        // The reference is taken at the size of the font under test, 13 or 16; outlines can be
        // compared only if it was baked at just that size.
        ImFont* reference = icon_table.find({proportional_family, font->FontSize});
        ASSERT_EQ(reference->FontSize, font->FontSize);
        for (const char32_t point : icon_points) {
            SCOPED_TRACE(font_name(font) + " code point " + std::to_string(static_cast<unsigned>(point)));
            const ImFontGlyph* icon = font->FindGlyphNoFallback(static_cast<ImWchar>(point));
            const ImFontGlyph* expected = reference->FindGlyphNoFallback(static_cast<ImWchar>(point));
            ASSERT_NE(icon, nullptr);
            ASSERT_NE(expected, nullptr);
            // A glyph can be present and still have no pixels; Visible rules that out.
            EXPECT_TRUE(icon->Visible);
            EXPECT_EQ(icon->AdvanceX, expected->AdvanceX);
            EXPECT_EQ(icon->X0, expected->X0);
            EXPECT_EQ(icon->X1, expected->X1);
            // The height is compared instead of Y0 and Y1: a merged glyph is placed by the ascent
            // of the text font, the reference by the icon font's own, so the vertical positions
            // may differ though the outline is the same.
            EXPECT_EQ(icon->Y1 - icon->Y0, expected->Y1 - expected->Y0);
        }
        EXPECT_NE(font->FindGlyphNoFallback(0x0153), nullptr);  // œ
        // The modifier symbols and the minus sign of shortcut texts.
        for (const ImWchar point : {0x2318, 0x2303, 0x21E7, 0x2325, 0x2212}) {
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(point);
            ASSERT_NE(glyph, nullptr) << point;
            EXPECT_TRUE(glyph->Visible) << point;
        }
    }
    // Inter's letters, not the toolkit's fixed-width ones.
    EXPECT_NE(fonts.text_size("iiii", {proportional_family, 13}).x,
              fonts.text_size("MMMM", {proportional_family, 13}).x);
}

TEST(UiPalette, FollowsTheVisualsInEffect) {
    // There is no fixture here, so the test empties the shared slot itself at both ends; studio
    // left stored would change what later tests get for dark.
    clear_theme();
    set_theme(studio_palette());
    Harness h;
    Ui& ui = h.ui();
    ui.set_visuals(apply_visuals(studio_palette()));
    EXPECT_EQ(ui_palette(ui), studio_palette());
    ui.set_visuals(apply_visuals(light_palette()));
    // studio is still stored, but it is a dark palette, so light visuals bring back the built-in
    // light one.
    EXPECT_EQ(ui_palette(ui), light_palette());
    ui.set_theme_preference(ThemePreference::System);
    ui.set_system_dark(std::nullopt);
    // With the system's mode unknown, dark is in effect and the stored studio palette applies
    // again.
    EXPECT_EQ(ui_palette(ui), studio_palette());
    ui.set_system_dark(false);
    EXPECT_EQ(ui_palette(ui), light_palette());
    EXPECT_EQ(ui_palette(ui.context()), light_palette());
    clear_theme();
}

TEST(ApplyToToolkit, WindowAndFrameColoursReachTheToolkitStyle) {
    Harness h;
    Ui& ui = h.ui();
    ui.set_visuals(apply_visuals(light_palette()));
    h.frame({});
    const ImGuiStyle& style = ui.context()->Style;
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_WindowBg]), IM_COL32(255, 255, 255, 255));
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_FrameBg]), IM_COL32(255, 255, 255, 255));
    EXPECT_EQ(style.WindowRounding, 7.0f);
    EXPECT_EQ(style.FrameRounding, 5.0f);
}

// The palette keeps every text readable on the fills the toolkit paints it
// on; the toolkit's own slider once took a widget fill for its handle,
// which vanished into the track under the pointer, and in light mode
// everywhere (white on white).
TEST(ApplyToToolkit, EveryThemeKeepsTextOnItsFillsAndSliderHandlesOnTheirTracks) {
    struct Theme {
        std::string name;
        Palette palette;
    };
    std::vector<Theme> themes = {{"dark", dark_palette()}, {"studio", studio_palette()}, {"light", light_palette()}};
    // A custom theme started from each built-in one, as its dialog's "Start
    // from" buttons give it, at the ends and the middle of the contrast.
    for (const Theme& built_in : std::vector<Theme>(themes)) {
        // The outer loop runs over a copy, since push_back may move the elements of themes from
        // under built_in. Three built-in themes and three contrasts for each make 12 in all.
        for (const float contrast : {0.0f, 0.5f, 1.0f}) {
            themes.push_back({"custom from " + built_in.name + " at " + std::to_string(contrast),
                              custom_palette(built_in.palette.surface, built_in.palette.accent, 0, 0, 4, contrast)});
        }
    }
    Harness h;
    Ui& ui = h.ui();
    const auto colour = [&](ImGuiCol c) {
        // Unpacks red from the lowest byte up, the default IM_COL32 layout. Alpha is dropped, so
        // the ratios below treat the colours as opaque.
        const ImU32 u = ImGui::ColorConvertFloat4ToU32(ui.context()->Style.Colors[c]);
        return Rgba::rgb(static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16));
    };
    for (const Theme& theme : themes) {
        SCOPED_TRACE(theme.name);
        ui.set_visuals(apply_visuals(theme.palette));
        h.frame({});
        // One text colour serves all ten fills, so changing it, or a single hover fill, can break
        // a pair elsewhere.
        for (const ImGuiCol plate : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered,
                                     ImGuiCol_FrameBgActive, ImGuiCol_Button, ImGuiCol_ButtonHovered,
                                     ImGuiCol_ButtonActive, ImGuiCol_Header, ImGuiCol_HeaderHovered}) {
            EXPECT_GE(contrast_ratio(colour(ImGuiCol_Text), colour(plate)), 4.5f) << ImGui::GetStyleColorName(plate);
        }
        // A disabled button fades with its label, which is still read:
        // Studio gray's showed 4.0:1 at the toolkit's own 0.6.
        const float fade = ui.context()->Style.DisabledAlpha;
        // Fading is applied twice: the button's fill is blended into the surface, and the label
        // into that faded fill. At 0.6 the label is 60 % text colour and 40 % frame, and it is
        // thinned again by the coverage of a 13 px glyph before the ratio is taken.
        const Rgba frame = mix(theme.palette.surface, colour(ImGuiCol_Button), fade);
        const Rgba label = mix(frame, colour(ImGuiCol_Text), fade);
        EXPECT_GE(contrast_ratio(mix(frame, label, glyph_coverage(13.0f)), frame), 4.5f)
            << "a disabled button's label, faded to " << fade;
        EXPECT_GE(fade, 0.6f) << "no more faded than the toolkit's own";
        // A handle keeps its resting colour while the pointer is over the track, so SliderGrab is
        // checked on the plain and on the hovered track, and the active colour on the active one.
        // Handles are held to 2:1, text to 4.5:1.
        const std::pair<ImGuiCol, ImGuiCol> handles[] = {{ImGuiCol_SliderGrab, ImGuiCol_FrameBg},
                                                         {ImGuiCol_SliderGrab, ImGuiCol_FrameBgHovered},
                                                         {ImGuiCol_SliderGrabActive, ImGuiCol_FrameBgActive}};
        for (const auto& [handle, track] : handles) {
            EXPECT_GE(contrast_ratio(colour(handle), colour(track)), 2.0f) << ImGui::GetStyleColorName(track);
        }
    }
}

} // namespace
} // namespace orvella::editors
