/*
 * Draws the assistant's controls from values the caller passes in on each frame. The language,
 * theme and keymap choices share one pattern: draw each option, compare it with the current value,
 * and on a click on a different one write it back and raise `changed`, which they do not clear.
 * The layout card works otherwise: it paints one preset and returns the response, leaving the
 * caller to store the pick.
 */
#include "windows/preferences/setup_pages.hpp"

#include "dialogs/dialog_controls.hpp"
#include "windows/preferences/preferences_rows.hpp"
#include "windows/preferences/theme_chooser.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/layout_thumbnails.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace orvella::ui {

namespace {

using editors::tr;

constexpr editors::FontId k_section_font{ editors::semibold_family, 10.5f };
constexpr editors::FontId k_step_font{ editors::proportional_family, 13.0f };
constexpr editors::FontId k_step_strong_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_card_name_font{ editors::semibold_family, 12.5f };
constexpr editors::FontId k_card_description_font{ editors::proportional_family, 10.5f };
constexpr float k_setup_card_radius = 8.0f;
// Used twice for an unusable card: for the veil, and for the ground its text colours are chosen
// against. The two must stay equal.
constexpr float k_veil_opacity = 0.45f;
constexpr float k_label_gap = 6.0f;

using preferences_layout::space;

/** What the body of the assistant lies on, for the choices that paint no
    ground of their own.  */
std::span<const editors::Rgba> body_grounds(const std::optional<editors::Rgba>& ground) {
    // The span points into the caller's optional, which must outlive it; an empty optional gives
    // an empty span. Both callers hold the optional in a local for their whole loop.
    return ground ? std::span<const editors::Rgba>(&*ground, 1) : std::span<const editors::Rgba>{};
}

// Without a default label, a compiler can warn when a new preset is not handled. Classic, and a
// value outside the enumerators, reach the return after the switch.
editors::LayoutPicture picture_of(LayoutPreset preset) noexcept {
    switch (preset) {
    case LayoutPreset::StripLeft: return editors::LayoutPicture::StripLeft;
    case LayoutPreset::Uncluttered: return editors::LayoutPicture::Uncluttered;
    case LayoutPreset::TwoScreens: return editors::LayoutPicture::TwoScreens;
    case LayoutPreset::Classic: break;
    }
    return editors::LayoutPicture::Classic;
}

} // namespace

// The section labels read 4.1:1 in Studio gray, the steps 4.3:1 there, the
// marks between them 3.6:1 in every theme and the current step 3.4:1 on
// Light's card.
void setup_section_label(editors::Ui& ui, std::string_view english) {
    space(4.0f);
    editors::label(ui, tr(english), k_section_font,
                   dialog_ink(editors::ui_palette(ui).text_weak, k_section_font));
    space(2.0f);
}

void setup_step_row(editors::Ui& ui, std::span<const std::string_view> names, std::size_t page) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::Rgba weak = dialog_ink(palette.text_weak, k_step_font);
    // `page` counts from 0 while the shown numbers count from 1, so page 1 makes the step numbered
    // 2 the strong one. An index past the end highlights no step.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before each step but the first, so none trails the row.
        if (i > 0) {
            editors::same_line(6.0f);
            // Its strokes are slanted: in the regular weight they showed 84 %
            // of their colour where the names' upright stems show 90 %.
            editors::label(ui, "›", k_step_strong_font, weak);
            editors::same_line(6.0f);
        }
        const std::string step = std::to_string(i + 1) + "  " + std::string(tr(names[i]));
        if (i == page)
            editors::label(ui, step, k_step_strong_font,
                           dialog_ink(palette.accent, k_step_strong_font));
        else
            editors::label(ui, step, k_step_font, weak);
    }
}

void setup_language_choice(editors::Ui& ui, editors::InterfaceLanguage& value, bool& changed) {
    ImGui::PushID("language-choice");
    const std::optional<editors::Rgba> ground = dialog_ground();
    bool first = true;
    for (const auto& [language, text] : language_choices()) {
        if (!first)
            editors::same_line(k_label_gap);
        first = false;
        // The label is compared with the value before a click is stored, so the highlight reaches
        // the clicked language in the next frame. A click on the current language leaves `changed`
        // alone.
        if (editors::selectable_label(ui, text, language == value, body_grounds(ground)).clicked &&
            language != value) {
            value = language;
            changed = true;
        }
    }
    ImGui::PopID();
}

void setup_theme_choice(editors::Ui& ui, ThemeChoice& value, bool& changed) {
    static constexpr std::array<std::pair<ThemeChoice, std::string_view>, 3> cards{ {
        { ThemeChoice::Dark, "Dark" },
        { ThemeChoice::Studio, "Studio gray" },
        { ThemeChoice::Light, "Light" },
    } };
    // The built-in palettes only: the custom theme is not offered here.
    const CustomTheme no_custom{};
    ImGui::PushID("theme-choice");
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto [choice, name] = cards[i];
        if (i > 0)
            editors::same_line(k_setup_card_gap);
        // If `value` is a choice outside these three, no card is drawn as chosen and a click on
        // any of them replaces it.
        if (theme_preview_card(ui, tr(name), theme_choice_palette(choice, no_custom), choice == value).clicked &&
            choice != value) {
            value = choice;
            changed = true;
        }
    }
    ImGui::PopID();
}

