/*
 * Draws the theme cards and the editor of the custom theme, and turns a theme choice into the
 * palette it stands for. theme_section draws the cards and then the "Customize…" row, both of
 * which can ask for the dialog by setting `dialog_open`; custom_theme_editor edits a CustomTheme
 * in place. The previews and theme_adjustments get the custom palette from custom_theme_palette,
 * so they agree on its limits. The drawing functions raise `changed` and `dialog_open` but never
 * lower them, so clearing them is up to the caller.
 */
#include "windows/preferences/theme_chooser.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/editors/controls/meters.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using editors::tr;

// theme_cards wraps its rows by this width, while theme_preview_card places its parts at fixed
// offsets inside it, so a smaller card would let them run over the edge.
constexpr Vec2 k_card_size{ 132.0f, 92.0f };
constexpr float k_card_gap = 12.0f;
// The label column and k_theme_gap_x together put the controls of each grid row 128 to the right
// of the row's start.
constexpr float k_label_column = 110.0f;
/** A slider of the custom theme's grid with its value beside it. */
constexpr float k_slider_width = 230.0f;
constexpr float k_theme_gap_x = 18.0f;
constexpr float k_theme_gap_y = 14.0f;
constexpr editors::FontId k_name_font{ editors::semibold_family, 11.5f };
constexpr editors::FontId k_play_font{ editors::proportional_family, 10.0f };
constexpr editors::FontId k_value_font{ editors::monospace_family, 9.0f };
constexpr editors::FontId k_mix_font{ editors::proportional_family, 9.5f };
constexpr editors::FontId k_hex_font{ editors::monospace_family, 11.0f };
constexpr editors::FontId k_grid_label_font{ editors::proportional_family, 13.0f };

Rgba opaque(const Rgb& rgb) noexcept { return Rgba::rgb(rgb[0], rgb[1], rgb[2]); }

using preferences_layout::space;

// The style is compared as a number because the palette holds it as one; custom_theme_palette
// casts the enum. Style 1 paints segments and returns, while 2 adds its glow and then goes on to
// the same bar as the remaining styles.
void preview_meter(editors::Painter& painter, const editors::Palette& palette, Rect meter, float db) {
    // The glow lies behind the meter, so it shows as a halo round the well.
    if (palette.meter_style == 2)
        painter.rect_filled({ { meter.min.x - 1.5f, meter.min.y - 1.5f }, { meter.max.x + 1.5f, meter.max.y + 1.5f } },
                            3.0f, Rgba{ 0, 60, 20, 60 });
    painter.rect_filled(meter, 1.0f, palette.well);
    if (palette.meter_style == 1) {
        editors::paint_meter_segments(painter, meter, db);
        return;
    }
    // Screen y grows downwards, so the lit part is measured up from the bottom edge: in a meter 44
    // high, a position of 0.75 lights the lower 33.
    const float top = meter.max.y - (meter.max.y - meter.min.y) * editors::linear_meter_position(db);
    const Rect lit{ { meter.min.x, top }, meter.max };
    editors::paint_meter_bar(painter, lit, editors::linear_meter_position, meter.min.y, meter.max.y);
}

} // namespace

// A radius above 10 is drawn as 10 while the stored theme keeps its value. The cap and meter
// styles pass as plain numbers, which the preview tests again.
editors::Palette custom_theme_palette(const CustomTheme& c) {
    return editors::custom_palette(opaque(c.background), opaque(c.accent), static_cast<std::uint8_t>(c.cap),
                                   static_cast<std::uint8_t>(c.meter), std::min<std::uint8_t>(c.radius, 10),
                                   c.contrast);
}

// `custom` is read for the Custom choice alone. Dark shares the return at the end with values
// outside the enum, so a palette comes back whatever is passed.
editors::Palette theme_choice_palette(ThemeChoice choice, const CustomTheme& custom) {
    switch (choice) {
    case ThemeChoice::Studio: return editors::studio_palette();
    case ThemeChoice::Light: return editors::light_palette();
    case ThemeChoice::Custom: return custom_theme_palette(custom);
    case ThemeChoice::Dark: break;
    }
    return editors::dark_palette();
}

std::string hex_text(const Rgb& colour) {
    // Eight bytes are exactly "#", six hex digits and the closing null; { 255, 146, 56 } gives
    // "#FF9238".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour[0], colour[1], colour[2]);
    return text;
}

