/*
 * Edits the notes of all open MIDI clips as one flat list on the timeline and writes them back
 * clip by clip. An operation asks `note_edit_context` for a project snapshot, the flat notes and a
 * parallel list of clip indexes, changes those copies, and hands the whole list to
 * `commit_note_edit`. The commit splits it by clip, sorts it, finds the selected notes again and
 * makes one history edit. Clip indexes count the open MIDI clips in `open_clips` order, which both
 * ends derive through the same walk. The selection holds indexes into the flat list, so it has to
 * match the list being committed.
 */
#include "orvella/ui/piano_roll/ops.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {

namespace {

// The clip of an id as the project finds it (first track in project order
// whose main lane holds it), with its track.
struct FoundClip {
    const Track* track = nullptr;
    const Clip* clip = nullptr;
};

FoundClip find_clip(const Project& project, std::uint64_t id) {
    for (const auto& track : project.tracks)
        for (const Clip& clip : track->clips)
            if (clip.id == id)
                return { &track.get(), &clip };
    // Both pointers are null when no main lane holds the id; callers test `clip` before using
    // either.
    return {};
}

// Each open id naming a MIDI clip, in the order of the ids; others are
// passed over.
template <class Visit>
void each_open_midi_clip(const Project& project, const std::vector<std::uint64_t>& ids, Visit&& visit) {
    // A skipped id takes no index: with ids naming a non-MIDI, a MIDI and another MIDI clip, the
    // visits are numbered 0 and 1. Clip indexes depend on this numbering.
    for (std::uint64_t id : ids) {
        const FoundClip found = find_clip(project, id);
        if (found.clip != nullptr && found.clip->is_midi())
            visit(*found.track, *found.clip);
    }
}

// What the commit needs to turn a clip index back into a clip: the id to write to and the origin
// to subtract from timeline starts.
struct ClipPlace {
    std::uint64_t id = 0;
    std::uint64_t origin = 0;
};

// The note of one selected index and the clip it belongs to.
struct PickedNote {
    Note note{};
    // An index among the open MIDI clips, not a clip id.
    std::size_t clip = 0;
};

// Copies the selected notes in selection order. Indexes past the shorter of the two lists are
// passed over, so a stale selection is harmless here.
std::vector<PickedNote> picked_notes(const std::vector<std::size_t>& selection,
                                     const std::vector<Note>& notes,
                                     const std::vector<std::size_t>& clip_indexes) {
    const std::size_t n = std::min(notes.size(), clip_indexes.size());
    std::vector<PickedNote> picked;
    picked.reserve(std::min(selection.size(), n));
    for (std::size_t index : selection)
        if (index < n)
            picked.push_back({ notes[index], clip_indexes[index] });
    return picked;
}

// Leaves the start out because one note is on the timeline and the other relative to its clip; the
// caller has already compared the starts after conversion.
bool same_but_start(const Note& a, const Note& b) {
    return a.length == b.length && a.key == b.key && a.velocity == b.velocity && a.channel == b.channel &&
           a.probability == b.probability && a.muted == b.muted;
}

// Finds each remembered note again in the re-flattened list, one entry for
// one note, so that equal notes are reselected one for one. The list is
// each clip's sorted notes in turn (clip c's run begins at runs[c]), so a
// note is looked for by halving its clip's notes from where its start and
// key begin, without building the list itself.
std::vector<std::size_t> reselected_notes(const std::vector<PickedNote>& remembered,
                                          const std::vector<NoteList>& lists, const std::vector<ClipPlace>& places,
                                          const std::vector<std::size_t>& runs) {
    // `runs` has one entry more than there are clips, and its last is the total number of notes.
    std::vector<bool> taken(runs.back(), false);
    std::vector<std::size_t> selection;
    selection.reserve(remembered.size());
    for (const PickedNote& r : remembered) {
        // The commit drops notes with such an index, so there is nothing to find.
        if (r.clip >= places.size())
            continue;
        // The same floor at the origin as the commit applies, without unsigned wrap: with origin
        // 1000, a start of 1500 gives 500 and one of 900 gives 0. If the two differed, moved notes
        // would lose their selection.
        const std::uint64_t start = std::max(r.note.start, places[r.clip].origin) - places[r.clip].origin;
        const NoteList& list = lists[r.clip];
        auto at = std::lower_bound(list.begin(), list.end(), std::pair{ start, r.note.key }, [](const Note& n, const auto& k) {
            return n.start != k.first ? n.start < k.first : n.key < k.second;
        });
        // Several notes may share start and key, so the walk goes on until one also matches in the
        // other fields and is not taken. Two identical selected notes thus get two different
        // indexes.
        for (; at != list.end() && at->start == start && at->key == r.note.key; ++at) {
            const std::size_t i = runs[r.clip] + static_cast<std::size_t>(at - list.begin());
            if (!taken[i] && same_but_start(*at, r.note)) {
                taken[i] = true;
                // The result follows the order of the remembered notes, not ascending indexes, so
                // the front note, whose position sets the step in `nudge_notes`, stays in front.
                selection.push_back(i);
                break;
            }
        }
    }
    return selection;
}

} // namespace

