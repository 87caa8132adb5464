// The note grid's pointer editing. Every gesture keeps the notes as they
// were at the press and rebuilds its result from them each frame, so the
// project is touched once, at the end, and a drag back to the start
// records nothing.
#include "piano_roll/notes_area.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "piano_roll/tool_icons.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Vec2;

// Turns pointer input on the note grid into selection changes and note commits. A drag start
// stores a gesture with copies of the notes and owners; each frame update_note_gesture derives
// gesture_result from them, then auto_scroll_gesture moves the gesture's reference points, and
// end_note_gesture commits. Clicks skip the gesture and go straight to slicing, deleting, adding
// or selecting. Notes and owners are parallel lists and the selection holds indexes into them, so
// whatever adds or removes notes must keep all three in step. Lane gestures share the same slot
// and are left alone here.
constexpr std::uint64_t k_min_note = 16;
constexpr double k_preview_seconds = 0.3;

std::uint64_t time_at(const CanvasMapping& map, float x) noexcept {
    const double t = map.sample_at(x);
    // Times left of zero and non-finite values become 0. The cap keeps the conversion from double
    // defined and leaves the result small enough for a signed 64-bit value too.
    return std::isfinite(t) && t > 0.0 ? static_cast<std::uint64_t>(std::min(t, 9.0e18)) : 0;
}

// Ctrl suspends snapping while held; it does not turn it on when the view has it off.
bool snapping(const PianoRollView& view, bool ctrl) noexcept { return view.snap && !ctrl; }

std::uint64_t snap_near(const PianoRollView& view, const Project& project, std::uint64_t t, bool ctrl) {
    return snapping(view, ctrl) ? project.tempo.snap(t, grid_snap(view.grid_division), project.sample_rate) : t;
}

std::uint64_t step_at(const PianoRollView& view, const Project& project, std::uint64_t t) noexcept {
    return grid_step_length(view.grid_division, project.tempo, project.sample_rate, t);
}

/** The grid line at or before the pointer: half a step back, then nearest. */
std::uint64_t snap_down(const PianoRollView& view, const Project& project, std::uint64_t t, bool ctrl) {
    const std::uint64_t half = step_at(view, project, t) / 2;
    // On a 1000-sample grid, 1400 goes back to 900 and then to the nearest line, 1000; 1999 goes
    // to 1499 and also lands on 1000. The min stops the subtraction at zero for times within the
    // first half step.
    return snap_near(view, project, t - std::min(t, half), ctrl);
}

// Keys are moved only when a scale is active and the view also asks to stay in it; otherwise they
// pass unchanged.
std::uint8_t key_snap(const PianoRollView& view, std::uint8_t key) noexcept {
    return view.scale.active && view.keep_in_scale ? snap_into_scale(view.scale.scale, view.scale.root, key) : key;
}

// A new note takes over the velocity of the first selected note. An empty selection or a stale
// first index gives 100.
std::uint8_t new_velocity(const PianoRollView& view, std::span<const Note> notes) noexcept {
    if (!view.selection.empty() && view.selection.front() < notes.size())
        return notes[view.selection.front()].velocity;
    return 100;
}

/** The open clip a new note at t joins: the first of the active clip's
    track whose span holds t, else the active clip. */
std::size_t part_at(const NoteEditContext& context, std::uint64_t t) noexcept {
    for (std::size_t i = 0; i < context.clips.size(); ++i) {
        const OpenMidiClip& o = context.clips[i];
        // Subtracting after the start check avoids an overflow in start + length. The end is
        // exclusive: a clip at 1000 with length 500 holds 1000 to 1499.
        if (o.track == context.active_track && t >= o.clip.start && t - o.clip.start < o.clip.length)
            return i;
    }
    return context.active;
}

bool selected(const PianoRollView& view, std::size_t i) {
    return std::find(view.selection.begin(), view.selection.end(), i) != view.selection.end();
}

// A note without a valid owner leaves the active clip as it was.
void set_active_part(PianoRollView& view, const NoteEditContext& context, std::size_t note) {
    if (note < context.clip_indexes.size() && context.clip_indexes[note] < context.clips.size())
        view.active_clip = context.clips[context.clip_indexes[note]].clip.id;
}

std::int64_t whole_samples(double v) noexcept {
    // Clamped before the cast, because converting a double outside the range of the integer type
    // is undefined behaviour.
    return std::isfinite(v) ? static_cast<std::int64_t>(std::clamp(v, -9.0e18, 9.0e18)) : 0;
}

// Moves an unsigned time by a signed distance and stops at zero: 100 moved by -250 gives 0, not a
// wrapped huge value.
std::uint64_t offset(std::uint64_t v, std::int64_t d) noexcept {
    return d < 0 ? v - std::min(v, static_cast<std::uint64_t>(-d)) : v + static_cast<std::uint64_t>(d);
}

// Names notes that are about to be appended: from 5 with count 3 gives 5, 6 and 7.
std::vector<std::size_t> tail_indexes(std::size_t from, std::size_t count) {
    std::vector<std::size_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = from + i;
    return out;
}

// Edges count as inside, so a band without width or height still meets the notes it touches.
bool meets(const Rect& a, const Rect& b) noexcept {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y;
}

