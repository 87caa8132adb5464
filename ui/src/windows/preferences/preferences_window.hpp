#pragma once
/** The preferences window as the application frame drives it: the capture
    of a new keyboard shortcut with the notice shown when the key is taken
    from another action, the dialog settings of the window and of the custom
    theme window, and the window's body: the navigation column at the left,
    the page with its title, description and scrolling sections at the
    right, the footer with "Done".

    Every control writes the live interface preferences and marks the
    frame's report; the application saves and applies after drawing.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/document/audio_host.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/windows/preferences_state.hpp"
#include "windows/preferences/preferences_pages.hpp"

#include <orvella/editors/toolkit/keys.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/midi/midi_ports.hpp>
#include <orvella/plugins/scan_database.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvella::ui {

/** Takes the first key press (repeats included) out of `events`, with the
    text it typed (the text events after it), so that it neither types into
    a focused field nor works a control; releases and everything else stay
    in order. None when the events hold no key press.  [any] */
std::optional<KeyPress> take_capture_press(std::vector<editors::InputEvent>& events);

/** The shortcut of a press: the key's name, the platform command modifier,
    Shift and Alt as pressed; the separate Control flag stays off.  [any] */
Shortcut captured_shortcut(const KeyPress& press);

/** "{shortcut} was used by "{previous}"; it now runs "{action}"." in the
    interface language, the labels translated.  [any] */
std::string reassignment_notice(const Shortcut& shortcut, Action previous, Action action);

/** Ends the capture with `press`: Escape without modifiers cancels and
    changes nothing (false); any other press binds its shortcut to the
    awaited action, sets or clears the reassignment notice after what the
    key ran before, and asks for a save (true). Without an awaited action
    nothing happens (false).  [ui] */
bool finish_capture(PreferencesWindowState& state, Keymap& keymap, const KeyPress& press);

/** "Preferences", id "preferences", 1000 wide (the dialog frame keeps it
    32 points narrower than the main window), floating.  [ui] */
DialogSpec preferences_dialog_spec();
/** "Custom theme", id "custom-theme", 660 wide, modal.  [ui] */
DialogSpec custom_theme_dialog_spec();

/** The body row's height: the navigation column and the page column. */
inline constexpr float k_preferences_body_height = 560.0f;

/** One frame's inputs and report of the preferences window. */
class FileDialogs;

struct PreferencesInputs {
    PreferencesWindowState& state;
    UiPrefs& prefs;
    PreferencesEnvironment environment{};
    /** The running plug-in scan's share done; none while no scan runs. */
    std::optional<float> scan_progress{};
    /** Plug-ins of other makers may load in this session. */
    bool plugins_enabled = true;
    /** The last finished scan's results, which the Plugins page lists. */
    const plugins::Database* plugin_database = nullptr;
    /** Where the Plugins page opens its folder dialog. */
    FileDialogs* file_dialogs = nullptr;
    /** The key caps in symbols rather than words. */
    bool shortcut_symbols = false;
    /** The stream the Audio page shows and edits (none: the page shows no
        settings). */
    AudioHost* audio_host = nullptr;
    /** Where the MIDI page lists the input ports (none: the system's). */
    const midi::MidiSystem* midi_system = nullptr;
    /** The MIDI input ports the live input opened at its last connection. */
    const std::vector<std::string>* connected_midi_ports = nullptr;
    PreferencesReport report{};
    /** "Done" was clicked. */
    bool done = false;
};

/** The footer's label: "Orvella {version}  ·  " and the translated
    "Changes apply at once and are kept.".  [any] */
std::string preferences_footer_text();

/** A small secondary text (10.5 points), wrapped to the available width.  [ui] */
void note_label(editors::Ui& ui, std::string_view text);

/** The sections of the current page; the changes of the Appearance,
    General, Recording and Keyboard shortcuts pages are marked in the
    report when the page has been drawn.  [ui] */
void preferences_window(editors::Ui& ui, PreferencesInputs& inputs);

/** The navigation column, 24 points, and the page column: title,
    description, and the page in a scroll area of its own per page, the row
    exactly 560 points high.  [ui] */
void preferences_body(editors::Ui& ui, PreferencesInputs& inputs);

/** The version line and, at the right end, "Done".  [ui] */
void preferences_footer(editors::Ui& ui, PreferencesInputs& inputs);

/** The dialog frame's drawing routine: the body or the footer.  [ui] */
void preferences_dialog_body(editors::Ui& ui, DialogPart part, PreferencesInputs& inputs);

/** The custom theme window's body over the interface's custom theme.  [ui] */
void custom_theme_dialog(editors::Ui& ui, DialogPart part, CustomTheme& theme, CustomThemeResults& results);

} // namespace orvella::ui
