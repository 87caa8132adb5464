/*
 * Draws the menu in which a variation gets its name and writes a picked name into the clip as an
 * undoable edit. The two steps meet only in the caller: drawing returns a choice and leaves the
 * project alone, and the edit takes the name from that choice. Both work on the map of half-typed
 * texts, where drawing adds the entry for a variation and the edit erases it.
 */
#include "effect_windows/drums/variation_names.hpp"

#include "orvella/ui/effect_windows/drums/step_patterns.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include "orvella/core/history.hpp"
#include "orvella/core/text.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace orvella::ui::drums {

namespace {

constexpr std::array<std::string_view, 5> k_ready_names{ "Intro", "Verse", "Hook", "Bridge", "Outro" };
constexpr float k_field_width = 140.0f;

bool enter_pressed(const editors::FrameInput& input) {
    return std::any_of(input.events.begin(), input.events.end(), [](const editors::InputEvent& e) {
        return e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == editors::Key::Enter;
    });
}

} // namespace

void name_variation(History& history, std::map<std::uint8_t, std::string>& typed_names, std::uint64_t clip_id,
                    std::uint8_t value, std::optional<std::string> name) {
    // Erased outside the edit, so it goes even when the clip is missing. The menu fills only a
    // missing entry, so a leftover text would hide the new name at the next opening.
    typed_names.erase(value);
    history.edit(std::string(editors::tr("Name the variation")), std::nullopt, [&](Project& project) {
        Clip* clip = project.clip_mut(clip_id);
        if (clip == nullptr)
            return;
        // Assigning covers both a first name and a renaming; erasing a value that has no name
        // changes nothing.
        if (name)
            clip->variation_names[value] = unique_variation_name(*clip, *name, value);
        else
            clip->variation_names.erase(value);
    });
}

std::optional<VariationNameChoice> variation_name_menu(editors::Ui& ui,
                                                       const std::map<std::uint8_t, std::string>& names,
                                                       std::uint8_t value,
                                                       std::map<std::uint8_t, std::string>& typed_names) {
    std::optional<VariationNameChoice> choice;
    editors::label(ui, editors::tr("Name of the variation"),
                   editors::semibold_font(ui.style().font(editors::TextStyle::Body).size), editors::ui_palette(ui).text);
    for (const std::string_view ready : k_ready_names) {
        // The name handed on is the translated word the row shows, not the English key.
        const std::string_view shown = editors::tr(ready);
        if (menu_row(ui, shown, {}, false, true))
            choice = VariationNameChoice{ std::string(shown) };
    }
    ImGui::Separator();

    const auto named = names.find(value);
    // An entry that exists is left alone, so what was typed in earlier frames survives this
    // drawing.
    auto [typed, made] = typed_names.try_emplace(value);
    if (made)
        typed->second = named != names.end() ? named->second : variation_letter(value);
    ImGui::SetNextItemWidth(k_field_width);
    ImGui::InputText("##variation-name", &typed->second);
    editors::Response field = editors::last_item_response();
    editors::attach_tooltip(field, editors::tr("Type a name, then Enter"));
    // Enter ends the field's edit in the frame it is pressed; any other way
    // out keeps the text for the next opening.
    if (ImGui::IsItemDeactivated() && enter_pressed(ui.input())) {
        const std::string_view text = trim_white_space(typed->second);
        // Blank text gives a choice without a name, which takes the name away; an empty `choice`
        // would mean that nothing was chosen.
        choice = text.empty() ? VariationNameChoice{} : VariationNameChoice{ std::string(text) };
        close_menu(ui);
    }

    if (named != names.end() && menu_row(ui, editors::tr("Back to its letter"), {}, false, true))
        choice = VariationNameChoice{};
    return choice;
}

} // namespace orvella::ui::drums
