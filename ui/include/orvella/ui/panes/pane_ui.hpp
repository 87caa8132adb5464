#pragma once
/** The bodies of the eight panes of the central area, drawn by the tile
    layout for every visible pane and, for a pane in a window of its own, by
    the detached-pane callback.

    The Timeline draws the timeline canvas; the Markers pane its button and
    the markers of the project; the Rack the chain of the pinned or selected
    owner; the Inspector what is selected (orvella/ui/tracks/inspector.hpp);
    the Piano roll the selected MIDI clip's notes; the Mixer and Track strip
    panes the mixer window over their own pane states. The frame draws the
    Browser's file list itself; here the Browser gets only its title, as do
    the Timeline, Markers, Inspector and Piano roll without a document to
    show (the Rack and the mixer panes stay empty then). Over the timeline
    floats the note editor window while its switch is on.

    Interface thread.  [ui] */

#include "orvella/ui/keys/borrow_cell.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "orvella/ui/mixer/pane_state.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/tabs/tab_view.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/panes/tile_layout.hpp"
#include "orvella/ui/timeline/snapping.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

class FileDialogs;

/** The floating note editor's own state beside the tab's view. Its
    full-screen switch lives in the toolkit's memory under
    `editor_fullscreen_key(k_note_editor_id)`, where the editor keys (F11,
    Escape) read and flip it. */
struct FloatingNoteEditor {
    /** A clip selection the editor hands back to the timeline. */
    std::optional<std::vector<std::uint64_t>> handed_back{};
};

/** What the pane bodies draw with: the active tab's view, the shared
    timeline settings the drawing step lends, the note editor's state, the
    Rack's pane state (its pin, fold, drag and drop zones, which live as
    long as the window; the Mixer pane draws with it too), and whether another piece of the frame holds the
    document. */
struct PaneViews {
    TabView& view;
    TimelineSettings& settings;
    FloatingNoteEditor& note_editor;
    PaneState& rack;
    bool document_borrowed = false;
    /** The Track strip pane's own state; none leaves that pane empty. */
    PaneState* strip = nullptr;
    /** The pane is drawn in a window of its own this frame. */
    bool detached = false;
    /** The file dialogs the Mixer pane's "Locate…" rows ask; none leaves them inert. */
    FileDialogs* file_dialogs = nullptr;
};

/** The text of the Rack without a chain to show. */
inline constexpr std::string_view k_no_rack_owner_text = "Select a track to see its effects here.";

/** The Rack's chain row for one frame, at the layout cursor: empties the
    drop zones, draws the owner's inserts from a copy of the project (the
    add area reaching to `right_edge`), and when the primary button is let
    go with a Rack insert dragged, drops it on the zone under the pointer
    ("Move insert") and ends the drag. The Rack pane calls it once per
    frame with its own pane state.  [ui] */
void rack_chain(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, float right_edge);

/** The main window's effect browsers, once per frame after the panes: the
    Mixer pane's state (which the Rack shares) and the Track strip pane's,
    each unless its pane is in a window of its own, whose frame runs it. They
    run while their panes are hidden too, so a picker asked for from the
    Rack opens where the user is.  [ui] */
void pane_effect_browsers(editors::Ui& ui, PaneState& mixer, bool mixer_detached, PaneState& strip, bool strip_detached);

/** Draws the body of `pane` in `area` (screen points).  [ui] */
void pane_ui(PaneViews& views, editors::Ui& ui, Pane pane, TileRect area);

/** A pane with nothing to show (no document, or a document another window
    holds; the Browser, whose file list the application draws itself): its
    title, centred in `area`.  [ui] */
void titled_stand_in(editors::Ui& ui, Pane pane, TileRect area);

/** The floating note editor when its switch is on: the window "note-editor"
    titled by the selected MIDI clips, full screen on a double click of its
    title strip; closing it clears the switch and ends the key its view sounds
    (`stop_note_preview`).  [ui] */
void floating_note_editor(PaneViews& views, editors::Ui& ui);

/** The timeline's selected clips as the Timeline pane left them in the
    current toolkit context, read by the drum sequencer; both sides go
    through these two functions, so they share one key.  [ui] */
void share_timeline_selection(const std::vector<std::uint64_t>& clips);
std::vector<std::uint64_t> shared_timeline_selection();

/** The pane views of the main window lent to the windows of detached panes,
    one user at a time. A busy cell is never waited for. */
using PaneViewCell = BorrowCell<PaneViews>;

/** The body of a pane in a window of its own: nothing while the views are
    lent elsewhere (false), else the pane as in the main window; `repaint`
    is set when a gesture, a queued timeline action or a sounding preview key
    needs the next frame soon.  [ui] */
bool detached_pane_ui(PaneViewCell& cell, editors::Ui& ui, Pane pane, TileRect area, bool& repaint);

} // namespace orvella::ui
