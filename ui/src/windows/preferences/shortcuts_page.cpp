/*
 * Edits a keymap in place through a preset line and one row per command. Each frame runs from top
 * to bottom: the preset line may swap the bindings and takes the search text, the groups are built
 * from that text, then the rows show and edit each command's keys. "Change" and "Add" start a
 * capture by noting the awaited action in the window state; finish_capture later binds the pressed
 * key. `changed` is raised by edits and not cleared here, so the caller resets it.
 */
#include "windows/preferences/shortcuts_page.hpp"

#include "dialogs/dialog_controls.hpp"
#include "keys/shortcut_text.hpp"
#include "windows/preferences/preferences_pages.hpp"
#include "windows/preferences/preferences_rows.hpp"
#include "windows/preferences/preferences_window.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>

#include <algorithm>
#include <string>

namespace orvella::ui {

namespace {

using editors::Rgba;
using editors::tr;

using preferences_layout::k_strong_font;
constexpr editors::FontId k_cap_font{ editors::monospace_family, 12.0f };
constexpr Rgba k_amber = Rgba::rgb(230, 170, 40);
constexpr float k_label_width = 250.0f;
constexpr float k_row_height = 26.0f;
constexpr float k_keys_gap = 8.0f;
constexpr float k_keys_width = 170.0f;
constexpr float k_cap_height = 22.0f;
constexpr float k_cap_padding = 14.0f;
constexpr float k_cap_gap = 4.0f;

using preferences_layout::space;

void remove_bindings(Keymap& keymap, Action action) {
    // Leaves `keymap.preset` as it is, so the combo still names the preset the customised keys
    // started from.
    std::erase_if(keymap.bindings, [&](const Binding& b) { return b.action == action; });
}

void preset_line(editors::Ui& ui, PreferencesWindowState& state, Keymap& keymap, bool& changed) {
    // Line height, top and right edge are measured before the first item, because each item moves
    // the cursor they are read from.
    const float line_height = ImGui::GetFrameHeight();
    const float top = ImGui::GetCursorScreenPos().y;
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const std::string preset_label(tr("Preset"));
    const float label_width = ui.fonts().text_size(preset_label, k_strong_font).x;
    dialog_painted_text(ui, preset_label, k_strong_font, editors::ui_palette(ui).text,
                        editors::Vec2{ label_width, line_height });
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::SetNextItemWidth(140.0f);
    // ImGui takes C strings, and a view need not end in a null; the temporary string lives until
    // the call returns.
    if (ImGui::BeginCombo("##keymap-preset", std::string(keymap_preset_name(keymap.preset)).c_str())) {
        for (const auto& [preset, name] : k_keymap_presets)
            if (ImGui::Selectable(std::string(name).c_str(), preset == keymap.preset))
                changed |= choose_keymap_preset(state, keymap, preset);
        ImGui::EndCombo();
    }
    ImGui::SameLine(0.0f, 8.0f);
    if (ImGui::Button(std::string(tr("Reset all shortcuts")).c_str())) {
        // Unlike a pick in the combo, this rebuilds the bindings even though the preset stays the
        // same, which is what drops the customised keys. A pending capture ends with it.
        keymap = Keymap::preset_bindings(keymap.preset);
        state.capturing.reset();
        state.status_message = keymap_reset_notice(keymap.preset);
        changed = true;
    }
    // Asks about the last item drawn, so it must directly follow the button. The tooltip's "%s"
    // keeps a percent sign in the translation from being read as a format.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(tr("Every command gets back the keys of the preset")).c_str());
    // The search at the line's right end, on the line's middle.
    constexpr float field_width = 220.0f;
    ImGui::SameLine(0.0f, 0.0f);
    // Right-aligned, but at least 8 past the reset button. With the right edge at 700 the field
    // starts at 480; if the button ends at 500 it starts at 508 and runs over the edge rather than
    // covering the button.
    const float field_left = std::max(ImGui::GetCursorScreenPos().x + 8.0f, right - field_width);
    ImGui::SetCursorScreenPos({ field_left, top });
    ImGui::SetNextItemWidth(field_width);
    const std::string hint(tr("Search a command"));
    text_field("##command-search", state.command_query, hint.c_str());
}

/** The key caps of `action` in `area`, clipped to it. */
void key_caps(editors::Ui& ui, const Keymap& keymap, Action action, bool symbols, editors::Rect area) {
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter().with_clip_rect(area);
    const float middle = (area.min.y + area.max.y) / 2.0f;
    const editors::Anchor left_middle{ editors::Align::Min, editors::Align::Center };
    float x = area.min.x;
    bool any = false;
    const Rgba border = key_cap_border(palette);
    for (const Binding& binding : keymap.bindings) {
        if (binding.action != action)
            continue;
        any = true;
        // Caps that would start beyond the area are skipped, and one that starts inside is cut by
        // the clip. With caps 60 wide in an area of 170, they start at 0, 64 and 128; the third is
        // cut and a fourth, at 192, is not drawn.
        if (x >= area.max.x)
            break;
        const std::string text = shortcut_text(binding, symbols);
        const float width = ui.fonts().text_size(text, k_cap_font).x + k_cap_padding;
        const editors::Rect cap{ { x, middle - k_cap_height / 2.0f }, { x + width, middle + k_cap_height / 2.0f } };
        painter.rect(cap, 4.0f, palette.well, {});
        // Inside the edge: the toolkit strokes on the rectangle's outline.
        painter.rect(editors::Rect{ { cap.min.x + 0.5f, cap.min.y + 0.5f }, { cap.max.x - 0.5f, cap.max.y - 0.5f } },
                     3.5f, editors::transparent, { 1.0f, border });
        painter.text(cap.center(), editors::Anchor{ editors::Align::Center, editors::Align::Center }, text, k_cap_font,
                     palette.text);
        x = cap.max.x + k_cap_gap;
    }
    if (!any)
        painter.text({ area.min.x, middle }, left_middle, tr("No shortcut"),
                     ui.style().font(editors::TextStyle::Body), palette.text_weak);
}

/** The row buttons' texts and their run's width, the same for every row. */
struct RowButtons {
    std::string change{ tr("Change") };
    std::string add{ tr("Add") };
    std::string clear{ tr("Clear") };
    std::string reset{ tr("Reset") };
    float width = 0.0f;
    RowButtons() {
        const ImGuiStyle& style = ImGui::GetStyle();
        // Four buttons have three gaps between them. With a spacing of 8, a side padding of 4 and
        // texts totalling 124, the run is 24 + 124 + 32 = 180 wide. The rows must use the same
        // horizontal spacing and font for this to hold.
        width = 3 * style.ItemSpacing.x;
        for (const std::string* text : { &change, &add, &clear, &reset })
            width += ImGui::CalcTextSize(text->c_str(), nullptr, true).x + style.FramePadding.x * 2.0f;
    }
};

void shortcut_row(editors::Ui& ui, PreferencesWindowState& state, Keymap& keymap, Action action, bool symbols,
                  const RowButtons& labels, bool& changed) {
    // The four button labels repeat in every row, so the action's number is what keeps their ids
    // apart.
    ImGui::PushID(static_cast<int>(action));
    const editors::Palette palette = editors::ui_palette(ui);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float middle = origin.y + k_row_height / 2.0f;
    editors::Painter painter = ui.painter();
    const editors::FontId body = ui.style().font(editors::TextStyle::Body);
    painter.text({ origin.x, middle }, editors::Anchor{ editors::Align::Min, editors::Align::Center },
                 editors::fit_text(ui.fonts(), tr(action_label(action)), k_label_width, body), body, palette.text);
    // The keys' column spans 258 to 428 from the row's left edge: the label's 250, a gap of 8,
    // then 170.
    const editors::Rect keys{ { origin.x + k_label_width + k_keys_gap, origin.y },
                              { origin.x + k_label_width + k_keys_gap + k_keys_width, origin.y + k_row_height } };
    if (state.capturing == action)
        painter.with_clip_rect(keys).text({ keys.min.x, middle },
                                          editors::Anchor{ editors::Align::Min, editors::Align::Center },
                                          tr("Press a key… (Esc cancels)"), body, k_amber);
    else
        key_caps(ui, keymap, action, symbols, keys);

    // The buttons from the row's right end: "Change", "Add", "Clear", "Reset".
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // A small button has no vertical frame padding, so the text line's height is its full height
    // and centres it on the row.
    const float button_height = ImGui::GetTextLineHeight();
    // The buttons end at the row's right edge unless that would cover the keys. With a run of 180,
    // a row 700 wide starts them at 520; a row 500 wide would give 320, so they start at 436
    // instead.
    ImGui::SetCursorScreenPos({ std::max(keys.max.x + 8.0f, origin.x + width - labels.width),
                                middle - button_height / 2.0f });
    if (ImGui::SmallButton(labels.change.c_str())) {
        // The old keys go before the capture starts, so the captured one replaces them; "Add"
        // leaves them and the new key joins them. The caps above are already drawn, so the row
        // shows the prompt from the next frame.
        remove_bindings(keymap, action);
        state.capturing = action;
        changed = true;
    }
    ImGui::SameLine(0.0f, gap);
    if (ImGui::SmallButton(labels.add.c_str()))
        state.capturing = action;
    ImGui::SameLine(0.0f, gap);
    if (ImGui::SmallButton(labels.clear.c_str())) {
        remove_bindings(keymap, action);
        changed = true;
    }
    ImGui::SameLine(0.0f, gap);
    if (ImGui::SmallButton(labels.reset.c_str())) {
        Keymap::reset_action(keymap, action);
        changed = true;
    }
    // Goes back to the row's origin and reserves exactly 26 points, so the buttons' own layout has
    // no effect on where the next row starts.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({ width, k_row_height });
    ImGui::PopID();
}

} // namespace

std::string_view keymap_preset_name(KeymapPreset preset) noexcept {
    // A value missing from the table gets the first entry's name, so the table must not be empty.
    for (const auto& [value, name] : k_keymap_presets)
        if (value == preset)
            return name;
    return k_keymap_presets.front().second;
}

std::string keymap_reset_notice(KeymapPreset preset) {
    // Filled in after translation, so a translation may move {preset} within the sentence but must
    // keep it.
    return editors::fill_placeholders(tr("Shortcuts reset to the {preset} preset."),
                                      { { "preset", std::string(keymap_preset_name(preset)) } });
}

bool choose_keymap_preset(PreferencesWindowState& state, Keymap& keymap, KeymapPreset preset) {
    // Picking the current preset again keeps customised keys and reports no change.
    if (preset == keymap.preset)
        return false;
    keymap = Keymap::preset_bindings(preset);
    state.status_message = keymap_reset_notice(preset);
    return true;
}

std::vector<ShortcutGroup> shortcut_groups(std::string_view query) {
    const std::string_view trimmed = trim_white_space(query);
    std::vector<ShortcutGroup> groups;
    // Groups appear in the order in which their menus first occur among the actions, and a menu
    // without a match gets no group. For matches from File, Edit, File, the File group holds the
    // first and third and comes before Edit.
    for (const Action action : all_actions()) {
        if (!trimmed.empty() && !command_matches(action, trimmed))
            continue;
        const std::string_view menu = action_menu_name(action);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const ShortcutGroup& g) { return g.menu == menu; });
        // Inserting may move the vector's storage, so the iterator is taken anew from insert's
        // result.
        if (group == groups.end())
            group = groups.insert(groups.end(), ShortcutGroup{ menu, {} });
        group->commands.push_back(action);
    }
    return groups;
}

Rgba key_cap_border(const editors::Palette& palette) noexcept { return editors::mix(palette.line, palette.text, 0.15f); }

void shortcuts_page(editors::Ui& ui, PreferencesWindowState& state, Keymap& keymap, bool symbols, bool& changed) {
    preset_line(ui, state, keymap, changed);
    if (state.status_message)
        dialog_text_colored(ui, *state.status_message, k_amber);
    space(6.0f);
    // Built after the preset line, whose search field writes the query, so typing filters the list
    // in the same frame.
    const std::vector<ShortcutGroup> groups = shortcut_groups(state.command_query);
    if (groups.empty())
        note_label(ui, tr("No command matches."));
    // Built once per frame, not per row: the texts follow the current language, and the measuring
    // is not repeated for each command.
    const RowButtons labels;
    for (const ShortcutGroup& group : groups)
        preferences_section(ui, group.menu, [&](editors::Ui& u) {
            // Rows lie 2 apart. The horizontal spacing is kept, since the buttons' run was
            // measured with it.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 2.0f });
            for (const Action action : group.commands)
                shortcut_row(u, state, keymap, action, symbols, labels, changed);
            ImGui::PopStyleVar();
        });
}

} // namespace orvella::ui