// The chord switch is the one in force when the gesture ends. Rectangle and lane gestures get an
// empty label, as end_note_gesture commits neither.
std::string gesture_label(const NoteGesture& g, bool chord_mode) {
    switch (g.kind) {
    case NoteGestureKind::Move: return std::string(editors::tr(g.copied ? "Copy notes" : "Move notes"));
    case NoteGestureKind::ResizeEnd:
    case NoteGestureKind::ResizeStart: return std::string(editors::tr("Resize notes"));
    case NoteGestureKind::Paint: return std::string(editors::tr("Paint notes"));
    case NoteGestureKind::Create: return std::string(editors::tr(chord_mode ? "Add chord" : "Add note"));
    case NoteGestureKind::Erase: return std::string(editors::tr("Erase notes"));
    case NoteGestureKind::Rectangle:
    case NoteGestureKind::LaneDraw:
    case NoteGestureKind::LaneDrag: break;
    }
    return {};
}

} // namespace

std::optional<std::uint8_t> key_at(const PianoRollView& view, float y) noexcept {
    const auto& rows = view.canvas.key_rows;
    if (rows.empty())
        return std::nullopt;
    // Relies on row_at giving an index within the row list; an empty list has no such index and is
    // caught above.
    return rows[canvas_mapping(view).row_at(y)];
}

// Uses the same geometry as the painter, including the 3 pixel minimum width, so what can be hit
// matches what is drawn. A key without a row gives nothing.
std::optional<Rect> note_rect(const PianoRollView& view, const Note& note) noexcept {
    const auto& rows = view.canvas.key_rows;
    const auto it = std::find(rows.begin(), rows.end(), note.key);
    if (it == rows.end())
        return std::nullopt;
    const CanvasMapping map = canvas_mapping(view);
    const float top = map.row_top(static_cast<std::size_t>(it - rows.begin()));
    const float x0 = map.x_of(static_cast<double>(note.start));
    const float x1 = std::max(x0 + 3.0f, map.x_of(static_cast<double>(note.start) + static_cast<double>(note.length)));
    return Rect{ { x0, top + 0.5f }, { x1, top + map.row_height - 0.5f } };
}

std::optional<NoteHit> hit_test_note(const PianoRollView& view, std::span<const Note> notes, Vec2 p) noexcept {
    const CanvasMapping map = canvas_mapping(view);
    // Goes from the last note to the first, so where notes overlap the one with the highest index
    // is hit.
    for (std::size_t i = notes.size(); i-- > 0;) {
        // Notes away from the pointer in time are passed over before their row is looked up.
        const float x0 = map.x_of(static_cast<double>(notes[i].start));
        const float x1 = std::max(x0 + 3.0f, map.x_of(static_cast<double>(notes[i].start) +
                                                      static_cast<double>(notes[i].length)));
        if (p.x < x0 - 2.0f || p.x > x1 + 2.0f)
            continue;
        const std::optional<Rect> r = note_rect(view, notes[i]);
        if (!r || p.y < r->min.y || p.y > r->max.y || p.x < r->min.x - 2.0f || p.x > r->max.x + 2.0f)
            continue;
        const float w = r->max.x - r->min.x;
        // Edge zones take a quarter of the width, between 2 and 7 pixels. A 40 pixel note has 7
        // pixels at each end; a 12 pixel note has 3 at its end and no start zone, which leaves
        // room to grab its body.
        const float h = std::clamp(w / 4.0f, 2.0f, 7.0f);
        NoteZone zone = NoteZone::Body;
        // The end is tested first, and a pointer up to 2 pixels beyond the right edge still counts
        // as on it.
        if (p.x > r->max.x - h)
            zone = NoteZone::EndEdge;
        else if (w > 12.0f && p.x < r->min.x + h)
            zone = NoteZone::StartEdge;
        return NoteHit{ i, zone };
    }
    return std::nullopt;
}

// Builds either one note or a chord, all sharing start, length and velocity. Callers pass the raw
// key, as any fitting to the scale happens in here. Clicks, drags, painting and the hover preview
// use it alike, so they agree on the keys.
std::vector<Note> chord_notes(const PianoRollView& view, std::uint64_t start, std::uint64_t length, std::uint8_t key,
                              std::uint8_t velocity) {
    std::vector<std::uint8_t> keys;
    if (!view.chord_switch) {
        keys.push_back(key_snap(view, key));
    } else {
        std::uint8_t root = key;
        // The fallback when the chord kind lies outside the table and no scale is active: key 60
        // gives 60, 64 and 67 before inversion and voicing.
        std::vector<std::uint8_t> intervals{ 0, 4, 7 };
        if (view.chord.kind < k_chord_kind_count) {
            intervals = chord_kinds()[view.chord.kind].semitones;
        } else if (view.scale.active) {
            // A diatonic chord needs a root in the scale, so it is snapped here even when
            // keep_in_scale is off.
            root = snap_into_scale(view.scale.scale, view.scale.root, key);
            // The size is limited before the cast, so a large stored value cannot turn into a
            // negative count.
            intervals = diatonic_chord_intervals(view.scale.scale, view.scale.root, key,
                                                 static_cast<std::int32_t>(std::min<std::uint64_t>(view.chord.size, 64)));
        }
        keys = build_chord(root, intervals, view.chord.inversion, view.chord.voicing);
    }
    std::vector<Note> out;
    out.reserve(keys.size());
    for (const std::uint8_t k : keys)
        out.push_back(Note{ .start = start, .length = length, .key = k, .velocity = velocity });
    return out;
}

