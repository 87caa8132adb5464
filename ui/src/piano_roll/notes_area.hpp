#pragma once
/** The note grid's pointer editing: the hit test, adding a note or chord
    at a point, the drag gestures (move, copy, resize, rectangle, paint,
    create, erase) that recompute from their snapshot every frame and
    commit once at the end, the tools' clicks, and `notes_area`, which
    turns one frame's input on the grid into them.  [ui] */
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/ui/piano_roll/ops.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

enum class NoteZone : std::uint8_t { Body, StartEdge, EndEdge };

struct NoteHit {
    std::size_t index = 0;
    NoteZone zone = NoteZone::Body;
    friend bool operator==(const NoteHit&, const NoteHit&) = default;
};

/** A note's rectangle on the grid as last drawn, at least 3 px wide; none
    when no row shows its key.  [any] */
std::optional<editors::Rect> note_rect(const PianoRollView& view, const Note& note) noexcept;

/** The note at a point, the later of overlapping ones, with 2 px of margin
    left and right; the end edge wins over the start edge, and notes of
    12 px or less have no start edge.  [any] */
std::optional<NoteHit> hit_test_note(const PianoRollView& view, std::span<const Note> notes, editors::Vec2 p) noexcept;

/** The key of the row under y; none without rows.  [any] */
std::optional<std::uint8_t> key_at(const PianoRollView& view, float y) noexcept;

/** The note or, with the chord switch on, the chord's notes a new note at
    `key` gives, ascending.  [any] */
std::vector<Note> chord_notes(const PianoRollView& view, std::uint64_t start, std::uint64_t length, std::uint8_t key,
                              std::uint8_t velocity);

/** Adds the note or chord a click at `p` places (on the grid line at or
    before the pointer), selects it, previews its key until `now` + 0.3 s
    and commits "Add note" or "Add chord". Nothing without key rows.  [ui] */
void add_note_at(PianoRollView& view, double now, const NoteEditContext& context, bool ctrl, editors::Vec2 p);

/** The modifiers a gesture reads. */
struct NoteModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

/** Starts the tool's gesture for a drag pressed at `press`.  [any] */
void start_note_gesture(PianoRollView& view, const NoteEditContext& context, editors::Vec2 press, NoteModifiers mods);

/** Recomputes the running gesture's result from its snapshot for the
    pointer at `pointer`.  [any] */
void update_note_gesture(PianoRollView& view, const NoteEditContext& context, editors::Vec2 pointer, bool ctrl);

/** Scrolls the view while a gesture's pointer is past the grid's edges:
    up to 720 px/s; the gesture's points follow.  [any] */
void auto_scroll_gesture(PianoRollView& view, editors::Vec2 pointer, float frame_seconds) noexcept;

/** Takes the gesture and commits its result as one undo step, unless it
    left every note as it was.  [ui] */
void end_note_gesture(PianoRollView& view);

/** The Scissors' cut at x: the clicked note, or every selected one when it
    is selected, split where both pieces are longer than 16 samples;
    "Slice notes".  [ui] */
void slice_notes(PianoRollView& view, const NoteEditContext& context, std::size_t clicked, float x, bool ctrl);

/** The first MIDI clip not open in the editor, track by track, with a
    note of `key` sounding at timeline position `t` inside the clip's span.  [any] */
std::optional<std::uint64_t> other_clip_note_at(const Project& project, std::span<const std::uint64_t> open_clips,
                                                std::uint64_t t, std::uint8_t key);

/** One frame of the grid's pointer editing in `grid`; called by the canvas
    while the tool is not Zoom.  [ui], inside a toolkit window. */
void notes_area(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, editors::Rect grid);

} // namespace orvella::ui
