/*
 * Lays out three cards in one row: the LFO card, a card that belongs to the effect, and the output
 * card. The processor id is turned into an OwnCard once, and that value picks both the middle card
 * and the contents of the last one. The controls themselves come from the section functions, which
 * get `params` from here.
 */
#include "effects/modulation/chorus_editor.hpp"

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"
#include "effects/modulation/modulation_sections.hpp"

namespace orvella::editors {
namespace {

enum class OwnCard { voices, comb, sweep };

OwnCard own_card_of(std::string_view id) noexcept {
    if (id == "flanger") {
        return OwnCard::comb;
    }
    if (id == "phaser") {
        return OwnCard::sweep;
    }
    return OwnCard::voices;
}

} // namespace

void show_chorus_editor(Ui& ui, ParamAccess& params, bool sync, std::string_view processor_id) {
    const OwnCard own = own_card_of(processor_id);
    CardLayout row(ui, access_widget_id(ui, "modulation-cards", params), CardFlow::row, 8.0f);
    section_card(row, "LFO", knob_card_min_height,
                 [&](const CardBody& card) { lfo_section(ui, card, params, sync); });
    // There is no default case, so a compiler can warn when OwnCard gains a value that has no card
    // here.
    switch (own) {
    case OwnCard::comb:
        section_card(row, "Comb", knob_card_min_height, [&](const CardBody& card) { comb_section(ui, card, params); });
        break;
    case OwnCard::sweep:
        section_card(row, "Sweep", knob_card_min_height,
                     [&](const CardBody& card) { sweep_section(ui, card, params); });
        break;
    case OwnCard::voices:
        section_card(row, "Voices", knob_card_min_height,
                     [&](const CardBody& card) { voices_section(ui, card, params); });
        break;
    }
    section_card(row, "Output", knob_card_min_height, [&](const CardBody& card) {
        // The flanger is the odd one out with two output knobs.
        if (own == OwnCard::comb) {
            output_mix_level_section(ui, card, params);
        } else {
            mix_section(ui, card, params);
        }
    });
}

} // namespace orvella::editors