void add_note_at(PianoRollView& view, double now, const NoteEditContext& context, bool ctrl, Vec2 p) {
    const std::optional<std::uint8_t> key = key_at(view, p.y);
    if (!key)
        return;
    const Project& project = context.snapshot;
    const std::uint64_t start = snap_down(view, project, time_at(canvas_mapping(view), p.x), ctrl);
    // A clicked note repeats the last length drawn or resized; before there is one, it gets the
    // grid step at its start.
    const std::uint64_t length = view.canvas.last_length.value_or(step_at(view, project, start));
    const std::vector<Note> added = chord_notes(view, start, length, *key, new_velocity(view, context.notes));
    std::vector<Note> notes = context.notes;
    std::vector<std::size_t> owners = context.clip_indexes;
    // Has to come before the insert: the old note count is the index of the first new note.
    view.selection = tail_indexes(notes.size(), added.size());
    notes.insert(notes.end(), added.begin(), added.end());
    // Resizing keeps the owners already there and gives the new entries the clip found at the
    // start.
    owners.resize(notes.size(), part_at(context, start));
    view.canvas.note_preview = NotePreview{ added.empty() ? std::uint8_t{ 60 } : added.front().key, now + k_preview_seconds };
    commit_note_edit(view, std::string(editors::tr(view.chord_switch ? "Add chord" : "Add note")), std::move(notes),
                     std::move(owners));
}

void start_note_gesture(PianoRollView& view, const NoteEditContext& context, Vec2 press, NoteModifiers mods) {
    NoteGesture g;
    g.press = press;
    // The three points begin equal but serve different ends: press is the fixed corner of a
    // rectangle, origin the zero point of the horizontal drag, and last the previous pointer
    // position from which erasing continues.
    g.origin = press;
    g.last = press;
    g.snapshot = context.notes;
    g.owners_snapshot = context.clip_indexes;
    // Fills missing owners with the active clip, so each snapshot note has one and later code can
    // index both lists together.
    g.owners_snapshot.resize(g.snapshot.size(), context.active);
    const Project& project = context.snapshot;
    const CanvasMapping map = canvas_mapping(view);
    const std::optional<NoteHit> hit = hit_test_note(view, context.notes, press);
    const NoteTool tool = view.canvas.tool;
    // The brush takes hold of a note only at its edges; on the body it goes on painting.
    const bool on_note = hit && (tool == NoteTool::Selection || tool == NoteTool::Pencil ||
                                 (tool == NoteTool::Brush && hit->zone != NoteZone::Body));
    if (on_note) {
        // Pressing a note that is already selected keeps the whole selection, so a group can be
        // dragged. Another note replaces the selection, or joins it with Shift.
        if (!selected(view, hit->index)) {
            if (!mods.shift)
                view.selection.clear();
            view.selection.push_back(hit->index);
        }
        set_active_part(view, context, hit->index);
        // The anchor is the pressed note as it was; its snapped movement sets the distance for the
        // whole selection.
        g.anchor = context.notes[hit->index];
        if (hit->zone == NoteZone::EndEdge) {
            g.kind = NoteGestureKind::ResizeEnd;
        } else if (hit->zone == NoteZone::StartEdge) {
            g.kind = NoteGestureKind::ResizeStart;
        } else {
            g.kind = NoteGestureKind::Move;
            // Alt appends copies to the snapshot and selects those, so the originals stay in place
            // under their old indexes. With ten notes and 2 and 5 selected, the copies become 10
            // and 11 and are the ones that move.
            if (mods.alt) {
                std::vector<std::size_t> copies;
                for (const std::size_t i : view.selection) {
                    if (i >= context.notes.size())
                        continue;
                    copies.push_back(g.snapshot.size());
                    g.snapshot.push_back(context.notes[i]);
                    g.owners_snapshot.push_back(g.owners_snapshot[i]);
                }
                view.selection = std::move(copies);
                g.copied = true;
            }
        }
    } else if (tool == NoteTool::Selection || tool == NoteTool::Scissors) {
        // Dragging with the scissors also draws a selection rectangle; cutting happens on a click.
        // Shift keeps the earlier selection only for the selection tool.
        g.kind = NoteGestureKind::Rectangle;
        if (tool == NoteTool::Selection && mods.shift)
            g.kept_selection = view.selection;
    } else if (tool == NoteTool::Pencil) {
        g.kind = NoteGestureKind::Create;
        const std::uint64_t start = snap_down(view, project, time_at(map, press.x), mods.ctrl);
        g.part = part_at(context, start);
        // Without a key under the press nothing is added, and the gesture ends without a change.
        if (const std::optional<std::uint8_t> key = key_at(view, press.y))
            g.added = chord_notes(view, start, step_at(view, project, start), *key, new_velocity(view, context.notes));
    } else if (tool == NoteTool::Brush) {
        g.kind = NoteGestureKind::Paint;
        // The clip is fixed at the press, so the whole stroke goes into it even when the pointer
        // moves over another clip.
        g.part = part_at(context, time_at(map, press.x));
    } else {
        g.kind = NoteGestureKind::Erase;
    }
    view.canvas.gesture = std::move(g);
    // Drops a leftover result, so a gesture that ends before its first update has nothing to
    // commit.
    view.canvas.gesture_result.reset();
}

