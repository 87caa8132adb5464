#pragma once
/** The welcome assistant: a modal window of four pages (language, look and
    shortcuts; the sound card; the MIDI keyboards; where the panels go and
    the daily update check) that a first start opens by itself and the Help
    menu opens again. Its body only draws and writes its answers; the
    application frame carries them out after drawing, in the same frame.

    The choices of the first three pages go into the preferences as they are
    made; the layout and the update choice wait for "Finish".  [ui] */

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/document/audio_host.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/windows/setup_state.hpp"
#include "windows/preferences/setup_pages.hpp"
#include "windows/preferences/preferences_window.hpp"

#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/midi/midi_ports.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** One frame's inputs and results of the body. */
struct SetupInputs {
    SetupAssistantState& state;
    UiPrefs& prefs;
    /** The stream the Audio step shows and edits (none: the step shows no
        settings). */
    AudioHost* audio_host = nullptr;
    /** Where the MIDI step lists the input ports. */
    midi::MidiSystem midi_system = midi::alsa_midi_system();
    /** The program runs in a sandbox that updates it: no update check box. */
    bool sandboxed = false;
    SetupResults results{};
};

/** The page's subtitle, translated: page 3 and above "Where the panels go".  [any] */
std::string_view setup_subtitle(std::size_t page);

/** "Welcome to Orvella", id "setup", 680 wide, modal, the page's subtitle.  [ui] */
DialogSpec setup_dialog_spec(std::size_t page);

/** The one-screen layouts in the order their cards stand.  [any] */
inline constexpr std::array<LayoutPreset, 3> k_one_screen_layouts{ LayoutPreset::StripLeft, LayoutPreset::Classic,
                                                                   LayoutPreset::Uncluttered };

/** The assistant's content (step row and page) or its button row.  [ui] */
void setup_window_ui(editors::Ui& ui, DialogPart part, SetupInputs& inputs);

/** A check box with its label, the whole row clickable; true when
    clicked (the value is switched).  [ui] */
bool setup_check_row(editors::Ui& ui, std::string_view label, bool& value, std::string_view hover_text);

} // namespace orvella::ui
