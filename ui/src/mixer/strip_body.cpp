#include "mixer/strip_body.hpp"

#include <imgui.h>

namespace orvella::ui {

PaintSlots strip_body_opening(editors::Ui& ui, float width) {
    PaintSlots background = PaintSlots::reserve(ui);
    // No hover sense: a plate's click on its empty places goes to the plate.
    ImGui::Dummy({ width + 8.0f, 4.0f });
    ImGui::Dummy({ 0.0f, 2.0f });
    return background;
}

} // namespace orvella::ui
