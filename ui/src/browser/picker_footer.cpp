/*
 * Paints the strip at the bottom of the effect picker: a description of the selected effect on the
 * left, the Add button on the right and keyboard hints between them if they fit. picker_footer
 * runs once per frame, takes its place in the ImGui layout first and then paints at absolute
 * positions. A click on Add is handed back through pick as the effect's key. The preset count is
 * cached in the picker state, so drawing does not read the disk each frame.
 */
#include "browser/picker_lists.hpp"

#include <orvella/editors/controls/keycap.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/presets/preset_lookups.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace orvella::ui {

using editors::Align;
using editors::Palette;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr editors::FontId k_prompt_font{ editors::proportional_family, 12.0f };
constexpr editors::FontId k_footer_name_font = editors::semibold_font(13.0f);
constexpr editors::FontId k_details_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_add_font = editors::semibold_font(13.0f);
constexpr editors::FontId k_hint_font{ editors::proportional_family, 11.5f };
// Width reserved for the name and details. It stays reserved when the text is shorter, so the
// hints do not shift with the selection.
constexpr float k_text_column = 300.0f;
// Space between two hint groups, used for both measuring and painting.
constexpr float k_group_gap = 16.0f;

// Owns no text: keys and label are views, so what they refer to must outlive the group.
struct HintGroup {
    std::vector<std::string_view> keys;
    std::string_view label;
};

/** The hints as shown: the arrows, "/" and "F" as they are, "Esc" and the
    labels translated. */
std::array<HintGroup, 4> hint_groups() {
    return { { { { "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x90", "\xE2\x86\x92" }, editors::tr("browse") },
               { { "/" }, editors::tr("search") },
               { { "F" }, editors::tr("favorite") },
               { { editors::tr("Esc") }, editors::tr("close") } } };
}

/** Black on a light accent, white on a dark one. */
Rgba add_label_colour(Rgba accent) noexcept {
    // The weights add up to 1, so the result stays on the 0 to 255 scale of the channels. A yellow
    // of 255, 200, 0 gives about 197 and gets dark text; a pure blue gives about 18 and gets
    // white.
    const double luminance = 0.2126 * accent.r + 0.7152 * accent.g + 0.0722 * accent.b;
    return luminance > 150.0 ? Rgba::rgb(20, 20, 20) : editors::white;
}

} // namespace

// Joins family, vendor and preset count, leaving out an empty vendor and a count of zero along
// with their joiners. One preset has a phrase of its own, because translations may not form it
// from the plural: 1 gives "1 preset", 12 gives "12 presets" in English.
std::string footer_details(const EffectItem& item, std::size_t preset_count) {
    std::string text(section_label(item.family));
    if (!item.vendor.empty()) {
        text += k_picker_joiner;
        text += item.vendor;
    }
    if (preset_count >= 1) {
        text += k_picker_joiner;
        text += preset_count == 1 ? std::string(editors::tr("1 preset"))
                                  : editors::fill_placeholders(editors::tr("{count} presets"),
                                                               { { "count", std::to_string(preset_count) } });
    }
    return text;
}

std::size_t footer_preset_count(EffectPickerState& state, const EffectItem& item,
                                const std::optional<std::filesystem::path>& presets) {
    // The cache holds a single key, so going to another effect and back reads the folder again.
    if (state.preset_count_cache && state.preset_count_cache->first == item.key)
        return state.preset_count_cache->second;
    // preset_names reads the presets folder, so it runs once per selection.
    const std::size_t count = item.family == "Chains" ? 0 : editors::preset_names(presets, item.key).size();
    state.preset_count_cache = std::pair{ item.key, count };
    return count;
}

// Must add up the same steps that the painting loop in picker_footer takes, or the hints will sit
// off centre or overrun their room. A group with four keys 20 wide and a label 40 wide takes 4 *
// 24 + 2 + 40 = 138, and four groups add three gaps of 16.
float footer_hints_width(const editors::FontTable& fonts) {
    float width = 0.0f;
    bool first = true;
    for (const HintGroup& group : hint_groups()) {
        if (!first)
            width += k_group_gap;
        first = false;
        for (const std::string_view key : group.keys)
            width += editors::keycap_width(&fonts, key) + 4.0f;
        width += 2.0f + fonts.text_size(group.label, k_hint_font).x;
    }
    return width;
}

