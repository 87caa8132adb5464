#pragma once
/** The pages of the preferences window, by the byte each is kept as. The
    menu bar and the frame open the window on a page, so the values live
    below both.  [any] */

#include <cstddef>
#include <cstdint>

namespace orvella::ui {

enum class PreferencesPage : std::uint8_t {
    Appearance = 0,
    General = 1,
    Audio = 2,
    Recording = 3,
    Midi = 4,
    KeyboardShortcuts = 5,
    Plugins = 6,
};

inline constexpr std::size_t k_preferences_page_count = 7;

} // namespace orvella::ui
