#pragma once
/** The preferences window as the application frame drives it: the state the
    frame keeps for it, the capture of a new keyboard shortcut with the notice
    shown when the key is taken from another action, what the window's bodies
    report each frame for the frame to carry out after drawing, and the
    dialog settings of the window and of the custom theme window.

    `preferences_window` and `custom_theme_dialog` are the one entry point of
    each body. Their pages are plain stand-ins for now, each marked as such
    where it is drawn (`preferences_stand_ins.hpp`); the real pages replace
    them behind the same calls.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/windows/preferences_state.hpp"

#include <orvella/editors/keys.hpp>
#include <orvella/editors/ui.hpp>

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
bool finish_capture(PreferencesState& state, Keymap& keymap, const KeyPress& press);

/** "Preferences", id "preferences", 1000 wide, floating.  [ui] */
DialogSpec preferences_dialog_spec();
/** "Custom theme", id "custom-theme", 660 wide, modal.  [ui] */
DialogSpec custom_theme_dialog_spec();

/** One frame's inputs and results of the preferences body. */
struct PreferencesInputs {
    PreferencesState& state;
    UiPrefs& prefs;
    /** The section the window shows (the shortcuts are section 5). */
    std::size_t section = 0;
    /** The running plug-in scan's share done; none while no scan runs. */
    std::optional<float> scan_progress{};
    PreferencesResults results{};
};

/** The preferences window's body, content or footer.  [ui] */
void preferences_window(editors::Ui& ui, DialogPart part, PreferencesInputs& inputs);

/** The custom theme window's body over the interface's custom theme.  [ui] */
void custom_theme_dialog(editors::Ui& ui, DialogPart part, CustomTheme& theme, CustomThemeResults& results);

} // namespace orvella::ui
