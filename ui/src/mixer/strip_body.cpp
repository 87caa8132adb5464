#include "mixer/strip_body.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace orvella::ui {

StripColumn::StripColumn(float left, float width)
    : window_(ImGui::GetCurrentWindow()), work_(window_->WorkRect.Max.x), content_(window_->ContentRegionRect.Max.x) {
    window_->WorkRect.Max.x = left + width;
    window_->ContentRegionRect.Max.x = left + width;
}

StripColumn::~StripColumn() {
    window_->WorkRect.Max.x = work_;
    window_->ContentRegionRect.Max.x = content_;
}

PaintSlots strip_body_opening(editors::Ui& ui, float width) {
    PaintSlots background = PaintSlots::reserve(ui);
    // No hover sense: a plate's click on its empty places goes to the plate.
    ImGui::Dummy({ width + 8.0f, 4.0f });
    ImGui::Dummy({ 0.0f, 2.0f });
    return background;
}

} // namespace orvella::ui