std::uint64_t clip_origin(const Clip& clip) noexcept {
    // The timeline position of the clip's note time 0: start 1000 with offset 300 gives 700. An
    // offset beyond the start gives 0 instead of wrapping around.
    return clip.offset > clip.start ? 0 : clip.start - clip.offset;
}

FlatNotes flatten_clip_notes(const std::vector<std::pair<std::uint64_t, const NoteList*>>& clips) {
    FlatNotes flat;
    std::size_t total = 0;
    for (const auto& [origin, notes] : clips)
        total += notes != nullptr ? notes->size() : 0;
    flat.notes.reserve(total);
    flat.clip_indexes.reserve(total);
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto& [origin, notes] = clips[i];
        // A clip without notes still uses up its index, so the clips after it keep theirs.
        if (notes == nullptr)
            continue;
        // Taken by value, so that moving the start to the timeline leaves the clip's own list
        // alone.
        for (Note note : *notes) {
            note.start = saturating_add(origin, note.start);
            flat.notes.push_back(note);
            flat.clip_indexes.push_back(i);
        }
    }
    return flat;
}

std::optional<NoteEditContext> note_edit_context(const PianoRollView& view) {
    if (!view.document)
        return std::nullopt;
    NoteEditContext c;
    c.snapshot = view.document->project();
    // The position in `c.clips` is the clip index the flat notes carry.
    each_open_midi_clip(c.snapshot, view.open_clips, [&](const Track& track, const Clip& clip) {
        c.clips.push_back({ track.id, clip, clip_origin(clip),
                            editors::adapt_color_for_light(
                                editors::Rgba::rgb(track.color.r, track.color.g, track.color.b)) });
    });
    if (c.clips.empty())
        return std::nullopt;

    // An active id that is not among the open MIDI clips leaves `c.active` at its default.
    if (view.active_clip) {
        const auto active = std::find_if(c.clips.begin(), c.clips.end(),
                                         [&](const OpenMidiClip& o) { return o.clip.id == *view.active_clip; });
        if (active != c.clips.end())
            c.active = static_cast<std::size_t>(active - c.clips.begin());
    }
    const OpenMidiClip& active = c.clips[c.active];
    c.active_track = active.track;
    c.active_clip = active.clip;
    c.active_origin = active.origin;
    c.active_color = active.color;

    // The canvas's cache counts only while the project is the one it was
    // built from: after an undo, a redo or another edit of these clips it
    // would write old notes over the project.
    const bool cache_holds =
        view.note_cache && view.note_cache->change_count == view.document->history.change_count &&
        std::all_of(view.note_cache->flat.clip_indexes.begin(), view.note_cache->flat.clip_indexes.end(),
                    [&](std::size_t i) { return i < c.clips.size(); });
    // An index past the clips gathered here also rules the cache out, for instance one made with
    // three clips when two remain.
    if (cache_holds) {
        c.notes = view.note_cache->flat.notes;
        c.clip_indexes = view.note_cache->flat.clip_indexes;
        return c;
    }
    std::vector<std::pair<std::uint64_t, const NoteList*>> lists;
    lists.reserve(c.clips.size());
    // These pointers borrow from `c.clips`, which must not change until the flattening has copied
    // the notes.
    for (const OpenMidiClip& o : c.clips)
        lists.emplace_back(o.origin, o.clip.notes ? &o.clip.notes->get() : nullptr);
    FlatNotes flat = flatten_clip_notes(lists);
    c.notes = std::move(flat.notes);
    c.clip_indexes = std::move(flat.clip_indexes);
    return c;
}

