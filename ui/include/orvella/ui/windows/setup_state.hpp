#pragma once
/** What the first-run setup assistant keeps while the application runs: the
    monitors it was opened on, its page, whether it shows, and the two
    choices that wait for "Finish" (the update checks and the layout). The
    choices of its first pages go straight into the preferences.  [ui] */

#include "orvella/ui/state/pane_layout.hpp"
#include "orvella/ui/windows/preferences_state.hpp"

#include <orvella/editors/toolkit/geometry.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** What the first-run setup assistant shows and gathers: the monitors
    found when it opened (points), the names it gathers while it runs (none
    until then), its step, whether it is open, the choice of checking for
    updates and the proposed layout. */
struct SetupAssistantState {
    std::vector<editors::Rect> monitors{};
    std::optional<std::vector<std::string>> names{};
    std::size_t step = 0;
    bool open = false;
    bool check_updates = true;
    LayoutPreset layout = LayoutPreset::Classic;
    /** The Audio step's meters and system check, and the MIDI step's port
        list; both start afresh when the assistant opens. */
    AudioPanelState audio_panel{};
    std::optional<std::vector<std::string>> midi_port_cache{};
};

/** What the assistant's body asked for in one frame. */
struct SetupResults {
    /** The preferences changed and are to be stored. */
    bool save = false;
    AudioChange audio{};
    bool midi_inputs_changed = false;
    /** The body's own way out ("Skip"). */
    bool close = false;
    bool finished = false;
    std::optional<std::size_t> page{};
};

/** Opens the assistant afresh on `monitors`: names, meters, checks and MIDI
    ports dropped, step 0, open,
    update checks on, and the two-screen layout proposed when more than one
    monitor was found, else Classic.  [any] */
void open_setup(SetupAssistantState& setup, std::vector<editors::Rect> monitors);

} // namespace orvella::ui
