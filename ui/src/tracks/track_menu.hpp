#pragma once
// The context menu of one track, opened from its header or its channel
// strip: name, colour, icon, group and routing, then the track operations.
// Immediate-mode: drawn every frame the menu is open, keeping nothing of
// its own; what it cannot do itself it hands back as requests.  [ui]

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/midi/midi_ports.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** What the menu asks its caller to do after drawing: run an action of
    the action table, or export one track. */
struct MenuRequest {
    enum class Kind : std::uint8_t { RunAction, ExportTrack };
    Kind kind = Kind::RunAction;
    Action action{};
    std::uint64_t track = 0;

    static MenuRequest run_action(Action a) { return { Kind::RunAction, a, 0 }; }
    static MenuRequest export_track(std::uint64_t id) { return { Kind::ExportTrack, Action{}, id }; }
    friend bool operator==(const MenuRequest&, const MenuRequest&) = default;
};

/** What the menu needs of the window beyond the document. */
struct TrackMenuLinks {
    /** Where an Express Mix request waits for its window. */
    std::optional<ExpressMixRequest>* express_mix = nullptr;
    /** The sequencer whose output ports "MIDI output" offers; none: the
        system's. */
    const midi::MidiSystem* midi = nullptr;
};

/** The menu's body for this frame on the track `clicked`: the targets are
    the selection when it holds the clicked track, else the clicked track
    alone, which then becomes the selection. Edits are undo steps of the
    document; closes itself when the track is gone. The requests made this
    frame, in order.  [ui] */
std::vector<MenuRequest> track_menu(editors::Ui& ui, Document& document, std::uint64_t clicked,
                                    const TrackMenuLinks& links);

/** The body of "MIDI output": "None", then the ports (listed at most every
    2 seconds, kept in the toolkit's memory) and the track's own port when
    it has gone. A choice sets the track's `midi_out` as the undo step "MIDI
    output" and closes the menu.  [ui] */
void midi_output_menu(editors::Ui& ui, const std::optional<std::string>& current, Document& document,
                      std::uint64_t track, const midi::MidiSystem* midi);

} // namespace orvella::ui