// Starts again from the snapshot on each call. What carries over between frames is the selection,
// the added notes and the erased indexes; edits to existing notes do not accumulate.
void update_note_gesture(PianoRollView& view, const NoteEditContext& context, Vec2 pointer, bool ctrl) {
    if (!view.canvas.gesture || is_lane_gesture(view.canvas.gesture->kind))
        return;
    NoteGesture& g = *view.canvas.gesture;
    const Project& project = context.snapshot;
    const CanvasMapping map = canvas_mapping(view);
    // Measured from origin, which auto-scrolling shifts, so distance scrolled during the drag
    // counts as distance moved.
    const std::int64_t dt = whole_samples(static_cast<double>(pointer.x - g.origin.x) * view.canvas.samples_per_pixel);
    const std::optional<std::uint8_t> k = key_at(view, pointer.y);
    std::vector<Note> result = g.snapshot;
    // Stale selection indexes are skipped before an edit touches a note.
    const auto each_selected = [&](auto&& edit) {
        for (const std::size_t i : view.selection)
            if (i < result.size())
                edit(result[i]);
    };
    switch (g.kind) {
    case NoteGestureKind::Move: {
        if (!g.anchor)
            break;
        const std::uint64_t a = g.anchor->start;
        // Only the anchor is snapped and the others follow by the same distance, which keeps their
        // spacing. On a 1000-sample grid, an anchor at 1100 dragged by 700 goes to 2000, so a note
        // at 1500 moves by the same 900 to 2400.
        const std::uint64_t moved = snap_near(view, project, offset(a, dt), ctrl);
        const auto d = static_cast<std::int64_t>(moved) - static_cast<std::int64_t>(a);
        // The key distance runs from the anchor's original key to the key under the pointer;
        // without one the keys stay.
        const int dk = k ? int{ *k } - int{ g.anchor->key } : 0;
        each_selected([&](Note& n) {
            n.start = offset(n.start, d);
            // Clamping and fitting to the scale are done note by note, so intervals within the
            // group can change at the range limits or in a scale.
            n.key = key_snap(view, static_cast<std::uint8_t>(std::clamp(int{ n.key } + dk, 0, 127)));
        });
        break;
    }
    case NoteGestureKind::ResizeEnd:
        each_selected([&](Note& n) {
            // Unlike a move, each note snaps its own end, so notes of different lengths can finish
            // on the same grid line.
            const std::uint64_t end = snap_near(view, project, offset(n.start + n.length, dt), ctrl);
            // An end dragged before the start counts as length zero and is then raised to
            // k_min_note, so a note cannot vanish or wrap to a huge length.
            n.length = std::max(k_min_note, end - std::min(end, n.start));
        });
        break;
    case NoteGestureKind::ResizeStart:
        each_selected([&](Note& n) {
            const std::uint64_t end = n.start + n.length;
            std::uint64_t s = snap_near(view, project, offset(n.start, dt), ctrl);
            // The end stays fixed and the start stops k_min_note before it: a note at 1000 with
            // length 500 dragged right by 700 without snapping starts at 1484 and is 16 long.
            s = std::min(s, end - std::min(end, k_min_note));
            n.length = end - s;
            n.start = s;
        });
        break;
    case NoteGestureKind::Rectangle: {
        // Sorting the corners lets the rectangle be dragged in any direction.
        const Rect band{ { std::min(g.press.x, pointer.x), std::min(g.press.y, pointer.y) },
                         { std::max(g.press.x, pointer.x), std::max(g.press.y, pointer.y) } };
        // Rebuilt from the kept selection each frame, so notes the band no longer touches drop out
        // again.
        std::vector<std::size_t> sel = g.kept_selection;
        for (std::size_t i = 0; i < g.snapshot.size(); ++i) {
            const std::optional<Rect> r = note_rect(view, g.snapshot[i]);
            if (r && meets(*r, band) && std::find(sel.begin(), sel.end(), i) == sel.end())
                sel.push_back(i);
        }
        view.selection = std::move(sel);
        // Leaves without a result, since a rectangle changes the selection and no notes.
        return;
    }
    case NoteGestureKind::Paint: {
        if (!k)
            break;
        const std::uint64_t t = time_at(map, pointer.x);
        const std::uint64_t p = snap_down(view, project, t, ctrl);
        const std::uint8_t key = key_snap(view, *k);
        // Within a stroke any note at this start blocks, whatever its key, so the brush lays one
        // note or chord per position. Notes from before the stroke block only when the fitted key
        // under the pointer matches too.
        const bool taken =
            std::any_of(g.added.begin(), g.added.end(), [&](const Note& n) { return n.start == p; }) ||
            std::any_of(g.snapshot.begin(), g.snapshot.end(), [&](const Note& n) { return n.start == p && n.key == key; });
        if (!taken) {
            const std::vector<Note> chord = chord_notes(view, p, step_at(view, project, t), *k, new_velocity(view, g.snapshot));
            g.added.insert(g.added.end(), chord.begin(), chord.end());
        }
        break;
    }
    case NoteGestureKind::Create: {
        if (g.added.empty())
            break;
        const std::uint64_t s = g.added.front().start;
        // Snaps the end to the nearest line: from 4000 on a 1000-sample grid, a pointer at 6300
        // gives a length of 2000. Dragging left of the start leaves the minimum, which is one
        // step, or k_min_note with Ctrl.
        const std::uint64_t e = snap_near(view, project, time_at(map, pointer.x), ctrl);
        const std::uint64_t minimum = ctrl ? k_min_note : step_at(view, project, s);
        for (Note& n : g.added)
            n.length = std::max(minimum, e - std::min(e, s));
        break;
    }
    case NoteGestureKind::Erase: {
        const float dx = pointer.x - g.last.x;
        const float dy = pointer.y - g.last.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Checks the path in steps of at most 4 pixels so a fast pointer does not jump over notes:
        // 10 pixels give 3 steps and 4 points. The lower bound of 1 avoids dividing by zero for a
        // resting pointer, and the distance cap limits the loop.
        const auto n = static_cast<std::size_t>(std::max(1.0f, std::ceil(std::min(distance, 1.0e6f) / 4.0f)));
        // Rectangles are worked out once per call, as each point on the path is tested against the
        // full list.
        std::vector<std::optional<Rect>> rects;
        rects.reserve(g.snapshot.size());
        for (const Note& note : g.snapshot)
            rects.push_back(note_rect(view, note));
        for (std::size_t s = 0; s <= n; ++s) {
            const float f = static_cast<float>(s) / static_cast<float>(n);
            const Vec2 q{ g.last.x + dx * f, g.last.y + dy * f };
            for (std::size_t i = 0; i < rects.size(); ++i) {
                const auto& r = rects[i];
                if (r && q.x >= r->min.x && q.x <= r->max.x && q.y >= r->min.y && q.y <= r->max.y) {
                    if (std::find(g.erased.begin(), g.erased.end(), i) == g.erased.end())
                        g.erased.push_back(i);
                    // Each point takes one note, the first in index order that contains it.
                    break;
                }
            }
        }
        // Erasing shifts the indexes of later notes, so the old selection would name the wrong
        // ones.
        view.selection.clear();
        break;
    }
    case NoteGestureKind::LaneDraw:
    case NoteGestureKind::LaneDrag: return;
    }
    GestureNotes out;
    if (g.kind == NoteGestureKind::Erase) {
        // Notes and owners are filtered in the same pass, which keeps the two lists parallel.
        for (std::size_t i = 0; i < g.snapshot.size(); ++i)
            if (std::find(g.erased.begin(), g.erased.end(), i) == g.erased.end()) {
                out.notes.push_back(g.snapshot[i]);
                out.clip_indexes.push_back(g.owners_snapshot[i]);
            }
    } else {
        out.notes = std::move(result);
        out.clip_indexes = g.owners_snapshot;
        if (g.kind == NoteGestureKind::Paint || g.kind == NoteGestureKind::Create) {
            // Taken before the insert, when the size is still the index of the first added note.
            view.selection = tail_indexes(out.notes.size(), g.added.size());
            out.notes.insert(out.notes.end(), g.added.begin(), g.added.end());
            out.clip_indexes.resize(out.notes.size(), g.part);
        }
    }
    view.canvas.gesture_result = std::move(out);
    // Set at the end because erasing above needs the previous position as the start of its path.
    g.last = pointer;
}

