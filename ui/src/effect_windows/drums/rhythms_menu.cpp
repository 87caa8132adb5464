/*
 * Draws the button and popup from which a rhythm is picked, with one submenu per genre and one row
 * per rhythm. The caller's `chosen` is passed by reference through the nested menus and is set to
 * an index into RHYTHMS by the row that is clicked. A row can also be dragged, in which case the
 * same index travels as the drag payload and `chosen` is not set by the drag.
 */
#include "effect_windows/drums/rhythms_menu.hpp"

#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>

#include <cstdint>
#include <string>

namespace orvella::ui::drums {

namespace {

constexpr float k_genres_width = 170.0f;
constexpr float k_cards_width = 220.0f;

/** Keeps the window at least `width` wide from the next frame on. */
void at_least_wide(float width) { ImGui::Dummy({ width, 0.0f }); }

} // namespace

// Called every frame; the result is empty except in a frame where a row reports a click.
std::optional<std::size_t> rhythms_menu(editors::Ui& ui) {
    std::optional<std::size_t> chosen;
    const std::string text = std::string(editors::tr("Rhythms")) + "  \xE2\x96\xBE";
    editors::Response button = editors::plain_text_button(ui, text);
    editors::attach_tooltip(button, editors::tr("Start from a ready-made rhythm, by genre"));
    if (button.clicked)
        ImGui::OpenPopup("##rhythms-menu");
    // Puts the popup's top left corner at the button's bottom left. This follows OpenPopup, so the
    // position is already set in the frame the popup appears.
    if (ImGui::IsPopupOpen("##rhythms-menu"))
        ImGui::SetNextWindowPos({ button.rect.min.x, button.rect.max.y }, ImGuiCond_Appearing);
    if (ImGui::BeginPopup("##rhythms-menu")) {
        rhythm_genre_menu(ui, chosen);
        ImGui::EndPopup();
    }
    return chosen;
}

void rhythm_genre_menu(editors::Ui& ui, std::optional<std::size_t>& chosen) {
    at_least_wide(k_genres_width);
    for (const std::string_view genre : RHYTHM_GENRES) {
        // The id comes from the untranslated genre, so it does not depend on the language. Both
        // ends are passed because a string_view need not end in a null character.
        ImGui::PushID(genre.data(), genre.data() + genre.size());
        menu_submenu(ui, editors::tr(genre), [&] { rhythm_cards(ui, genre, chosen); });
        ImGui::PopID();
    }
}

// Compares `genre` with the library's own text, so it must be the untranslated name. A genre that
// no rhythm uses gives an empty menu.
void rhythm_cards(editors::Ui& ui, std::string_view genre, std::optional<std::size_t>& chosen) {
    at_least_wide(k_cards_width);
    const std::string_view hover =
        editors::tr("Click: writes its groove, its variation and its fill over the pattern. Drag it to the "
                    "timeline for a new pattern there");
    for (std::size_t i = 0; i < RHYTHMS.size(); ++i) {
        const Rhythm& rhythm = RHYTHMS[i];
        if (rhythm.genre != genre)
            continue;
        const std::string text = std::string(editors::tr(rhythm.name)) + "  \xC2\xB7  " + std::to_string(rhythm.bpm) + " BPM";
        // The index keeps rows apart even when their texts are the same.
        ImGui::PushID(static_cast<int>(i));
        if (menu_row(ui, text, {}, false, true))
            chosen = i;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%.*s", static_cast<int>(hover.size()), hover.data());
        // The flag lets a row without an ImGui id of its own be dragged. ImGui copies the payload,
        // so a local index is enough, but the receiver must read it as a 32-bit unsigned value.
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
            const auto index = static_cast<std::uint32_t>(i);
            ImGui::SetDragDropPayload(k_rhythm_payload, &index, sizeof index);
            ImGui::TextUnformatted(text.c_str());
            ImGui::EndDragDropSource();
        }
        ImGui::PopID();
    }
}

} // namespace orvella::ui::drums
