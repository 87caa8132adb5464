#include "mixer/strip_body.hpp"

#include <imgui.h>

namespace orvella::ui {

PaintSlots strip_body_opening(editors::Ui& ui, float width) {
    PaintSlots background = PaintSlots::reserve(ui);
    ui.allocate({ width + 8.0f, 4.0f }, editors::Sense::Hover);
    ImGui::Dummy({ 0.0f, 2.0f });
    return background;
}

} // namespace orvella::ui
