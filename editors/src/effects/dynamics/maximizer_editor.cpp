/*
 * Draws the maximizer's editor from top to bottom: the style choice, the limiter view working on
 * "gain", then the card row.
 */
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <string>
#include <vector>

namespace orvella::editors {

const std::array<std::string_view, 3> maximizer_style_descriptions{
    "Cleanest: no clipping, slower release",
    "Shaves the tallest peaks first, faster release",
    "Loudest: more clipping, fastest release",
};

void maximizer_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, LoudnessLearning& learning,
                      ListenView& listen) {
    // The labels are the descriptor's; the descriptions go by position.
    std::vector<std::string> labels;
    if (const dsp::ParamSpec* style = find_param(params, "style")) {
        labels = style->choices;
    }
    // Labels and descriptions are paired by index, so the counts must match. Missing labels become
    // empty strings and extra ones are dropped; without a "style" parameter all three labels are
    // empty.
    labels.resize(maximizer_style_descriptions.size());
    const std::vector<std::string> descriptions(maximizer_style_descriptions.begin(),
                                                maximizer_style_descriptions.end());
    segmented_choice(ui, params, "style", labels, descriptions);
    add_space(8.0f);
    limiter_view(ui, params, meters, learning, "gain");
    maximizer_card_row(ui, params, listen);
}

} // namespace orvella::editors
