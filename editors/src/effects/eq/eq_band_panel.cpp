/*
 * Lays out the equaliser's cards in a row, three for the selected band and then the output card,
 * all working from one `EqPanelContext`.
 */
#include <orvella/editors/effects/eq/eq_band_panel.hpp>

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <algorithm>
#include <string>

namespace orvella::editors {

void eq_band_panel(Ui& ui, const EqUsedBands& used, EqEditorState& state, ParamAccess& params,
                   std::span<const float> dynamic_gains, Rgba title_colour, Rgba accent) {
    const EqPanelContext c{params, state, dynamic_gains, title_colour, accent};
    CardLayout row(ui, access_widget_id(ui, "eq-band-panel", params), CardFlow::row, 8.0f);
    // `state.selected` is a band number, not a position in `used`, so it has to be searched for.
    // It may name a band that is no longer in use, in which case the three band cards are left
    // out.
    const auto selected = std::find_if(used.begin(), used.end(), [&](const auto& b) { return b.first == state.selected; });
    if (selected != used.end()) {
        // Copies: a card's writes must not reach the band the others draw.
        const std::size_t band = selected->first;
        const dsp::EqBand b = selected->second;
        const std::string band_title = std::string(tr("Band")) + " " + std::to_string(band + 1);
        section_card(row, band_title, eq_card_min_height,
                     [&](const CardBody& card) { eq_band_card(ui, c, band, b, card.title); });
        section_card(row, "Shape", eq_card_min_height,
                     [&](const CardBody& card) { eq_shape_card(ui, c, band, b, card.title); });
        section_card(row, "Dynamics", eq_card_min_height,
                     [&](const CardBody& card) { eq_dynamics_card(ui, c, band, b, card.title); });
    }
    // Placed outside the test above, so the output card is there even with no band in use.
    section_card(row, "Output", eq_card_min_height, [&](const CardBody& card) { eq_output_card(ui, c, card.title); });
}

} // namespace orvella::editors
