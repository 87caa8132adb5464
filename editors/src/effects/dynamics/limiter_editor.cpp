/*
 * Stacks the limiter view, whose threshold gutter here edits the "input" parameter, on top of the
 * card row.
 */
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>

#include "effects/kit/section_cards.hpp"

namespace orvella::editors {

void limiter_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, LoudnessLearning& learning,
                    ListenView& listen) {
    limiter_view(ui, params, meters, learning, "input");
    limiter_card_row(ui, params, listen);
}

} // namespace orvella::editors