// Replaces the notes of every open MIDI clip, so `notes` must be the complete list: a note left
// out is deleted. `view.selection` must already index into `notes` as passed, not into the list
// from before the edit.
void commit_note_edit(PianoRollView& view, std::string label, std::vector<Note> notes,
                      std::vector<std::size_t> clip_indexes) {
    if (!view.document)
        return;
    std::vector<ClipPlace> places;
    each_open_midi_clip(view.document->project(), view.open_clips, [&](const Track&, const Clip& clip) {
        places.push_back({ clip.id, clip_origin(clip) });
    });
    if (places.empty())
        return;

    // Copied now because the indexes mean nothing once the notes are split by clip and sorted.
    const std::vector<PickedNote> remembered = picked_notes(view.selection, notes, clip_indexes);

    std::vector<NoteList> lists(places.size());
    const std::size_t n = std::min(notes.size(), clip_indexes.size());
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t c = clip_indexes[k];
        if (c >= places.size())
            continue;
        Note note = notes[k];
        // Back to clip time; a note moved before its clip's origin lands on 0.
        note.start = note.start > places[c].origin ? note.start - places[c].origin : 0;
        lists[c].push_back(note);
    }
    notes = {};
    clip_indexes = {};
    for (NoteList& list : lists)
        std::stable_sort(list.begin(), list.end(), [](const Note& a, const Note& b) {
            // Start, then key, must remain the order `reselected_notes` searches by. The stable
            // sort keeps notes equal in both in the order they came.
            return a.start != b.start ? a.start < b.start : a.key < b.key;
        });

    // Running totals of the list sizes: sizes 3, 0 and 2 give 0, 3, 3, 5, so the second note of
    // the third clip has flat index 4.
    std::vector<std::size_t> runs{ 0 };
    for (const NoteList& list : lists)
        runs.push_back(runs.back() + list.size());
    // Has to come before the edit below, which moves the lists away.
    view.selection = reselected_notes(remembered, lists, places, runs);
    view.note_cache.reset();

    // All clips are written inside a single history edit, including those whose list is now empty.
    // Each clip is fitted after its new notes are in place.
    view.document->history.edit(std::move(label), std::nullopt, [&](Project& p) {
        for (std::size_t c = 0; c < places.size(); ++c) {
            p.set_clip_notes(places[c].id, std::move(lists[c]));
            p.fit_midi_clip_to_notes(places[c].id);
        }
    });
}

void paste_notes(PianoRollView& view, std::uint64_t position) {
    auto c = note_edit_context(view);
    if (!c || view.clipboard.empty())
        return;
    // Snapping comes first, so the clip is chosen by the position where the notes will really
    // start.
    if (view.snap)
        position = c->snapshot.tempo.snap(position, grid_snap(view.grid_division), c->snapshot.sample_rate);

    // The first open clip on the active track that spans the position, else the active clip. The
    // end is exclusive: a clip from 1000 to 2000 takes 1999 but not 2000.
    std::size_t target = c->active;
    for (std::size_t i = 0; i < c->clips.size(); ++i) {
        const OpenMidiClip& o = c->clips[i];
        if (o.track == c->active_track && o.clip.start <= position && position < o.clip.end()) {
            target = i;
            break;
        }
    }
    // Brings both lists to one length, so that each note appended below lines up with its clip
    // index.
    c->notes.resize(std::min(c->notes.size(), c->clip_indexes.size()));
    c->clip_indexes.resize(c->notes.size());
    view.selection.clear();
    for (Note note : view.clipboard) {
        // Clipboard starts count from the earliest copied note, which therefore lands exactly on
        // the position.
        note.start = saturating_add(position, note.start);
        // The size before the push is the index the new note gets.
        view.selection.push_back(c->notes.size());
        c->notes.push_back(note);
        c->clip_indexes.push_back(target);
    }
    commit_note_edit(view, std::string(editors::tr("Paste notes")), std::move(c->notes),
                     std::move(c->clip_indexes));
}