// Scrolls while a drag is near or beyond an edge of the grid, then shifts the gesture's points so
// that they stay on the same time and key.
void auto_scroll_gesture(PianoRollView& view, Vec2 pointer, float frame_seconds) noexcept {
    PianoRollCanvasState& c = view.canvas;
    if (!c.gesture || is_lane_gesture(c.gesture->kind))
        return;
    const Rect grid = c.grid_rect;
    // Limits the frame time, so one slow frame scrolls at most 36 pixels.
    const float dt = std::clamp(frame_seconds, 0.0f, 0.05f);
    // Speed is 12 pixels per second for each pixel past the threshold, up to 720. The threshold
    // lies 2 pixels inside the edge: 10 pixels beyond it count as 12 and give 144 pixels per
    // second.
    const auto speed = [](float past) { return past > 0.0f ? std::min(past, 60.0f) * 12.0f : 0.0f; };
    const float sx = (speed(pointer.x - grid.max.x + 2.0f) - speed(grid.min.x + 2.0f - pointer.x)) * dt;
    const float sy = (speed(pointer.y - grid.max.y + 2.0f) - speed(grid.min.y + 2.0f - pointer.y)) * dt;
    const double old_x = c.scroll_x;
    const float old_y = c.scroll_y;
    // Time stops at zero on the left and has no limit on the right.
    c.scroll_x = std::max(0.0, c.scroll_x + static_cast<double>(sx) * c.samples_per_pixel);
    const float rows = static_cast<float>(c.key_rows.size()) * c.row_height;
    // The inner max gives an upper limit of zero when all rows fit, so the view then stays at the
    // top.
    c.scroll_y = std::clamp(c.scroll_y + sy, 0.0f, std::max(0.0f, rows - grid.height()));
    // Uses the distance really scrolled after clamping; the requested one would make the points
    // drift once a limit is reached.
    const auto moved_x = static_cast<float>((c.scroll_x - old_x) / c.samples_per_pixel);
    const float moved_y = c.scroll_y - old_y;
    NoteGesture& g = *c.gesture;
    g.origin.x -= moved_x;
    g.origin.y -= moved_y;
    // Only the rectangle reads press after the start, as its fixed corner has to travel with the
    // notes.
    if (g.kind == NoteGestureKind::Rectangle) {
        g.press.x -= moved_x;
        g.press.y -= moved_y;
    }
}

