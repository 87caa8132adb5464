/*
 * Lays out the pitch correction editor from top to bottom: the mode choice, the pitch display,
 * then a row of cards. pitch_correct_editor reads the parameters and hands them to the display
 * and, packed in ScaleCardInput, to the cards. `mode` is read before the mode choice is drawn, and
 * key, scale and notes before the scale card, so a change made there reaches the rest of the
 * editor a frame later.
 */
#include "effects/pitch/pitch_correct_editor.hpp"

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr FontId card_font{proportional_family, 11.5f};
constexpr float harmony_width = 120.0f;

// The position is the value of "mode", and pitch_correct_cards tests 1 and 2 by number; the
// descriptions go by the same order.
const std::vector<std::string> mode_labels{"Natural", "Staircase", "Harmony"};
const std::vector<std::string> mode_descriptions{
    "Follows the settings below, from a light touch to a tight correction",
    "Every note flat on its target at once: the stepped, synthetic voice",
    "Corrected as in Natural, with a second voice singing along in the key",
};

const std::vector<KnobSection> knob_sections{
    {"Correction", {"speed", "humanize", "tolerance"}, std::nullopt},
    {"Output", {"amount", "transpose"}, std::nullopt},
};

void harmony_card(Ui& ui, const CardBody& card, ParamAccess& params, bool harmony_mode) {
    label(ui, card.title, card_font, card.title_color);
    add_space(2.0f);
    // Comes after the title, so the scope covers just the drop-down and the knob. The card is
    // drawn in each mode and keeps its place in the row.
    const DisabledScope scope(ui, !harmony_mode);
    ImGui::SetNextItemWidth(harmony_width);
    choice_param(ui, params, "harmony");
    same_line(2.0f);
    param_knob(ui, params, "harmony_level", tr("Level"), 44.0f, card.accent);
}

void pitch_correct_cards(Ui& ui, ParamAccess& params, const ScaleCardInput& in, std::size_t mode) {
    CardLayout row(ui, access_widget_id(ui, "pitch-correct-cards", params), CardFlow::row, 8.0f);
    section_card(row, "Scale", listen_card_min_height,
                 [&](const CardBody& card) { scale_card(ui, card.title, params, in); });
    const bool staircase = mode == 1;
    // In Staircase the answer is false for four of the five knobs; "transpose" alone stays true.
    knob_section_cards(row, params, knob_sections, [staircase](std::string_view id) {
        return !(staircase && (id == "speed" || id == "humanize" || id == "amount" || id == "tolerance"));
    });
    section_card(row, "Harmony", knob_card_min_height,
                 [&](const CardBody& card) { harmony_card(ui, card, params, mode == 2); });
}

} // namespace

void pitch_correct_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, PitchHistory& history,
                          float& view_centre) {
    const std::size_t mode = choice_index(params.get("mode"), mode_labels.size());
    segmented_choice(ui, params, "mode", mode_labels, mode_descriptions);
    add_space(6.0f);
    const std::uint32_t notes = rounded_index(params.get("notes"));
    const std::int32_t key = rounded_key(params.get("key"));
    const std::uint32_t scale = rounded_index(params.get("scale"));
    pitch_display(ui, meters, history, view_centre, key, scale, notes);

    const Palette pal = ui_palette(ui);
    const ScaleCardInput in{pal.text, pal.text_weak, pal.accent, key, scale, notes, heard_key(meters)};
    pitch_correct_cards(ui, params, in, mode);
}

} // namespace orvella::editors
