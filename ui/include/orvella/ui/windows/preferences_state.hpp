#pragma once
/** What the application keeps for the preferences window and the custom
    theme window for the whole run, and what their bodies report to it each
    frame: plain records, the reports made empty before every frame's
    drawing. Nothing of it is saved.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/document/audio_host.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/prefs/preferences_page.hpp"

#include <orvella/editors/toolkit/keys.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

/** What the audio page keeps from frame to frame; the preferences window
    and the first-run setup each hold one. */
struct AudioPanelState {
    /** The shown level of each input and output channel in dBFS, -60 at
        the lowest; as many as the running stream has channels. */
    std::vector<float> input_levels{};
    std::vector<float> output_levels{};
    /** The last system check's findings; none until it first ran. */
    std::optional<std::vector<SystemCheck>> checks{};
    /** When the meters were last brought up to date. */
    std::chrono::steady_clock::time_point last_frame{};
    /** The monotonic clock the meters fall by (none: the steady clock). */
    std::function<std::chrono::steady_clock::time_point()> clock{};
};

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
    AudioPanelState audio_panel{};
    /** The MIDI input ports as the MIDI page last listed them; none until
        it lists them, again after its "Refresh". Kept while the window is
        closed. */
    std::optional<std::vector<std::string>> midi_port_cache{};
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
    /** The custom theme was edited. */
    bool changed = false;
    /** "Done" was clicked. */
    bool done = false;
};

} // namespace orvella::ui