void end_note_gesture(PianoRollView& view) {
    if (view.canvas.gesture && is_lane_gesture(view.canvas.gesture->kind))
        return;
    // Both slots are emptied before any return or commit, so no path leaves a finished gesture
    // active.
    std::optional<NoteGesture> g = std::exchange(view.canvas.gesture, std::nullopt);
    std::optional<GestureNotes> result = std::exchange(view.canvas.gesture_result, std::nullopt);
    if (!g || !result || g->kind == NoteGestureKind::Rectangle)
        return;
    // Remembers the length for the next clicked note, even when the drag ends with no change to
    // commit.
    if (g->kind == NoteGestureKind::ResizeEnd || g->kind == NoteGestureKind::Paint ||
        g->kind == NoteGestureKind::Create) {
        if (!view.selection.empty() && view.selection.front() < result->notes.size())
            view.canvas.last_length = result->notes[view.selection.front()].length;
    }
    // The snapshot already contains the copies, so copies dropped where they began compare equal.
    // The copied flag makes sure they are still committed.
    if (!g->copied && result->notes == g->snapshot)
        return;
    commit_note_edit(view, gesture_label(*g, view.chord_switch), std::move(result->notes), std::move(result->clip_indexes));
}

void slice_notes(PianoRollView& view, const NoteEditContext& context, std::size_t clicked, float x, bool ctrl) {
    if (clicked >= context.notes.size())
        return;
    const std::uint64_t cut = snap_near(view, context.snapshot, time_at(canvas_mapping(view), x), ctrl);
    std::vector<Note> notes = context.notes;
    std::vector<std::size_t> owners = context.clip_indexes;
    owners.resize(notes.size(), context.active);
    std::vector<std::size_t> targets;
    // Clicking a selected note cuts the selected notes that span this time; clicking another note
    // cuts that one alone.
    if (selected(view, clicked)) {
        for (const std::size_t i : view.selection)
            if (i < notes.size() && notes[i].start < cut && cut < notes[i].start + notes[i].length)
                targets.push_back(i);
    } else {
        targets.push_back(clicked);
    }
    for (const std::size_t i : targets) {
        // Held by value because the push_back below can reallocate the list.
        const Note n = notes[i];
        const std::uint64_t end = n.start + n.length;
        // Both halves must be longer than k_min_note: a note from 0 to 100 is left whole at 16 and
        // cut at 17. This also rejects a cut that snapping moved outside the clicked note.
        if (!(n.start + k_min_note < cut && cut + k_min_note < end))
            continue;
        // The left part keeps its index and the right part goes to the end, so existing indexes
        // stay valid. A note at 1000 with length 500 cut at 1200 becomes 200 and 300 long, both
        // with the same owner.
        notes[i].length = cut - n.start;
        Note right = n;
        right.start = cut;
        right.length = end - cut;
        notes.push_back(right);
        owners.push_back(owners[i]);
    }
    commit_note_edit(view, std::string(editors::tr("Slice notes")), std::move(notes), std::move(owners));
}

// Gives the first match in track and clip order. Both the clip and the note must contain t, with
// their ends exclusive, and clips open in the editor are skipped.
std::optional<std::uint64_t> other_clip_note_at(const Project& project, std::span<const std::uint64_t> open_clips,
                                                std::uint64_t t, std::uint8_t key) {
    for (const auto& track : project.tracks)
        for (const Clip& clip : track->clips) {
            if (!clip.notes || std::find(open_clips.begin(), open_clips.end(), clip.id) != open_clips.end() ||
                t < clip.start || t - clip.start >= clip.length)
                continue;
            // Note starts are relative to this origin, so it is added before they are compared
            // with the project time.
            const std::uint64_t origin = clip_origin(clip);
            for (const Note& n : clip.notes->get()) {
                const std::uint64_t s = origin + n.start;
                if (n.key == key && t >= s && t - s < n.length)
                    return clip.id;
            }
        }
    return std::nullopt;
}