bool duplicate_notes(PianoRollView& view) {
    auto c = note_edit_context(view);
    if (!c)
        return false;
    const std::vector<PickedNote> picked = picked_notes(view.selection, c->notes, c->clip_indexes);
    if (picked.empty())
        return false;
    std::uint64_t first = UINT64_MAX;
    std::uint64_t end = 0;
    for (const PickedNote& p : picked) {
        first = std::min(first, p.note.start);
        end = std::max(end, saturating_add(p.note.start, p.note.length));
    }
    const TempoMap& tempo = c->snapshot.tempo;
    const std::uint32_t rate = c->snapshot.sample_rate;
    const double first_beat = tempo.sample_to_beat(first, rate);
    // Rounds the span up to whole beats, at least one even for notes of no length. At a steady
    // 24000 samples per beat, notes from 24000 to 60000 span 1.5 beats, so the copies move by 2
    // beats, 48000 samples.
    const double shift_beats = std::max(1.0, std::ceil(tempo.sample_to_beat(end, rate) - first_beat));
    // Goes through the tempo map at the target beat, so a tempo change in between is counted;
    // every copy then shifts by the same number of samples.
    const std::uint64_t target = tempo.beat_to_sample(rate, first_beat + shift_beats);
    const std::uint64_t shift = target > first ? target - first : 0;

    c->notes.resize(std::min(c->notes.size(), c->clip_indexes.size()));
    c->clip_indexes.resize(c->notes.size());
    view.selection.clear();
    for (const PickedNote& p : picked) {
        Note note = p.note;
        note.start = saturating_add(note.start, shift);
        view.selection.push_back(c->notes.size());
        c->notes.push_back(note);
        // Each copy stays in the clip of its original.
        c->clip_indexes.push_back(p.clip);
    }
    commit_note_edit(view, std::string(editors::tr("Duplicate notes")), std::move(c->notes),
                     std::move(c->clip_indexes));
    return true;
}

bool nudge_notes(PianoRollView& view, bool later) {
    if (view.selection.empty())
        return false;
    auto c = note_edit_context(view);
    if (!c)
        return false;
    const std::size_t n = std::min(c->notes.size(), c->clip_indexes.size());
    // Every note moves by the step at the first selected one, so a chord
    // across a tempo change keeps its shape.
    const std::size_t first = view.selection.front();
    // When the front index is past the list, the step is 16 samples.
    const std::uint64_t step = first < n ? grid_step_length(view.grid_division, c->snapshot.tempo,
                                                            c->snapshot.sample_rate, c->notes[first].start)
                                         : 16;
    for (std::size_t index : view.selection) {
        if (index >= n)
            continue;
        std::uint64_t& start = c->notes[index].start;
        // Moving earlier stops at 0: a start of 100 with a step of 240 becomes 0. The commit then
        // also holds the note at its clip's origin.
        start = later ? saturating_add(start, step) : start - std::min(start, step);
    }
    commit_note_edit(view, std::string(editors::tr("Nudge notes")), std::move(c->notes), std::move(c->clip_indexes));
    return true;
}

bool copy_notes(PianoRollView& view) {
    const auto c = note_edit_context(view);
    if (!c)
        return false;
    // With nothing picked, the function returns before touching the clipboard, so earlier copied
    // notes survive.
    const std::vector<PickedNote> picked = picked_notes(view.selection, c->notes, c->clip_indexes);
    if (picked.empty())
        return false;
    std::uint64_t earliest = UINT64_MAX;
    for (const PickedNote& p : picked)
        earliest = std::min(earliest, p.note.start);
    view.clipboard.clear();
    view.clipboard.reserve(picked.size());
    for (const PickedNote& p : picked) {
        Note note = p.note;
        // Starts of 5000 and 5600 become 0 and 600. The source clip is not kept, so a paste puts
        // all of them into one clip.
        note.start -= earliest;
        view.clipboard.push_back(note);
    }
    return true;
}

