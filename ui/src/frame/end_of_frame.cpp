#include "orvella/ui/frame/end_of_frame.hpp"

namespace orvella::ui {

namespace {

bool g_keyboard_taken = false; // interface thread only

constexpr std::chrono::seconds layout_check_every{ 2 };

void place_window(FrameHousekeeping& state, std::optional<WindowState>& window, FrameHost& host) {
    if (state.maximize_countdown > 0) {
        // The placement of these frames is the window manager's first guess;
        // recording it would overwrite the saved one before the maximize.
        if (--state.maximize_countdown == 0)
            host.maximize();
        host.repaint();
        return;
    }
    const auto now = host.viewport_window_state(window);
    if (now && now != window)
        window = now;
}

void autosave_layout(FrameHousekeeping& state, FrameHost& host, const LayoutStore& layout) {
    const auto now = host.now();
    if (now - state.last_layout_check < layout_check_every)
        return;
    state.last_layout_check = now;
    auto text = layout.layout_text();
    if (text != state.saved_layout_text)
        layout.save_layout(std::move(text));
}

void publish_keyboard(FrameHousekeeping& state, FrameHost& host) {
    g_keyboard_taken = host.keyboard_wanted();
    if (!g_keyboard_taken) {
        state.keyboard_frames = 0;
        return;
    }
    if (state.keyboard_frames < 255)
        ++state.keyboard_frames;
    // A text field can take the keyboard while another program's window is
    // in front; by the third frame the focus is settled and raising is safe.
    if (state.keyboard_frames == 3)
        host.raise_host_window();
    else if (state.keyboard_frames < 3)
        host.repaint();
}

} // namespace

void end_frame(FrameHousekeeping& state, std::optional<WindowState>& window, FrameHost& host,
               const LayoutStore& layout, std::chrono::milliseconds repaint_delay) {
    place_window(state, window, host);
    autosave_layout(state, host, layout);
    publish_keyboard(state, host);
    host.repaint_after(repaint_delay);
}

bool keyboard_taken() noexcept { return g_keyboard_taken; }

} // namespace orvella::ui
