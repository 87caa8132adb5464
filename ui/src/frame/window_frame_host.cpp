#include "orvella/ui/frame/window_frame_host.hpp"

#include <imgui.h>

namespace orvella::ui {

std::optional<WindowState> WindowFrameHost::viewport_window_state(const std::optional<WindowState>&) const {
    WindowState state;
    // As the window's events told: every frame asks this, and the size is
    // known without a round trip to the server.
    const auto size = window_.reported().inner_size;
    if (size.x <= 0 || size.y <= 0)
        return std::nullopt; // minimized or not mapped yet: nothing to remember
    state.size = { size.x, size.y };
    state.maximized = window_.maximized();
    if (const auto pos = window_.position())
        state.position = std::pair{ pos->x, pos->y };
    return state;
}

bool WindowFrameHost::keyboard_wanted() const {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui_.context());
    const ImGuiIO& io = ImGui::GetIO();
    const bool wanted = io.WantCaptureKeyboard || io.WantTextInput || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    ImGui::SetCurrentContext(previous);
    return wanted;
}

} // namespace orvella::ui
