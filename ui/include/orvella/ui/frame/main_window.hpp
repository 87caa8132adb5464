#pragma once
/** The main window's start values and the part of the raw-input hook that
    carries held modifier keys from the focused window of the program to
    wheel turns over another, unfocused one.

    Plain functions and one small record owned by the application object;
    everything here runs on the interface thread.  [ui] */

#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The inner size asked for by text such as "1600x900": split at the first
    "x", both sides decimal numbers with nothing around them. A side that is
    no finite number above 0 makes the text bad, as does anything else; bad
    text gives none.  [any] */
std::optional<std::pair<float, float>> window_size_from_text(std::string_view text);

/** A saved placement the window system can open: both sides of the size
    finite numbers from 1 to 16384 points, and the position, when there is
    one, finite and within the X11 range of ±32767 (a bad position alone is
    dropped). A damaged or hand-edited preferences file gives anything, and
    sizes outside that range abort or refuse the window at every start.
    None when the size is bad.  [any] */
std::optional<WindowState> usable_window_state(const WindowState& saved);

struct MainWindowOptions {
    std::string_view title = "Orvella";
    std::string_view app_id = "orvella"; ///< the X11 class
    std::pair<float, float> min_size{ 800.0f, 500.0f };
    std::pair<float, float> size{ 1280.0f, 800.0f };
    std::optional<std::pair<float, float>> position{};
    bool maximized = false;
    /** Frames after which the drawing step maximizes the window; 0: never. */
    std::uint8_t maximize_countdown = 0;
};

/** The options the main window opens with: a size from `env_size` (the text
    of `ORVELLA_WINDOW_SIZE`, when set) wins over the saved placement; without
    a saved placement, with one usable_window_state refuses, or with a
    maximized one, the window is maximized on its third frame.  [any] */
MainWindowOptions main_window_options(const UiPrefs& prefs, std::optional<std::string_view> env_size);

/** Whether the main window is an X11 one: `DISPLAY` set, and X11 asked for
    or no Wayland display.  [any] */
bool window_on_x11(bool x11_windows, bool display_set, bool wayland_display_set) noexcept;

/** Modifier keys held while one window has the keyboard focus act on wheel
    turns over another window of the program, which gets no key events of
    its own. Window ids are never 0.  [ui] */
class ModifierCarry {
public:
    /** Edits one window's input of this frame before the toolkit sees it. */
    void apply(std::uint64_t window, bool focused, std::vector<editors::InputEvent>& events);

private:
    std::uint64_t remembered_window_ = 0;
    editors::Modifiers remembered_{};
    std::uint64_t injected_window_ = 0;
};

} // namespace orvella::ui