namespace {

// Shows what a click would do with the current tool: the cursor shape, a ghost of new notes, the
// cut line or the outline of the note to erase.
void paint_hover(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, Rect grid, Vec2 p, bool ctrl) {
    const NoteTool tool = view.canvas.tool;
    const std::optional<NoteHit> hit = hit_test_note(view, context.notes, p);
    const bool grabs = tool == NoteTool::Selection || tool == NoteTool::Pencil;
    if (!hit)
        ui.set_cursor(tool == NoteTool::Selection ? editors::CursorIcon::Default : editors::CursorIcon::Crosshair);
    else if (grabs)
        ui.set_cursor(hit->zone == NoteZone::Body ? editors::CursorIcon::Grab : editors::CursorIcon::ResizeHorizontal);
    else
        ui.set_cursor(editors::CursorIcon::Crosshair);
    editors::Painter painter = ui.painter().with_clip_rect(grid);
    const Project& project = context.snapshot;
    if (!hit && (tool == NoteTool::Pencil || tool == NoteTool::Brush)) {
        if (const std::optional<std::uint8_t> key = key_at(view, p.y)) {
            // Start, length and clip are worked out as in add_note_at, so the ghost matches the
            // notes a click adds. The velocity does not affect how it is drawn.
            const std::uint64_t start = snap_down(view, project, time_at(canvas_mapping(view), p.x), ctrl);
            const std::uint64_t length = view.canvas.last_length.value_or(step_at(view, project, start));
            const std::size_t part = part_at(context, start);
            const editors::Rgba color = part < context.clips.size() ? context.clips[part].color : context.active_color;
            for (const Note& n : chord_notes(view, start, length, *key, 100))
                if (const std::optional<Rect> r = note_rect(view, n)) {
                    painter.rect_filled(*r, 3.0f, editors::scale_opacity(color, 0.25f));
                    painter.rect_stroke(*r, 0.0f, { 1.0f, editors::scale_opacity(color, 0.8f) });
                }
        }
    } else if (hit && tool == NoteTool::Scissors) {
        if (const std::optional<Rect> r = note_rect(view, context.notes[hit->index])) {
            // Snapped like the cut in slice_notes. On a coarse grid the line can stand outside the
            // note, in which case the click cuts nothing there.
            const float x = canvas_mapping(view).x_of(
                static_cast<double>(snap_near(view, project, time_at(canvas_mapping(view), p.x), ctrl)));
            painter.line_segment({ x, r->min.y - 3.0f }, { x, r->max.y + 3.0f },
                                 { 2.0f, editors::Rgba::rgb(255, 255, 255) });
        }
    } else if (hit && tool == NoteTool::Eraser) {
        // A negative shrink enlarges the outline by 2 pixels on each side.
        if (const std::optional<Rect> r = note_rect(view, context.notes[hit->index]))
            painter.rect_stroke(r->shrink(-2.0f), 3.0f, { 2.0f, editors::Rgba::rgb(232, 72, 72) });
    }
    if (tool != NoteTool::Selection) {
        const editors::Palette palette = editors::ui_palette(ui);
        const Rect badge{ { p.x + 10.0f, p.y + 10.0f }, { p.x + 26.0f, p.y + 26.0f } };
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // The badge goes on ImGui's foreground list with the whole display as its clip, so it is
        // not cut off at the edge of the grid.
        editors::Painter top(ImGui::GetForegroundDrawList(), &ui.fonts(), { { 0.0f, 0.0f }, { display.x, display.y } },
                             painter.recording());
        top.set_ui(&ui);
        top.rect_filled(badge, 4.0f, editors::scale_opacity(palette.widget_fill, 0.95f));
        paint_note_tool_icon(top, badge.shrink(2.0f), static_cast<std::uint8_t>(tool), palette.text);
    }
}

} // namespace