// The values are filled in by position, so they must stay in the order of CustomTheme's members.
// Custom has no preset of its own and gets Dark's.
CustomTheme custom_theme_preset(ThemeChoice built_in) noexcept {
    switch (built_in) {
    case ThemeChoice::Studio:
        return { { 58, 60, 64 }, { 255, 146, 56 }, 0.5f, 2, MeterStyle::Gradient, CapStyle::Classic };
    case ThemeChoice::Light:
        return { { 200, 204, 210 }, { 0, 98, 220 }, 0.5f, 5, MeterStyle::Gradient, CapStyle::Modern };
    case ThemeChoice::Dark:
    case ThemeChoice::Custom: break;
    }
    return { { 30, 33, 38 }, { 82, 160, 255 }, 0.5f, 4, MeterStyle::Gradient, CapStyle::Modern };
}

// Tells whether the palette had to depart from the colours asked for, by building it and
// comparing: the first flag is for the background against the palette's surface, the second for
// the accent. Red, green and blue count, alpha does not.
ThemeAdjustments theme_adjustments(const CustomTheme& custom) {
    const editors::Palette p = custom_theme_palette(custom);
    const Rgba bg = opaque(custom.background);
    const Rgba accent = opaque(custom.accent);
    return { p.surface.r != bg.r || p.surface.g != bg.g || p.surface.b != bg.b,
             p.accent.r != accent.r || p.accent.g != accent.g || p.accent.b != accent.b };
}

// Draws a miniature of the theme in the colours of `p`, not those of the running interface, and
// returns the response so that the caller handles the click. What it paints comes after allocate,
// since the position of the card is known only from there.
editors::Response theme_preview_card(editors::Ui& ui, std::string_view name, const editors::Palette& p,
                                     bool selected) {
    // Both ends of the name are passed because a string_view need not end in a null.
    ImGui::PushID(name.data(), name.data() + name.size());
    editors::Response response = ui.allocate(k_card_size, editors::Sense::Click);
    ImGui::PopID();
    // The same limit of 10 as for the custom theme, here for any palette. The card's own corners
    // are 2 rounder than those of the parts inside it.
    const float r = static_cast<float>(std::min<std::uint8_t>(p.corner_radius, 10));
    const Rect card = response.rect;
    editors::Painter painter = ui.painter();
    painter.rect_filled(card, r + 2.0f, p.surface);

    // The channel strip: two meters over a fader.
    const Rect strip{ { card.min.x + 10.0f, card.min.y + 10.0f }, { card.min.x + 56.0f, card.min.y + 66.0f } };
    painter.rect_filled(strip, r, p.widget_fill);
    // Two bars 5 wide with a gap of 2. Their levels below are fixed samples, so the cards can be
    // compared with one another.
    const Rect left{ { strip.min.x + 6.0f, strip.min.y + 6.0f }, { strip.min.x + 11.0f, strip.max.y - 6.0f } };
    const Rect right{ { left.max.x + 2.0f, left.min.y }, { left.max.x + 7.0f, left.max.y } };
    preview_meter(painter, p, left, -8.0f);
    preview_meter(painter, p, right, -14.0f);
    const float track_x = strip.max.x - 14.0f;
    painter.rect_filled({ { track_x - 1.5f, strip.min.y + 6.0f }, { track_x + 1.5f, strip.max.y - 6.0f } }, 1.0f,
                        p.line);
    const Rect cap{ { track_x - 7.0f, strip.min.y + 26.0f }, { track_x + 7.0f, strip.min.y + 34.0f } };
    const float cap_radius = std::min(r, 3.0f);
    // The lowest bit alone picks the ridged cap; other bits in the style make no difference here.
    if ((p.cap_style & 1) != 0) {
        painter.rect_filled(cap, cap_radius, Rgba::rgb(196, 196, 196));
        for (int i = 0; i < 4; ++i) {
            // The four ridges lie 1.6, 3.2, 4.8 and 6.4 below the top of the cap, which is 8 high,
            // so they stay inside it.
            const float y = cap.min.y + 1.6f + 1.6f * static_cast<float>(i);
            painter.line_segment({ cap.min.x + 2.0f, y }, { cap.max.x - 2.0f, y }, { 1.0f, Rgba::rgb(20, 20, 20) });
        }
    } else {
        painter.rect_filled(cap, cap_radius, p.widget_hover_fill);
        const float y = (cap.min.y + cap.max.y) * 0.5f;
        painter.line_segment({ cap.min.x + 2.0f, y }, { cap.max.x - 2.0f, y }, { 1.5f, p.text });
    }

    // The accent button and the figures under it.
    const Rect play{ { strip.max.x + 10.0f, strip.min.y }, { strip.max.x + 66.0f, strip.min.y + 18.0f } };
    painter.rect_filled(play, r, p.accent);
    // The card's small texts read as the theme's own would: white on Dark's
    // and Studio gray's accents showed 1.8:1, the secondary "Mix" 3.9:1.
    painter.text(play.center(), editors::Anchor{ editors::Align::Center, editors::Align::Center },
                 tr("Play"), k_play_font,
                 editors::readable_text_on(Rgba::rgb(255, 255, 255), p.accent, k_play_font.size));
    const editors::Anchor top_left{ editors::Align::Min, editors::Align::Min };
    painter.text({ play.min.x, play.max.y + 6.0f }, top_left, editors::decimal_text(-6.0, 1), k_value_font, p.text);
    painter.text({ play.min.x, play.max.y + 19.0f }, top_left, tr("Mix"), k_mix_font,
                 editors::readable_text_on(p.text_weak, p.surface, k_mix_font.size));

    painter.text({ card.min.x + 10.0f, card.max.y - 8.0f }, editors::Anchor{ editors::Align::Min, editors::Align::Max },
                 name, k_name_font, p.text);

    // The outline is painted last, over the card's fill. Selection wins over hover, so a selected
    // card keeps its accent outline under the pointer.
    if (selected)
        painter.rect_stroke(card, r + 2.0f, { 2.0f, p.accent });
    else
        painter.rect_stroke(card, r + 2.0f, { 1.0f, response.hovered ? p.text_weak : p.line });
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return response;
}

