#pragma once
/** The one road of every note edit: take a NoteEditContext from the view,
    build a new flattened note list, and hand it to commit_note_edit, which
    writes each open clip's notes back as one undo step and keeps the
    selection on the same notes. Paste, duplicate, copy, delete and select
    all are built on it.

    Each call takes and releases the document itself: a caller holds no
    reference into the document's project across one.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

/** One MIDI clip open in the note editor. */
struct OpenMidiClip {
    std::uint64_t track = 0;
    Clip clip{};
    std::uint64_t origin = 0; ///< the timeline position of the clip's time 0
    editors::Rgba color{};    ///< the track's colour, adapted to the theme
};

/** What one note edit starts from; a plain value dropped after it. */
struct NoteEditContext {
    Project snapshot{};
    std::vector<OpenMidiClip> clips{}; ///< in the order of the view's open clip ids
    std::size_t active = 0;
    std::uint64_t active_track = 0;
    Clip active_clip{};
    std::uint64_t active_origin = 0;
    editors::Rgba active_color{};
    std::vector<Note> notes{};
    std::vector<std::size_t> clip_indexes{};
};

/** The timeline position of a clip's time 0: start minus offset, 0 when the
    offset is the larger.  [any] */
std::uint64_t clip_origin(const Clip& clip) noexcept;

/** The notes of each clip, in the order given, moved to timeline positions
    and tagged with the clip's index.  [any] */
FlatNotes flatten_clip_notes(const std::vector<std::pair<std::uint64_t, const NoteList*>>& clips);

/** None when no open clip id names a MIDI clip of the project.  [ui] */
std::optional<NoteEditContext> note_edit_context(const PianoRollView& view);

/** Writes a new flattened note list back into the open clips as one undo
    step named `label` (none when nothing changed) and moves the view's
    selection, set by the caller to indexes of `notes`, onto the same notes
    in the re-sorted list.  [ui] */
void commit_note_edit(PianoRollView& view, std::string label, std::vector<Note> notes,
                      std::vector<std::size_t> clip_indexes);

/** Pastes the clipboard at a position (snapped when the view snaps) into the
    open clip of the active track under it, else the active clip.  [ui] */
void paste_notes(PianoRollView& view, std::uint64_t position);
/** Copies the selected notes a whole number of beats (at least one) after
    themselves; false when none is selected.  [ui] */
bool duplicate_notes(PianoRollView& view);
/** Moves the selected notes one grid step later (`later`) or earlier, the
    step taken at the first selected note, as one step "Nudge notes"; a note
    never goes before 0 nor before its clip. False when none is selected or
    the view shows no clip, so the caller can nudge something else.  [ui] */
bool nudge_notes(PianoRollView& view, bool later);
/** Fills the clipboard with the selected notes; false when none was.  [ui] */
bool copy_notes(PianoRollView& view);
/** Removes the selected notes as one step; false when none is selected.  [ui] */
bool delete_notes(PianoRollView& view);
/** Selects every note of the open clips.  [ui] */
void select_all_notes(PianoRollView& view);
/** Moves the selected notes by `semitones`, within 0..127; by as many
    scale degrees instead while the view keeps notes in an active scale
    and the move is under an octave. "Transpose notes".  [ui] */
void transpose_notes(PianoRollView& view, int semitones);

/** "{count} notes", or "{selected} of {count} notes" while some are selected.  [ui] */
std::string note_count_text(std::uint64_t selected, std::uint64_t count);

/** No open clip, no selection, no caches, no preview and not the action target; the
    clipboard, grid, snap and musical settings stay.  [ui] */
void reset_note_editor_view(PianoRollView& view);

/** Walks the tracks, in project order, that hold MIDI clips not among
    `left_out`, yielding each one's name and those clips' ids.  [ui] */
class UnopenedMidiClips {
public:
    struct Entry {
        std::string track_name{};
        std::vector<std::uint64_t> clips{};
    };
    UnopenedMidiClips(const Project& project, std::vector<std::uint64_t> left_out);
    std::optional<Entry> next();

private:
    const Project* project_;
    std::vector<std::uint64_t> left_out_;
    std::size_t track_ = 0;
};

/** The walk over the project's tracks whose MIDI clips can still be opened.  [ui] */
inline UnopenedMidiClips tracks_with_unopened_midi_clips(const Project& project,
                                                         std::vector<std::uint64_t> left_out) {
    return UnopenedMidiClips(project, std::move(left_out));
}

} // namespace orvella::ui
