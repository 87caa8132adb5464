#pragma once
/** The state of one note editor view: which MIDI clips it shows, the notes
    selected among them, its clipboard and cache, and its grid, chord and
    scale settings. Two live in each tab: the editor under a MIDI clip of the
    timeline and the piano roll pane's.  [ui] */

#include "orvella/core/clip.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/piano_roll/canvas_view.hpp"
#include "orvella/ui/piano_roll/music.hpp"
#include "orvella/ui/piano_roll/transform.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::ui {

/** All open clips' notes on one timeline: starts are timeline positions,
    and `clip_indexes` names the open clip of each note. Readers use only
    the first min(both lengths) entries. */
struct FlatNotes {
    std::vector<Note> notes{};
    std::vector<std::size_t> clip_indexes{};
    friend bool operator==(const FlatNotes&, const FlatNotes&) = default;
};

/** The canvas's flattened notes, valid only for the history's change
    counter they were built at: after Undo, Redo or any other edit of the
    clips the counter has moved on and the notes are flattened again. */
struct NoteCache {
    FlatNotes flat{};
    std::uint64_t change_count = 0;
};

struct PianoRollView {
    std::shared_ptr<Document> document{};
    std::optional<std::uint64_t> active_clip{};
    std::vector<std::uint64_t> open_clips{};
    /** Indexes into the current flattened notes; stale ones are skipped. */
    std::vector<std::size_t> selection{};
    /** Starts relative to the earliest copied note. */
    std::vector<Note> clipboard{};
    std::optional<NoteCache> note_cache{};
    std::uint8_t grid_division = 4; ///< 0 "1 bar", 1/2, 1/4 ... 1/32, then the triplets 1/4 T, 1/8 T, 1/16 T
    bool snap = true;
    bool chord_switch = false;
    ChordSettings chord{};
    ScaleSetting scale{};
    /** The transformation being previewed while the transform window is
        open; the project changes only when it is applied. */
    std::optional<TransformPreview> transform_preview{};
    bool fold_to_scale = false;  ///< only while a scale is active
    bool keep_in_scale = false;  ///< only while a scale is active
    /** The clips the full-window editor asks to show from the next frame
        on (its Tracks list): the host takes them after the frame and makes
        them the tab's clip selection. */
    std::optional<std::vector<std::uint64_t>> requested_clip_ids{};
    /** Set by the canvas while this view is where the edit actions go. */
    bool focused = false;
    PianoRollCanvasState canvas{};
};

} // namespace orvella::ui
