/*
 * Swaps the current window's right work and content edges for the column's and restores the saved
 * ones on destruction, so nested instances must end in reverse order.
 */
#include "dialogs/column_edge.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace orvella::ui {

ColumnRightEdge::ColumnRightEdge(float right)
    : window_(ImGui::GetCurrentWindow()), work_(window_->WorkRect.Max.x), content_(window_->ContentRegionRect.Max.x) {
    window_->WorkRect.Max.x = right;
    window_->ContentRegionRect.Max.x = right;
}

ColumnRightEdge::~ColumnRightEdge() {
    window_->WorkRect.Max.x = work_;
    window_->ContentRegionRect.Max.x = content_;
}

} // namespace orvella::ui