void setup_keymap_choice(editors::Ui& ui, Keymap& keymap, bool& changed) {
    // Program names: the same in every language.
    static constexpr std::array<std::pair<KeymapPreset, std::string_view>, 4> presets{ {
        { KeymapPreset::Orvella, "Orvella" },
        { KeymapPreset::ProTools, "Pro Tools" },
        { KeymapPreset::Logic, "Logic Pro" },
        { KeymapPreset::Reaper, "Reaper" },
    } };
    ImGui::PushID("keymap-choice");
    const std::optional<editors::Rgba> ground = dialog_ground();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto [preset, name] = presets[i];
        if (i > 0)
            editors::same_line(k_label_gap);
        // Selection goes by the preset alone, not by the bindings: a keymap customised on top of
        // Logic still shows "Logic Pro" as selected, and a click on that label keeps the custom
        // keys.
        if (editors::selectable_label(ui, name, keymap.preset == preset, body_grounds(ground))
                .clicked &&
            keymap.preset != preset) {
            keymap = Keymap::preset_bindings(preset);
            changed = true;
        }
    }
    ImGui::PopID();
}

// Returns the English text, which the picker passes to tr as the lookup key. TwoScreens and a
// value outside the enumerators share the last return.
std::string_view layout_preset_name(LayoutPreset preset) noexcept {
    switch (preset) {
    case LayoutPreset::Classic: return "Classic";
    case LayoutPreset::StripLeft: return "Strip at the left";
    case LayoutPreset::Uncluttered: return "Uncluttered";
    case LayoutPreset::TwoScreens: break;
    }
    return "Mixer on the second screen";
}

// Has the same cases and the same fallback as layout_preset_name, so a card's name and description
// belong to one preset. A new preset needs an entry in both, and in picture_of.
std::string_view layout_preset_description(LayoutPreset preset) noexcept {
    switch (preset) {
    case LayoutPreset::Classic: return "The mixer under the timeline";
    case LayoutPreset::StripLeft: return "The selected track's strip beside the timeline, as in Logic Pro";
    case LayoutPreset::Uncluttered: return "The timeline alone, the other panels a key away";
    case LayoutPreset::TwoScreens: break;
    }
    return "The timeline here, the mixer full screen on the other one";
}

editors::Response layout_preset_picker(editors::Ui& ui, LayoutPreset preset, bool chosen, bool usable) {
    // The preset's number tells the cards apart by id. The scope is needed only while allocate
    // runs, so it closes at once.
    ImGui::PushID(static_cast<int>(preset));
    editors::Response response =
        ui.allocate(k_layout_card_size, usable ? editors::Sense::Click : editors::Sense::Hover);
    ImGui::PopID();
    // Cleared here as well, so the caller can act on `clicked` without asking again whether the
    // card is usable.
    if (!usable)
        response.clicked = false;
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    const editors::Rect card = response.rect;
    // The order of painting matters: fill and outline, picture, veil, texts. The veil therefore
    // dims the outline of a chosen card too.
    painter.rect(card, k_setup_card_radius, palette.surface,
                 editors::Stroke{ chosen ? 2.0f : 1.0f, chosen ? palette.accent : palette.line });
    editors::draw_layout_picture(painter, palette, card, picture_of(preset));
    // A veil over the card, not over its texts: veiled, the name and the
    // description of the card a single screen cannot have read 2.3:1. They
    // read on the veiled card as the others' descriptions on theirs (3.6:1
    // in the secondary colour at this size).
    editors::Rgba ground = palette.surface;
    if (!usable) {
        painter.rect_filled(card, k_setup_card_radius, editors::scale_opacity(palette.well, k_veil_opacity));
        // The veil lays 45 % of `well` over `surface`; the same mix as a single colour is the
        // ground the inks below are chosen for. Left at `surface`, they would be picked for a
        // ground that is no longer visible.
        ground = editors::mix(palette.surface, palette.well, k_veil_opacity);
    } else if (response.hovered) {
        // Reached only by a usable card, so the hand does not invite a click that would be
        // dropped.
        ui.set_cursor(editors::CursorIcon::PointingHand);
    }
    const editors::Rect picture = editors::layout_picture_area(card);
    const editors::Rect name = painter.text(
        { picture.min.x, picture.max.y + 10.0f },
        editors::Anchor{ editors::Align::Min, editors::Align::Min }, tr(layout_preset_name(preset)),
        k_card_name_font,
        usable ? palette.text
               : editors::readable_text_on(palette.text_weak, ground, k_card_name_font.size));
    // Starts 3 points below the rectangle the name really took, so it follows a change of font,
    // and wraps to the picture's width to line up with it.
    paint_wrapped_text(
        ui, painter, { picture.min.x, name.max.y + 3.0f }, picture.width(),
        tr(layout_preset_description(preset)), k_card_description_font,
        editors::readable_text_on(palette.text_weak, ground, k_card_description_font.size));
    return response;
}

} // namespace orvella::ui