// Shows six of the palette's colours as squares in a row.
void palette_swatches(editors::Ui& ui, const editors::Palette& p) {
    const auto channel = [](std::uint8_t deep, std::uint8_t first) {
        // Goes three tenths of the way from the line colour to the surface: 100 towards 50 gives
        // 85. The outline thus stays near the line colour and still marks off a swatch filled with
        // the surface colour itself.
        const float v = static_cast<float>(deep) + (static_cast<float>(first) - static_cast<float>(deep)) * 0.3f;
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    const Rgba outline = Rgba::rgb(channel(p.line.r, p.surface.r), channel(p.line.g, p.surface.g),
                                   channel(p.line.b, p.surface.b));
    const Rgba fills[] = { p.well, p.surface, p.widget_fill, p.text, p.text_weak, p.accent };
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Vec2 origin{ at.x, at.y };
    editors::Painter painter = ui.painter();
    for (std::size_t i = 0; i < std::size(fills); ++i) {
        const float x = origin.x + 24.0f * static_cast<float>(i);
        painter.rect({ { x, origin.y }, { x + 20.0f, origin.y + 20.0f } }, 4.0f, fills[i], { 1.0f, outline });
    }
    // Painting does not move the layout, so an empty item claims the space: six steps of 24 less
    // the last gap of 4 make 140.
    ImGui::Dummy({ 24.0f * static_cast<float>(std::size(fills)) - 4.0f, 20.0f });
}

void theme_cards(editors::Ui& ui, ThemeChoice& choice, const CustomTheme& custom, bool& dialog_open, bool& changed) {
    static constexpr std::pair<ThemeChoice, std::string_view> cards[] = {
        { ThemeChoice::Dark, "Dark" },
        { ThemeChoice::Studio, "Studio gray" },
        { ThemeChoice::Light, "Light" },
        { ThemeChoice::Custom, "Custom" },
    };
    ImGui::PushID("theme-cards");
    // Sets the gap between wrapped rows to the same 12 as between cards; it is popped after the
    // loop, together with the id.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { k_card_gap, k_card_gap });
    const float left = ImGui::GetCursorScreenPos().x;
    // The right edge is taken before the first card, while the cursor still stands at the start of
    // the row.
    const float right = left + ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < std::size(cards); ++i) {
        const auto [value, name] = cards[i];
        if (i > 0) {
            editors::same_line(k_card_gap);
            // The cursor is first put beside the last card and sent to a new row if this card
            // would pass the edge. Four cards need 4 × 132 + 3 × 12 = 564, so at a width of 500
            // the fourth wraps, and at exactly 564 it stays. The first card is not tested, so it
            // is drawn however narrow the page is.
            if (ImGui::GetCursorScreenPos().x + k_card_size.x > right)
                ImGui::NewLine();
        }
        if (theme_preview_card(ui, tr(name), theme_choice_palette(value, custom), choice == value).clicked) {
            // Takes effect within the loop: the cards after this one already compare with the new
            // choice, those before it follow on the next frame. A click on the card already chosen
            // also counts as a change, and on Custom it opens the dialog again.
            choice = value;
            changed = true;
            if (value == ThemeChoice::Custom)
                dialog_open = true;
        }
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

// The button is drawn the same for every theme; for one other than Custom its click is ignored,
// and the cursor and tooltip tell why.
void customize_row(editors::Ui& ui, bool& dialog_open, ThemeChoice choice) {
    const bool usable = choice == ThemeChoice::Custom;
    editors::Response button = dialog_button_fill(ui, tr("Customize…"), std::nullopt);
    if (!usable) {
        if (button.hovered) {
            ui.set_cursor(editors::CursorIcon::NotAllowed);
            editors::attach_tooltip(button, tr("Choose the Custom theme to make your own"));
        }
    } else if (button.clicked) {
        dialog_open = true;
    }
    editors::same_line(k_dialog_button_gap);
    dialog_painted_text(ui, tr("Your own colors, kept readable whatever you choose."),
                        ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text_weak,
                        std::nullopt);
}

// The cards come first, so a click on one has already updated `prefs.theme` when the row below
// reads it, and "Customize…" follows the new choice in the same frame.
void theme_section(editors::Ui& ui, UiPrefs& prefs, bool& dialog_open, bool& changed) {
    theme_cards(ui, prefs.theme, prefs.custom, dialog_open, changed);
    space(8.0f);
    customize_row(ui, dialog_open, prefs.theme);
}

namespace {

/** One row of the editor's grid: the label in its column, the control to
    its right. */
template <typename Control>
void grid_row(editors::Ui& ui, std::string_view english, Control&& control) {
    // The row's start is kept because the cursor is moved by hand twice: to the control's column,
    // and then back to this x for the next row.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = 24.0f;
    dialog_painted_text(ui, tr(english), k_grid_label_font, editors::ui_palette(ui).text,
                        editors::Vec2{ k_label_column, height });
    ImGui::SetCursorScreenPos({ at.x + k_label_column + k_theme_gap_x, at.y });
    // Grouping makes the whole control one item, however many parts it draws, so that its lower
    // edge can be read after EndGroup.
    ImGui::BeginGroup();
    control();
    ImGui::EndGroup();
    // A row is at least 24 high and grows with its control: one 20 high puts the cursor 24 + 14 =
    // 38 below the row's top, one 30 high puts it 44 below.
    ImGui::SetCursorScreenPos({ at.x, std::max(ImGui::GetItemRectMax().y, at.y + height) + k_theme_gap_y });
    // An empty item at the position set by hand lets the surrounding layout take it into account.
    ImGui::Dummy({ 0.0f, 0.0f });
}

// Edits a colour as fractions of 1 and returns whether it was edited. The bytes are written back
// only on an edit, so merely showing a colour cannot alter it.
bool colour_row(editors::Ui& ui, const char* id, Rgb& colour, editors::Rgba weak) {
    float rgb[3] = { colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f };
    bool edited = false;
    if (ImGui::ColorEdit3(id, rgb, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha)) {
        // Rounds to the nearest byte, so an untouched channel comes back as it was: 128 / 255 ×
        // 255 gives 128 even if the float lands slightly below. The clamp comes before the cast,
        // which would otherwise wrap a value out of range.
        for (std::size_t i = 0; i < 3; ++i)
            colour[i] = static_cast<std::uint8_t>(std::clamp(std::lround(rgb[i] * 255.0f), 0L, 255L));
        edited = true;
    }
    editors::same_line(8.0f);
    // The text is made after the write, so it shows the new colour in the frame of the edit.
    dialog_painted_text(ui, hex_text(colour), k_hex_font, weak, editors::Vec2{ 70.0f, ImGui::GetFrameHeight() });
    return edited;
}

} // namespace

// Edits `theme` in place, one grid row per setting. grid_row runs its lambda before it returns, so
// capturing the parameters by reference holds.
void custom_theme_editor(editors::Ui& ui, CustomTheme& theme, bool& changed, editors::Rgba weak) {
    ImGui::PushID("custom-theme-grid");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 8.0f, 8.0f });
    grid_row(ui, "Start from", [&] {
        static constexpr std::pair<ThemeChoice, std::string_view> presets[] = {
            { ThemeChoice::Dark, "Dark" }, { ThemeChoice::Studio, "Studio gray" }, { ThemeChoice::Light, "Light" } };
        for (std::size_t i = 0; i < std::size(presets); ++i) {
            if (i > 0)
                editors::same_line(6.0f);
            const std::string label(tr(presets[i].second));
            // The button fits its translated label with 8 to spare on either side but is at least
            // 64 wide: a text of 40 gives 64, one of 70 gives 86.
            const float width = std::max(64.0f, ui.fonts().text_size(label, k_grid_label_font).x + 16.0f);
            ImGui::PushID(static_cast<int>(i));
            const editors::Response button = ui.allocate({ width, 24.0f }, editors::Sense::Click);
            ImGui::PopID();
            const DialogButtonLook look =
                dialog_button_look(editors::ui_palette(ui), std::nullopt, button.hovered, button.pressed);
            editors::Painter painter = ui.painter();
            painter.rect(button.rect, look.radius, look.fill, { 1.0f, look.outline });
            painter.text(button.rect.center(), editors::Anchor{ editors::Align::Center, editors::Align::Center },
                         label, k_grid_label_font, look.label);
            if (button.hovered)
                ui.set_cursor(editors::CursorIcon::PointingHand);
            if (button.clicked) {
                // Replaces the whole theme, contrast, corners and styles included, not just the
                // two colours. The rows below show the new values in this same frame.
                theme = custom_theme_preset(presets[i].first);
                changed = true;
            }
        }
    });
    // The row stands left of `||` because it must run on each frame: with `changed` first, an
    // earlier change would skip the call and the control would vanish for that frame. The rows
    // below keep the same order.
    grid_row(ui, "Background", [&] { changed = colour_row(ui, "##background", theme.background, weak) || changed; });
    grid_row(ui, "Accent", [&] { changed = colour_row(ui, "##accent", theme.accent, weak) || changed; });
    grid_row(ui, "Contrast", [&] {
        // Each word takes its own width, so the slider starts after it.
        const auto word = [&](std::string_view english) {
            // The translated text is held once and used both for the width and for the painting,
            // so the two cannot differ.
            const std::string text(tr(english));
            dialog_painted_text(ui, text, k_grid_label_font, weak,
                                editors::Vec2{ ui.fonts().text_size(text, k_grid_label_font).x,
                                               ImGui::GetFrameHeight() });
        };
        word("Soft");
        editors::same_line(8.0f);
        // The track between its end labels, its value after them, where
        // neither the handle nor a label covers it.
        changed = value_slider("##contrast", theme.contrast, 0.0f, 1.0f, "%.2f", k_slider_width, [&] {
                      // Passed to the slider as its last argument, so that "Strong" is placed by
                      // the slider itself along with its value.
                      editors::same_line(8.0f);
                      word("Strong");
                  }) ||
                  changed;
    });
    grid_row(ui, "Corners", [&] {
        // The slider works on a copy as a float, limited to its range of 0 to 10; a larger stored
        // radius shows as 10 and stays stored until the slider reports an edit.
        float radius = static_cast<float>(std::min<int>(theme.radius, 10));
        // The format is a named string because the slider gets a bare pointer into it, which must
        // stay valid during the call.
        const std::string format = "%.0f" + std::string(tr(" px"));
        if (value_slider("##corners", radius, 0.0f, 10.0f, format.c_str(), k_slider_width)) {
            // The slider moves in fractions but the theme keeps whole numbers, so a change counts
            // only when the rounded value differs: from 4, a drag to 4.3 is no change and one to
            // 4.6 stores 5.
            const auto whole = static_cast<std::uint8_t>(std::clamp(std::lround(radius), 0L, 10L));
            changed = changed || whole != theme.radius;
            theme.radius = whole;
        }
    });
    grid_row(ui, "Meters", [&] {
        // The options are built anew on each frame, so their labels follow the current interface
        // language.
        const std::vector<SegmentOption<MeterStyle>> options{ { std::string(tr("Gradient")), MeterStyle::Gradient },
                                                              { std::string(tr("Lights")), MeterStyle::Segments },
                                                              { std::string(tr("Glow")), MeterStyle::Glow } };
        changed = segmented_control_list(ui, theme.meter, options) || changed;
    });
    grid_row(ui, "Fader caps", [&] {
        const std::vector<SegmentOption<CapStyle>> options{ { std::string(tr("Flat")), CapStyle::Modern },
                                                            { std::string(tr("Ridged")), CapStyle::Classic } };
        changed = segmented_control_list(ui, theme.cap, options) || changed;
    });
    ImGui::PopStyleVar();
    ImGui::PopID();
}

} // namespace orvella::ui
