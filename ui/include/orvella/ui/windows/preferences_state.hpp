#pragma once
/** What the application keeps for the preferences window and the custom
    theme window for the whole run, and what their bodies report to it each
    frame: plain records, the reports made empty before every frame's
    drawing. Nothing of it is saved.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/prefs/preferences_page.hpp"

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

/** A plug-in scan asked for by the Plugins page: the files not yet known,
    or every file again with the cached list forgotten. */
enum class PluginScanRequest : std::uint8_t { ScanNew, RescanAll };

/** A key press as the window system gave it. */
struct KeyPress {
    editors::Key key = editors::Key::Space;
    editors::Modifiers modifiers{};
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

/** The preferences window's state, starting closed on Appearance with
    empty searches. */
struct PreferencesWindowState {
    /** The Keyboard shortcuts page's "Search a command" text. */
    std::string command_query{};
    /** The navigation's "Find a setting" text. */
    std::string setting_query{};
    /** Shown under the shortcut list until the next capture replaces or
        clears it. */
    std::optional<std::string> status_message{};
    bool open = false;
    /** The custom theme window is shown. */
    bool custom_theme_open = false;
    PreferencesPage page = PreferencesPage::Appearance;
    /** The action whose new shortcut is awaited; set by the shortcuts page. */
    std::optional<Action> capturing{};
    /** The press taken out of this frame's input for the capture, before the
        toolkit saw it. */
    std::optional<KeyPress> captured{};
};

/** What the preferences window asked for in one frame. */
struct PreferencesReport {
    AudioChange audio_change{};
    /** An interface preference changed: the file is written this frame. */
    bool settings_changed = false;
    /** The live MIDI inputs are to be reconnected. */
    bool midi_inputs_changed = false;
    std::optional<PluginScanRequest> scan_request{};
};

/** What the custom theme body asked for in one frame. */
struct CustomThemeResults {
    bool applied = false;
    bool close = false;
};

} // namespace orvella::ui
