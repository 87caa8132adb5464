#pragma once
/** What the application keeps for the preferences window and the custom
    theme window, and what their bodies report to it each frame: plain
    records, the results reset at the start of every frame.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <orvella/editors/keys.hpp>
#include <orvella/editors/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace orvella::ui {

/** A back-end chosen by its place in the audio host's list of back-ends. */
struct BackendChoice {
    std::uint8_t index = 0;
    friend bool operator==(const BackendChoice&, const BackendChoice&) = default;
};

/** What a body reports about the audio stream: nothing, another back-end,
    or a whole new stream configuration. The setup assistant reports the
    same. */
using AudioChange = std::variant<std::monostate, BackendChoice, AudioPrefs>;

/** The plug-in scan request that asks for none; 0 scans new files, 1 every
    file again. */
inline constexpr std::uint8_t k_no_plugin_scan = 2;

/** A key press as the window system gave it. */
struct KeyPress {
    editors::Key key = editors::Key::Space;
    editors::Modifiers modifiers{};
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

/** What the frame keeps for the preferences window besides its open switch
    and section (the dispatcher's window flags hold those). */
struct PreferencesState {
    /** The custom theme window is shown. */
    bool custom_theme = false;
    /** The action whose new shortcut is awaited; set by the shortcuts page. */
    std::optional<Action> capture{};
    /** The press taken out of this frame's input for the capture, before the
        toolkit saw it. */
    std::optional<KeyPress> captured{};
    /** Shown under the shortcut list until the next capture replaces or
        clears it. */
    std::optional<std::string> reassignment_notice{};
};

/** What the preferences body asked for in one frame. */
struct PreferencesResults {
    bool save = false;
    bool midi_inputs_changed = false;
    std::uint8_t scan = k_no_plugin_scan;
    AudioChange audio{};
    bool close = false;
};

/** What the custom theme body asked for in one frame. */
struct CustomThemeResults {
    bool applied = false;
    bool close = false;
};

} // namespace orvella::ui
