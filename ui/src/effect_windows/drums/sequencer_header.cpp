/*
 * Draws the row of controls for a drum pattern and turns clicks into calls that edit it.
 * sequencer_header works from left to right, and its pills, the Section button included, all go
 * through variation_pill, which places, hit-tests and paints one. The controls read the same
 * `pattern` reference, while the variation shown, the swing and a waiting rhythm live in the
 * caller's SequencerState. A rename, a rhythm and a clear are held in locals and applied after the
 * controls they came from are drawn; the other edits run at once.
 */
#include "effect_windows/drums/sequencer_header.hpp"

#include "effect_windows/drums/rhythms_menu.hpp"
#include "effect_windows/drums/variation_names.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace orvella::ui::drums {

namespace {

using editors::Rect;
using editors::Rgba;

constexpr float k_bar_gap = 4.0f;
constexpr float k_swing_gap = 14.0f;
constexpr float k_pill_height = 22.0f;
// Half of k_pill_height, which makes the ends of a pill half circles; change the two together.
constexpr float k_pill_radius = 11.0f;
constexpr Rgba k_add_colour = Rgba::rgb(70, 78, 92);
constexpr Rgba k_pill_text = Rgba::rgb(200, 206, 216);
const editors::FontId k_pill_font{ editors::proportional_family, 12.0f };

// `hover` holds the untranslated text; section_menu translates it when the tooltip is shown.
struct SectionText {
    SectionKind kind;
    std::string_view hover;
};
// The order here is the order of the rows in the Section menu.
constexpr std::array<SectionText, 3> k_sections{ {
    { SectionKind::Intro,
      "A bar before the others: the groove lightened, the hats and a kick on one, a snare build-up to come in" },
    { SectionKind::Bridge, "A bar at the end: the groove in half time, without the hats" },
    { SectionKind::Outro, "A bar at the end: one last hit, kick and crash" },
} };

bool bar_played(const std::vector<std::uint8_t>& bars, std::uint8_t value) {
    return std::find(bars.begin(), bars.end(), value) != bars.end();
}

// Goes before the item it places, since SameLine acts on whatever is drawn next.
void next_item() { ImGui::SameLine(0.0f, k_bar_gap); }

/** The Section menu's button in the pills' look; the kind chosen.  [ui] */
std::optional<SectionKind> section_menu(editors::Ui& ui) {
    std::optional<SectionKind> chosen;
    const std::string text = "+ " + std::string(editors::tr("Section")) + "  \xE2\x96\xBE";
    editors::Response button = variation_pill(ui, text, k_add_colour, false);
    editors::attach_tooltip(button, editors::tr("Adds an intro, a bridge or an outro made from the variation shown"));
    // Opening, placing and drawing the popup must all use this one id, as ImGui finds an open
    // popup by it.
    const ImGuiID id = ui.make_id("section-menu");
    if (button.clicked)
        ImGui::OpenPopupEx(id);
    // A popup opened just above already counts as open here, so the menu gets its place under the
    // button in the frame it appears. ImGuiCond_Appearing leaves the position alone after that.
    if (ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
        ImGui::SetNextWindowPos({ button.rect.min.x, button.rect.max.y }, ImGuiCond_Appearing);
    if (ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                    ImGuiWindowFlags_NoSavedSettings)) {
        for (const SectionText& s : k_sections) {
            if (menu_row(ui, editors::tr(section_name(s.kind)), {}, false, true))
                chosen = s.kind;
            // ImGui answers for the last item, so this has to follow the row directly. The text
            // goes through "%s" because a percent sign in a translation would otherwise be read as
            // a format.
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", std::string(editors::tr(s.hover)).c_str());
        }
        ImGui::EndPopup();
    }
    return chosen;
}

/** The swing drag; the history's open run ends when the drag or the typing
    ends.  [ui] */
void swing_field(editors::Ui& ui, InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state) {
    const std::string_view caption = editors::tr("Swing");
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ui.fonts().text_size(caption, k_pill_font).x;
    // Reserves the room of the painted caption in the layout, so that the field lands to its
    // right.
    ImGui::Dummy({ width, k_pill_height });
    ui.painter().text({ at.x, at.y + k_pill_height / 2.0f }, { editors::Align::Min, editors::Align::Center }, caption,
                      k_pill_font, editors::ui_palette(ui).text_weak);
    next_item();
    float swing = state.swing;
    const float before = swing;
    ImGui::SetNextItemWidth(64.0f);
    // At 50 the odd steps stay in place and at 75 they come half a step late; swing_offset turns
    // 60 into 0.2 of a step (60 / 100 * 2 - 1). AlwaysClamp holds typed numbers to the range as
    // well.
    ImGui::DragFloat("##swing", &swing, 0.3f, 50.0f, 75.0f, "%.0f %%", ImGuiSliderFlags_AlwaysClamp);
    const bool ended = ImGui::IsItemDeactivated();
    swing = std::clamp(swing, 50.0f, 75.0f);
    // `before` is the value ahead of the clamp, so a stored swing outside the range counts as a
    // change even without a drag: 80 becomes 75 and the notes are reswung.
    if (swing != before) {
        state.swing = swing;
        reswing_notes(host, pattern, before, swing);
    }
    // Comes after the write, so a value changed in the frame the field is let go is written before
    // the run ends.
    if (ended)
        host.document().history.merge_open = false;
}

} // namespace

