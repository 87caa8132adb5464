#pragma once
/** The end of a frame over a real main window: its placement, keyboard use
    of its toolkit context, maximizing, repaint deadlines and raising.  [ui] */

#include "orvella/editors/window/native_window.hpp"
#include "orvella/ui/frame/end_of_frame.hpp"

namespace orvella::ui {

class WindowFrameHost final : public FrameHost {
public:
    WindowFrameHost(editors::NativeWindow& window, editors::Ui& ui) noexcept : window_(window), ui_(ui) {}

    Clock::time_point now() const override { return Clock::now(); }
    std::optional<WindowState> viewport_window_state(const std::optional<WindowState>& stored) const override;
    bool keyboard_wanted() const override;
    void maximize() override { window_.maximize(); }
    void repaint() override { window_.request_repaint(); }
    void repaint_after(std::chrono::milliseconds delay) override { window_.request_repaint_after(delay); }
    void raise_host_window() override { window_.raise_host_window(); }

private:
    editors::NativeWindow& window_;
    editors::Ui& ui_;
};

} // namespace orvella::ui
