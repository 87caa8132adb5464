#pragma once
// The space the drum machine's tabs leave between blocks: `gap` points from
// the item above, the toolkit's own item spacing included.  [ui]

#include <imgui.h>

namespace orvella::ui::drums {

inline void space(float gap) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + gap - ImGui::GetStyle().ItemSpacing.y); }

} // namespace orvella::ui::drums
