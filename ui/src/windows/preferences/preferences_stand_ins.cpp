/*
 * Draws the headings, step row, button rows and layout cards that a caller places one by one in
 * each frame. A choice is drawn from the value passed in and written back into it on a click,
 * together with a flag that is only ever raised, so one flag can serve several calls. The
 * language, theme and keymap rows share one button helper that speaks in indices, which ties the
 * order of their labels to the numbering of the enums. The layout card differs: it stores nothing
 * and hands its response to the caller.
 */
#include "windows/preferences/preferences_stand_ins.hpp"

#include "dialogs/dialog_controls.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/layout_thumbnails.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>

namespace orvella::ui {

namespace {

using editors::tr;

constexpr editors::FontId k_section_font{ editors::semibold_family, 10.5f };
constexpr editors::FontId k_step_font{ editors::proportional_family, 13.0f };
constexpr editors::FontId k_step_strong_font{ editors::semibold_family, 13.0f };
constexpr editors::Vec2 k_card_size{ 196.0f, 116.0f };

// The dummy is an item of its own, so the style's item spacing is added to `points`.
void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

/** A row of buttons, the chosen one filled; the index of the one clicked. */
template <std::size_t N>
std::optional<std::size_t> button_row(editors::Ui& ui, const std::array<std::string_view, N>& labels,
                                      std::optional<std::size_t> chosen) {
    // The loop draws every button even after a click, so the row never loses its tail for a frame.
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            editors::same_line(k_dialog_button_gap);
        // Labels arrive in English and are translated here. An empty `chosen` equals no index,
        // which leaves every button unfilled.
        const std::string label(tr(labels[i]));
        if (dialog_button(ui, label, chosen == i).clicked)
            clicked = i;
    }
    return clicked;
}

// Classic leaves the switch and shares the final return, so a value outside the enum also gets the
// Classic picture.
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

void setup_section_label(editors::Ui& ui, std::string_view english) {
    space(4.0f);
    editors::label(ui, tr(english), k_section_font, editors::ui_palette(ui).text_weak);
    space(2.0f);
}

// `page` counts from zero while the printed number counts from one: page 1 highlights the step
// that starts with "2". A page beyond the names highlights none.
void setup_step_row(editors::Ui& ui, std::span<const std::string_view> names, std::size_t page) {
    const editors::Palette palette = editors::ui_palette(ui);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before each step but the first, so three names get two separators and
        // none trails.
        if (i > 0) {
            editors::same_line(6.0f);
            editors::label(ui, "›", k_step_font, palette.text_weak);
            editors::same_line(6.0f);
        }
        const std::string step = std::to_string(i + 1) + "  " + std::string(tr(names[i]));
        if (i == page)
            editors::label(ui, step, k_step_strong_font, palette.accent);
        else
            editors::label(ui, step, k_step_font, palette.text_weak);
    }
}

void setup_language_choice(editors::Ui& ui, editors::InterfaceLanguage& value, bool& changed) {
    // The order must follow the numbering of InterfaceLanguage, since the value is cast to an
    // index and back.
    static constexpr std::array<std::string_view, 3> labels{ "Automatic", "English", "Français" };
    ImGui::PushID("language-choice");
    const auto clicked = button_row(ui, labels, static_cast<std::size_t>(value));
    ImGui::PopID();
    // A click on the language already set leaves `changed` as it was.
    if (clicked && *clicked != static_cast<std::size_t>(value)) {
        value = static_cast<editors::InterfaceLanguage>(*clicked);
        changed = true;
    }
}

void setup_theme_choice(editors::Ui& ui, ThemeChoice& value, bool& changed) {
    static constexpr std::array<std::string_view, 3> labels{ "Dark", "Studio gray", "Light" };
    ImGui::PushID("theme-choice");
    // Custom has no button here, so it maps to no index instead of one past the labels.
    const std::optional<std::size_t> chosen =
        value == ThemeChoice::Custom ? std::nullopt : std::optional(static_cast<std::size_t>(value));
    const auto clicked = button_row(ui, labels, chosen);
    ImGui::PopID();
    // Two optionals are compared, so under Custom every click counts: "Light" gives index 2, which
    // differs from empty, and the theme becomes the value numbered 2.
    if (clicked && clicked != chosen) {
        value = static_cast<ThemeChoice>(*clicked);
        changed = true;
    }
}

void setup_keymap_choice(editors::Ui& ui, Keymap& keymap, bool& changed) {
    static constexpr std::array<std::string_view, 4> labels{ "Orvella", "Pro Tools", "Logic Pro", "Reaper" };
    ImGui::PushID("keymap-choice");
    const auto clicked = button_row(ui, labels, static_cast<std::size_t>(keymap.preset));
    ImGui::PopID();
    // Choosing a preset replaces the whole keymap, including bindings the user changed. A click on
    // the current preset is ignored, which keeps those bindings.
    if (clicked && *clicked != static_cast<std::size_t>(keymap.preset)) {
        keymap = Keymap::preset_bindings(static_cast<KeymapPreset>(*clicked));
        changed = true;
    }
}

// Returns the English text; the caller translates it, as the card below does.
std::string_view layout_preset_name(LayoutPreset preset) noexcept {
    switch (preset) {
    case LayoutPreset::StripLeft: return "Strip at the left";
    case LayoutPreset::Uncluttered: return "Uncluttered";
    case LayoutPreset::TwoScreens: return "Mixer on the second screen";
    case LayoutPreset::Classic: break;
    }
    return "Classic";
}

editors::Response layout_preset_picker(editors::Ui& ui, LayoutPreset preset, bool chosen, bool usable) {
    ImGui::PushID(static_cast<int>(preset));
    // The space is claimed before painting because the fill depends on the hover state. The
    // preset's number, pushed as the id, keeps neighbouring cards apart.
    editors::Response response = ui.allocate(k_card_size, usable ? editors::Sense::Click : editors::Sense::Hover);
    ImGui::PopID();
    if (!usable)
        response.clicked = false;
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    // Must precede the painting below, so that frame, picture and name fade together.
    if (!usable)
        painter.multiply_opacity(0.45f);
    const float radius = static_cast<float>(palette.corner_radius) + 2.0f;
    const editors::Rgba fill = response.hovered && usable ? palette.widget_hover_fill : palette.widget_fill;
    painter.rect(response.rect, radius, fill,
                 editors::Stroke{ chosen ? 2.0f : 1.0f, chosen ? palette.accent : palette.line });
    editors::draw_layout_picture(painter, palette, response.rect, picture_of(preset));
    // The name hangs 7 points below the picture's area, so it follows if that area changes within
    // the card.
    const editors::Rect picture = editors::layout_picture_area(response.rect);
    painter.text({ picture.min.x, picture.max.y + 7.0f }, editors::Anchor{ editors::Align::Min, editors::Align::Min },
                 tr(layout_preset_name(preset)), k_step_strong_font, chosen ? palette.accent : palette.text);
    return response;
}

} // namespace orvella::ui