void notes_area(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, Rect grid) {
    PianoRollCanvasState& c = view.canvas;
    const editors::Modifiers& m = ui.input().modifiers;
    // Command is treated as Ctrl, so both suspend snapping and toggle the selection.
    const NoteModifiers mods{ m.shift, m.ctrl || m.command, m.alt };
    for (const editors::InputEvent& e : ui.input().events)
        if (e.kind == editors::InputEvent::Kind::Button && e.pressed) {
            // The full-window editor's Tracks list, left of the keys, is
            // part of the editor too.
            const float left = 74.0f + (c.full_window ? k_tracks_list_width + 1.0f : 0.0f);
            const Rect grown{ { grid.min.x - left, grid.min.y - 200.0f }, { grid.max.x + 74.0f, grid.max.y + 200.0f } };
            // A press outside this widened area takes the focus away; with several presses in a
            // frame the last one decides.
            view.focused = grown.contains(e.pos);
        }
    const std::optional<Vec2> pointer = ui.input().pointer;
    // Cleared each frame, so no hover remains after the pointer leaves the grid or its note.
    c.hovered_note.reset();
    if (pointer && grid.contains(*pointer))
        if (const std::optional<NoteHit> hit = hit_test_note(view, context.notes, *pointer))
            c.hovered_note = hit->index;

    const editors::Response r = ui.interact(grid, ui.make_id("piano-roll-notes"), editors::Sense::ClickAndDrag);
    if (!c.gesture && r.hovered && pointer)
        paint_hover(view, ui, context, grid, *pointer, mods.ctrl);
    const ImGuiIO& io = ImGui::GetIO();
    const Vec2 origin{ io.MouseClickedPos[0].x, io.MouseClickedPos[0].y };
    // Starts from where the button went down, because the pointer may have moved on by the time a
    // drag is recognised and would then hit another note or zone.
    if (r.drag_started)
        start_note_gesture(view, context, ImGui::IsMousePosValid(&io.MouseClickedPos[0]) ? origin : pointer.value_or(origin),
                           mods);
    if (c.gesture && !is_lane_gesture(c.gesture->kind) && pointer) {
        update_note_gesture(view, context, *pointer, mods.ctrl);
        // Runs after the update, so the shifted origin takes effect in the next frame's result.
        auto_scroll_gesture(view, *pointer, ui.input().dt);
        if (c.gesture->kind == NoteGestureKind::Rectangle) {
            const editors::Palette palette = editors::ui_palette(ui);
            const Rect band{ { std::min(c.gesture->press.x, pointer->x), std::min(c.gesture->press.y, pointer->y) },
                             { std::max(c.gesture->press.x, pointer->x), std::max(c.gesture->press.y, pointer->y) } };
            editors::Painter painter = ui.painter().with_clip_rect(grid);
            painter.rect_filled(band, 2.0f, editors::scale_opacity(palette.accent, 0.08f));
            painter.rect_stroke(band, 2.0f, { 1.0f, palette.accent });
        }
        // Keeps frames coming, so scrolling goes on while the pointer rests beyond an edge.
        ui.request_repaint();
    }
    // Placed after the update, so the last pointer position is part of what gets committed.
    if (r.drag_stopped)
        end_note_gesture(view);

    const double now = ImGui::GetTime();
    if (r.clicked && ImGui::IsMousePosValid(&io.MouseClickedPos[0])) {
        const std::optional<NoteHit> hit = hit_test_note(view, context.notes, origin);
        const NoteTool tool = c.tool;
        if (hit && tool == NoteTool::Scissors) {
            slice_notes(view, context, hit->index, origin.x, mods.ctrl);
        } else if (hit && tool == NoteTool::Eraser) {
            // delete_notes works on the selection, so it is narrowed to the clicked note first.
            view.selection = { hit->index };
            delete_notes(view);
        } else if (!hit && (tool == NoteTool::Pencil || tool == NoteTool::Brush)) {
            add_note_at(view, now, context, mods.ctrl, origin);
        } else if (!hit && tool == NoteTool::Selection) {
            if (!mods.shift)
                view.selection.clear();
        } else if (hit && tool != NoteTool::Scissors && tool != NoteTool::Eraser) {
            set_active_part(view, context, hit->index);
            // A plain click selects this note alone; with Shift or Ctrl it toggles the note and
            // leaves the others.
            if (!mods.shift && !mods.ctrl) {
                view.selection = { hit->index };
            } else if (const auto it = std::find(view.selection.begin(), view.selection.end(), hit->index);
                       it != view.selection.end()) {
                view.selection.erase(it);
            } else {
                view.selection.push_back(hit->index);
            }
            c.note_preview = NotePreview{ context.notes[hit->index].key, now + k_preview_seconds };
        }
        if (r.double_clicked && tool == NoteTool::Selection) {
            // The click above already ran on the same point: read the notes afresh.
            if (std::optional<NoteEditContext> fresh = note_edit_context(view)) {
                const std::optional<std::uint8_t> key = key_at(view, origin.y);
                // Other tracks' notes count only while they are shown and the editor is not in the
                // full window.
                const std::optional<std::uint64_t> other =
                    key && c.show_other_tracks && !c.full_window
                        ? other_clip_note_at(fresh->snapshot, view.open_clips, time_at(canvas_mapping(view), origin.x), *key)
                        : std::nullopt;
                // A note of the open clips comes first and is deleted; then a note of another
                // clip, which asks to open that clip; on empty space a note is added.
                if (const std::optional<NoteHit> again = hit_test_note(view, fresh->notes, origin)) {
                    view.selection = { again->index };
                    delete_notes(view);
                } else if (other) {
                    // The application opens that clip on the next frame.
                    view.document->note_edit_request = *other;
                } else {
                    add_note_at(view, now, *fresh, mods.ctrl, origin);
                }
            }
        }
    }
    if (r.secondary_clicked) {
        // Prefers the point where the right button went down, then the pointer, then the centre of
        // the grid.
        const Vec2 at = ImGui::IsMousePosValid(&io.MouseClickedPos[1])
                            ? Vec2{ io.MouseClickedPos[1].x, io.MouseClickedPos[1].y }
                            : pointer.value_or(grid.center());
        const std::optional<NoteHit> hit = hit_test_note(view, context.notes, at);
        // A right-click on an unselected note selects it alone, so the menu acts on what was
        // clicked. On a selected note or empty space the selection stays.
        if (hit && !selected(view, hit->index))
            view.selection = { hit->index };
        // Only leaves a request; note_menu picks it up and opens the popup.
        c.note_menu = NoteMenuRequest{ at, hit ? std::optional<std::size_t>(hit->index) : std::nullopt };
    }
}

} // namespace orvella::ui