bool delete_notes(PianoRollView& view) {
    if (view.selection.empty())
        return false;
    auto c = note_edit_context(view);
    if (!c)
        return false;
    const std::size_t n = std::min(c->notes.size(), c->clip_indexes.size());
    // Marks first and filters afterwards, since erasing one by one would shift the indexes still
    // to come. Repeated indexes do no harm.
    std::vector<bool> gone(n, false);
    for (std::size_t index : view.selection)
        if (index < n)
            gone[index] = true;
    std::vector<Note> notes;
    std::vector<std::size_t> clips;
    notes.reserve(n);
    clips.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        if (!gone[k]) {
            notes.push_back(c->notes[k]);
            clips.push_back(c->clip_indexes[k]);
        }
    // Cleared before the commit, which would otherwise read the old indexes against the shortened
    // list and select other notes.
    view.selection.clear();
    commit_note_edit(view, std::string(editors::tr("Delete notes")), std::move(notes), std::move(clips));
    return true;
}

void transpose_notes(PianoRollView& view, int semitones) {
    if (semitones == 0 || view.selection.empty())
        return;
    auto c = note_edit_context(view);
    if (!c)
        return;
    // Shifts of an octave or more, such as 12, go by plain semitones even when notes are kept in
    // the scale.
    const bool by_degrees = semitones >= -11 && semitones <= 11 && view.keep_in_scale && view.scale.active;
    for (const std::size_t i : view.selection) {
        if (i >= c->notes.size())
            continue;
        Note& n = c->notes[i];
        // The sum is made in `int` so that it cannot wrap before the clamp: key 120 raised by 12
        // gives 127. Notes of a chord may therefore meet at the limit.
        n.key = by_degrees ? step_in_scale(view.scale.scale, view.scale.root, n.key, semitones)
                           : static_cast<std::uint8_t>(std::clamp(int{ n.key } + semitones, 0, 127));
    }
    commit_note_edit(view, std::string(editors::tr("Transpose notes")), std::move(c->notes), std::move(c->clip_indexes));
}

// Replaces the selection with every index in ascending order; the project is not edited.
void select_all_notes(PianoRollView& view) {
    const auto c = note_edit_context(view);
    if (!c)
        return;
    const std::size_t n = std::min(c->notes.size(), c->clip_indexes.size());
    view.selection.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        view.selection[i] = i;
}

// Gives text like "3 of 12 notes", or "12 notes" when none is selected.
std::string note_count_text(std::uint64_t selected, std::uint64_t count) {
    if (selected != 0)
        return editors::fill_placeholders(editors::tr("{selected} of {count} notes"),
                                          { { "selected", std::to_string(selected) },
                                            { "count", std::to_string(count) } });
    return editors::fill_placeholders(editors::tr("{count} notes"), { { "count", std::to_string(count) } });
}

// Selection and cache hold indexes that depend on the open clips, so they are dropped together
// with them. The clipboard stays, so copied notes can be pasted into clips opened later.
void reset_note_editor_view(PianoRollView& view) {
    view.active_clip.reset();
    view.open_clips.clear();
    view.selection.clear();
    view.note_cache.reset();
    view.transform_preview.reset();
    view.focused = false;
}

// Keeps a pointer to the project, not a copy: the project must outlive this object. The ids left
// out are owned.
UnopenedMidiClips::UnopenedMidiClips(const Project& project, std::vector<std::uint64_t> left_out)
    : project_(&project), left_out_(std::move(left_out)) {}

// Each call resumes after the track last looked at and returns the next one with at least one MIDI
// clip not left out. Tracks without any are skipped, and once the tracks run out each further call
// returns none.
std::optional<UnopenedMidiClips::Entry> UnopenedMidiClips::next() {
    while (track_ < project_->tracks.size()) {
        const Track& track = project_->tracks[track_++].get();
        Entry entry;
        for (const Clip& clip : track.clips)
            if (clip.is_midi() && std::find(left_out_.begin(), left_out_.end(), clip.id) == left_out_.end())
                entry.clips.push_back(clip.id);
        if (!entry.clips.empty()) {
            entry.track_name = track.name;
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace orvella::ui
