/*
 * Wraps an editor body in a scope of dark visuals and makes the enclosing ImGui window count the
 * full available width as used. The two editor functions only hand their arguments to that wrapper
 * in a lambda.
 */
#include "effects/modulation/dark_editors.hpp"

#include "effects/dynamics/multiband_editor.hpp"
#include "effects/kit/section_kit.hpp"
#include "effects/modulation/modulator_editor.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace orvella::editors {

void dark_editor_body(Ui& ui, const std::function<void()>& body) {
    const DarkVisualsScope dark(ui);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // ImGui measures a window's content by CursorMaxPos, so a narrow body would otherwise report a
    // narrow area; the max keeps an extent that is already larger.
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, window->DC.CursorPos.x + ui.available_width());
    body();
}

void modulator_editor_body_dark(Ui& ui, ParamAccess& params, std::size_t mode, std::span<const float> meters) {
    dark_editor_body(ui, [&] { show_modulator_editor(ui, params, mode, meters); });
}

void multiband_editor_body_dark(Ui& ui, ParamAccess& params, std::span<const float> meters, MultibandView& view,
                                std::size_t bands) {
    dark_editor_body(ui, [&] { show_multiband_editor(ui, params, meters, view, bands); });
}

} // namespace orvella::editors