editors::Response variation_pill(editors::Ui& ui, std::string_view text, Rgba colour, bool selected) {
    // A text 40 wide gives a pill of 58; one 6 wide would give 24 and is raised to 28.
    const float width = std::max(ui.fonts().text_size(text, k_pill_font).x + 18.0f, 28.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect rect = Rect::from_min_size({ at.x, at.y }, { width, k_pill_height });
    ImGui::ItemSize(ImVec2(width, k_pill_height));
    // The text is part of the id, so pills with equal text need different ID scopes around them,
    // and a pill whose text changes gets a new id.
    ImGui::PushID(text.data(), text.data() + text.size());
    editors::Response response = ui.interact(rect, ui.make_id("pill"), editors::Sense::Click);
    ImGui::PopID();
    editors::Painter painter = ui.painter();
    if (selected) {
        painter.rect_filled(rect, k_pill_radius, colour);
    } else {
        painter.rect_filled(rect, k_pill_radius, editors::scale_opacity(colour, response.hovered ? 0.40f : 0.22f));
        painter.rect_stroke(rect, k_pill_radius, { 1.0f, editors::scale_opacity(colour, 0.80f) });
    }
    painter.text(rect.center(), editors::center_center, text, k_pill_font, selected ? editors::white : k_pill_text);
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return response;
}

bool add_pill(editors::Ui& ui, std::string_view text, std::string_view hover) {
    editors::Response response = variation_pill(ui, text, k_add_colour, false);
    editors::attach_tooltip(response, hover);
    return response.clicked;
}

void sequencer_header(editors::Ui& ui, InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state) {
    ImGui::PushID("drum-header");
    // Sorted, without repeats or VARIATION_NONE: bars A, B, A give one pill for A and one for B.
    const std::vector<std::uint8_t> used = used_variations(pattern.bars);
    // The outer optional tells whether a name menu returned a choice; the inner one is that
    // choice's name, and an empty one is still passed on to name_variation.
    std::optional<std::pair<std::uint8_t, std::optional<std::string>>> rename;
    bool first = true;
    for (const std::uint8_t v : used) {
        if (!first)
            next_item();
        first = false;
        // Keeps the pills and their name menus apart by variation, even when two carry the same
        // text.
        ImGui::PushID(v);
        const auto named = pattern.variation_names.find(v);
        const std::string text = named != pattern.variation_names.end() ? named->second : variation_letter(v);
        editors::Response pill = variation_pill(ui, text, variation_colour(v), v == state.shown_variation);
        editors::attach_tooltip(pill, editors::tr("Edit this variation; right-click to name it"));
        // The pill is already painted here, so it looks selected from the next frame on, but the
        // edits further down get the state with the new choice.
        if (pill.clicked)
            state.shown_variation = v;
        const ImGuiID menu = ui.make_id("name-menu");
        if (pill.secondary_clicked)
            ImGui::OpenPopupEx(menu);
        if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings)) {
            if (auto choice = variation_name_menu(ui, pattern.variation_names, v, state.typed_names))
                rename = std::pair{ v, std::move(choice->name) };
            ImGui::EndPopup();
        }
        ImGui::PopID();
    }
    // Waits for the end of the loop, so the pills and name menus of one frame are drawn from the
    // same names.
    if (rename)
        name_variation(host.document().history, state.typed_names, pattern.clip_id, rename->first,
                       std::move(rename->second));

    const std::vector<std::uint8_t>& bars = pattern.bars;
    if (!bar_played(bars, VARIATION_B)) {
        next_item();
        if (add_pill(ui, "+ B", editors::tr("A second pattern, every other bar")))
            add_second_pattern(host, pattern, state);
    }
    if (!bar_played(bars, VARIATION_FILL)) {
        next_item();
        if (add_pill(ui, "+ " + std::string(editors::tr("Fill")), editors::tr("A fill at the end of every four bars")))
            add_fill_variation(host, pattern, state);
    }
    // When this is empty, neither the new-letter pill nor the Section menu is drawn. The letter
    // pill also needs a bar that plays B, so a pattern of A alone offers "+ B" and no further
    // letter.
    const std::optional<std::uint8_t> free = next_free_variation(bars);
    if (free && bar_played(bars, VARIATION_B)) {
        next_item();
        if (add_pill(ui, "+ " + variation_letter(*free),
                     editors::tr("A new variation on a bar added at the end, from the one shown")))
            add_new_variation(host, pattern, state);
    }
    if (free) {
        next_item();
        if (const auto kind = section_menu(ui))
            add_section(host, pattern, state, *kind);
    }

    ImGui::SameLine(0.0f, k_swing_gap);
    swing_field(ui, host, pattern, state);

    // Takes the waiting rhythm out of the state, so it is written once and not again in the next
    // frame. A click in the menu replaces it.
    std::optional<std::size_t> rhythm = std::exchange(state.pending_rhythm, std::nullopt);
    next_item();
    if (const auto clicked = rhythms_menu(ui))
        rhythm = clicked;
    next_item();
    editors::Response clear_button = editors::plain_text_button(ui, editors::tr("Clear"));
    const bool clear = clear_button.clicked;
    editors::attach_tooltip(clear_button, editors::tr("Clears the steps of the variation shown"));
    ImGui::PopID();

    if (rhythm)
        write_rhythm(host, pattern, state, *rhythm);
    if (clear)
        clear_shown_variation(host, pattern, state);
}

} // namespace orvella::ui::drums