void picker_footer(editors::Ui& ui, EffectPickerState& state, const EffectItem* selected,
                   std::optional<std::string>& pick, const PickerPlaces& places) {
    const Palette palette = editors::ui_palette(ui);
    // Taken before Dummy, which moves the cursor past the footer.
    const Vec2 at = ImGui::GetCursorScreenPos();
    const Rect panel = Rect::from_min_size(at, { std::max(ui.available_width(), 1.0f), k_picker_footer_height });
    ImGui::Dummy(ImVec2(panel.width(), panel.height()));
    editors::Painter painter = ui.painter();
    editors::paint_panel(painter, palette, panel);
    const float cy = panel.center().y + 0.5f;
    const float column_left = panel.min.x + 14.0f;
    const float column_right = column_left + k_text_column;

    {
        // Cuts a long name or vendor at the column's edge, so it cannot run into the hints.
        editors::Painter column = painter.with_clip_rect({ { column_left, panel.min.y }, { column_right, panel.max.y } });
        if (selected == nullptr) {
            column.text({ column_left, cy }, { Align::Min, Align::Center },
                        editors::tr("Choose an effect, then Add, or double-click it"), k_prompt_font,
                        palette.text_weak);
        } else {
            // The name stands with its bottom just above the middle line and the details hang just
            // below it, so the pair stays centred whatever the two font sizes are.
            column.text({ column_left, cy - 1.0f }, { Align::Min, Align::Max }, selected->name, k_footer_name_font,
                        palette.text);
            const std::size_t presets = footer_preset_count(state, *selected, places.presets);
            column.text({ column_left, cy + 2.0f }, editors::left_top, footer_details(*selected, presets),
                        k_details_font, palette.text_weak);
        }
    }

    const std::string_view add_label = editors::tr("Add");
    // 18 points on either side of the label. The right edge is fixed, so a longer translation
    // grows to the left and takes room from the hints.
    const float add_width = ui.fonts().text_size(add_label, k_add_font).x + 36.0f;
    const float add_right = panel.max.x - 14.0f;
    const Rect add{ { add_right - add_width, cy - 16.0f }, { add_right, cy + 16.0f } };
    const editors::Response response =
        ui.interact(add, ui.make_id("##picker-add"), editors::Sense::Click, selected != nullptr);
    {
        editors::Painter button = ui.painter();
        // Fades fill and label together while there is nothing to add.
        if (selected == nullptr)
            button.multiply_opacity(0.45f);
        const Rgba fill = response.hovered && selected != nullptr
                              ? editors::move_toward(palette.accent, editors::white, 0.1)
                              : palette.accent;
        button.rect_filled(add, editors::button_corner_radius(static_cast<float>(palette.corner_radius) + 2.0f),
                           fill);
        // The label colour follows the plain accent, not the hover fill, so it cannot flip between
        // black and white under the pointer.
        button.text(add.center(), { Align::Center, Align::Center }, add_label, k_add_font,
                    add_label_colour(palette.accent));
    }
    // pick is left untouched unless Add is clicked, so a choice the caller already stored there
    // survives.
    if (response.clicked && selected != nullptr)
        pick = selected->key;

    // The hints show whole or not at all.
    const float hints = footer_hints_width(ui.fonts());
    const float room_left = column_right;
    // In a panel 800 wide starting at 0, the column ends at 314. With an Add label 24 wide the
    // button starts at 726, so the room ends at 710 and hints up to 396 wide are shown.
    const float room_right = add.min.x - 16.0f;
    if (hints > room_right - room_left)
        return;
    float x = (room_left + room_right) / 2.0f - hints / 2.0f;
    bool first = true;
    for (const HintGroup& group : hint_groups()) {
        if (!first)
            x += k_group_gap;
        first = false;
        for (const std::string_view key : group.keys)
            x += editors::paint_keycap(painter, palette, key, { x, cy }) + 4.0f;
        x += 2.0f;
        // The right edge of the painted label becomes the starting point of the next group.
        x = painter.text({ x, cy }, { Align::Min, Align::Center }, group.label, k_hint_font, palette.text_weak).max.x;
    }
}

} // namespace orvella::ui
