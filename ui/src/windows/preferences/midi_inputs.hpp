#pragma once
/** The MIDI inputs card of the MIDI page and of the first-run setup's MIDI
    step: one check box per input port the system lists, on unless the user
    switched it off. Only the ports switched off are kept (`midi_disabled`),
    so a device plugged in later is on at once; a name kept for a port that
    is not there now stays kept and shows no row.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"

#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/midi/midi_ports.hpp>

#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** What the card asked for in one frame. */
struct MidiInputsChange {
    /** A port was switched: the preferences are to be saved. */
    bool changed = false;
    /** "Refresh" was clicked: the ports are listed again next frame. */
    bool refresh = false;
};

/** Switches `port` on (every entry of it leaves `midi_disabled`) or off
    (appended once); whether anything changed.  [any] */
bool set_midi_input_enabled(UiPrefs& prefs, const std::string& port, bool enabled);

/** "Inputs" and the card: the ports of `cache` (listed from `system` when
    none were), each checked unless switched off, "unavailable" in amber
    after a checked port that `connected` (when given) lacks; "No MIDI input
    found." without ports; then "Refresh", which empties the cache.  [ui] */
MidiInputsChange midi_inputs_list(editors::Ui& ui, UiPrefs& prefs, std::optional<std::vector<std::string>>& cache,
                                  const std::vector<std::string>* connected, const midi::MidiSystem& system);

} // namespace orvella::ui
