// The note edit road on a real document: two MIDI clips on one track, the
// second active, edits committed as undo steps with the selection carried
// over, paste, duplicate, copy and delete, and the walk over other tracks.
#include "support/document_fixture.hpp"

#include "orvella/ui/piano_roll/ops.hpp"

namespace orvella::ui {
namespace {

using test::Rig;

// At 120 bpm a beat lasts half a second, which is 24000 samples at 48000 Hz, and a 4/4 bar is
// 96000. The first clip therefore covers 0 up to 96000 and the second 192000 up to 288000.
constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz
constexpr std::uint64_t k_bar = 4 * k_beat;

Note note(std::uint64_t start, std::uint8_t key, std::uint64_t length = 1000) {
    return Note{ .start = start, .length = length, .key = key, .velocity = 100 };
}

using Placed = std::vector<std::pair<std::uint64_t, int>>; // start in the clip, key

// Notes are handed to the edit functions at timeline positions, with an index into `open_clips`
// beside each, while the project stores them relative to their clip. A note at 2 * k_bar + 200
// with clip index 1 reads back through placed(second) as 200.
struct NoteEdits : ::testing::Test {
    Rig rig;
    std::shared_ptr<Document> doc{};
    std::uint64_t track = 0;
    std::uint64_t first = 0;  ///< [0, 1 bar)
    std::uint64_t second = 0; ///< [2 bars, 3 bars), the active one
    PianoRollView view;

    /** A fresh document and view; table cases call it again per case. */
    void SetUp() override {
        // GoogleTest has already run SetUp once before a test body starts, so a table's first case
        // builds its document a second time. Document and view must both be replaced here, or one
        // case's notes, selection and undo steps would leak into the next.
        doc = std::make_shared<Document>(
            Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env()));
        view = PianoRollView{};
        // The clips are added through the history, so the undo stack is not empty when a test
        // starts. Tests compare steps() with a count taken beforehand, not with a fixed number.
        doc->history.edit("Clips", std::nullopt, [&](Project& p) {
            track = p.add_track("Keys");
            first = *p.add_midi_clip(track, 0, k_bar, {});
            second = *p.add_midi_clip(track, 2 * k_bar, k_bar, {});
        });
        view.document = doc;
        view.open_clips = { first, second };
        view.active_clip = second;
        // With snapping on, a paste at a position such as 1000 would move to a grid line. The
        // snapping cases switch it on themselves.
        view.snap = false;
    }

    // Dereferenced unchecked: the id must name a clip of the current project, as the ids filled in
    // by SetUp do.
    const Clip& clip(std::uint64_t id) const { return *doc->project().clip(id); }
    Placed placed(std::uint64_t id) const {
        Placed out;
        for (const Note& n : clip(id).notes->get())
            out.emplace_back(n.start, n.key);
        return out;
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    // back() needs a non-empty stack, which the edit in SetUp provides.
    std::string newest() const { return doc->history.undo_stack.back().label; }
};

TEST_F(NoteEdits, CommitSortsPlacesFitsAndReselects) {
    // `selection` holds indexes into the notes as passed in, `selected` the expected indexes into
    // the flattened result: the open clips' notes one clip after the other, sorted within each
    // clip.
    struct Case {
        const char* name;
        std::vector<Note> notes;
        std::vector<std::size_t> clips;
        std::vector<std::size_t> selection;
        Placed first;
        Placed second;
        std::vector<std::size_t> selected;
        std::uint64_t second_length;
    };
    // In the first case input note 0 (2000, 64) sorts last of three, so the selection becomes 2;
    // input 3 goes with its unknown clip 5, and 9 is past the end of the list. In the third the
    // note runs from 287900 to 288900, 900 samples past the clip's end, so the length grows from
    // 96000 to 192000.
    const Case cases[] = {
        { "sorted by start then key; a note of no open clip is dropped",
          { note(2000, 64), note(1000, 67), note(1000, 60), note(10, 50) },
          { 0, 0, 0, 5 },
          { 0, 3, 9 },
          { { 1000, 60 }, { 1000, 67 }, { 2000, 64 } },
          {},
          { 2 },
          k_bar },
        { "a note before the clip's origin starts at it",
          { note(2 * k_bar - 500, 60) },
          { 1 },
          { 0 },
          {},
          { { 0, 60 } },
          { 0 },
          k_bar },
        { "a note past the end lengthens the clip to the next bar line",
          { note(3 * k_bar - 100, 60) },
          { 1 },
          {},
          {},
          { { k_bar - 100, 60 } },
          {},
          2 * k_bar },
        { "two identical selected notes both stay selected",
          { note(1000, 60), note(1000, 60), note(500, 62) },
          { 0, 0, 0 },
          { 1, 0 },
          { { 500, 62 }, { 1000, 60 }, { 1000, 60 } },
          {},
          { 1, 2 },
          k_bar },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        view.selection = c.selection;
        // A cache is put in place first, so that finding none after the commit shows the commit
        // dropped it.
        view.note_cache = NoteCache{};
        commit_note_edit(view, "Edit notes", c.notes, c.clips);
        // `first` and `second` alone are the fixture's clip ids; c.first and c.second are the
        // notes expected in those clips.
        EXPECT_EQ(placed(first), c.first);
        EXPECT_EQ(placed(second), c.second);
        EXPECT_EQ(view.selection, c.selected);
        EXPECT_FALSE(view.note_cache);
        EXPECT_EQ(clip(second).length, c.second_length);
        EXPECT_EQ(newest(), "Edit notes") << "one step for notes and length";
    }
}

TEST_F(NoteEdits, AnUnchangedResultRecordsNothingButStillReselects) {
    commit_note_edit(view, "Edit notes", { note(1000, 60), note(500, 62) }, { 0, 0 });
    const std::size_t before = steps();
    // The change count is watched beside the number of steps, since it is what tells whether a
    // note cache still matches the project.
    const std::uint64_t changes = doc->history.change_count;

    view.selection = { 1 };
    view.note_cache = NoteCache{};
    // These are the stored notes again, now in sorted order, so the project would stay the same.
    // The selection must still be mapped and the cache dropped, which means neither may depend on
    // a step being recorded.
    commit_note_edit(view, "Edit notes", { note(500, 62), note(1000, 60) }, { 0, 0 });
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(doc->history.change_count, changes);
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 1 })) << "note 60 sorts second";
    EXPECT_FALSE(view.note_cache);
}

TEST_F(NoteEdits, PasteFindsItsClipAndSnaps) {
    struct Case {
        const char* name;
        std::uint64_t position;
        bool snap;
        std::uint8_t division;
        bool three_four;
        Placed first;
        Placed second;
    };
    // Snapping comes before the choice of the clip. In the last case 100000 lies past the first
    // clip's end at 96000, but the 3/4 bar lines around it are 72000 and 144000; the nearer one,
    // 72000, is inside the first clip, so the note lands there. In 4/4 the nearest line would be
    // 96000, already outside. The quarter cases round 1.4 beats down to 24000 and 1.6 beats up to
    // 48000.
    const Case cases[] = {
        { "inside the first clip", k_bar / 2, false, 2, false, { { k_bar / 2, 60 } }, {} },
        { "between the clips: the active one, clamped to its origin", k_bar + 1000, false, 2, false, {}, { { 0, 60 } } },
        { "1/4 at +0.4 beat", k_beat + 4 * k_beat / 10, true, 2, false, { { k_beat, 60 } }, {} },
        { "1/4 at +0.6 beat", k_beat + 6 * k_beat / 10, true, 2, false, { { 2 * k_beat, 60 } }, {} },
        { "1 bar in 3/4: the nearer bar line", 100000, true, 0, true, { { 3 * k_beat, 60 } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The edit changes nothing but the tempo map, so the clips keep their lengths in samples.
        // It adds a step of its own, before the paste whose label is checked as the newest.
        if (c.three_four)
            doc->history.edit("Meter", std::nullopt, [](Project& p) { p.tempo = TempoMap::constant(3, 4, 120.0); });
        view.clipboard = { note(0, 60) };
        view.snap = c.snap;
        view.grid_division = c.division;
        paste_notes(view, c.position);
        EXPECT_EQ(placed(first), c.first);
        EXPECT_EQ(placed(second), c.second);
        EXPECT_EQ(newest(), "Paste notes");
    }
}

TEST_F(NoteEdits, PastingTwiceMakesTwoStepsEachSelectingWhatItPasted) {
    // A note in the first clip shifts the second clip's notes by one in the flattened list, so an
    // index counted within the clip alone would fail the checks below.
    commit_note_edit(view, "Edit notes", { note(100, 72) }, { 0 });
    view.clipboard = { note(0, 60), note(500, 64) };
    const std::size_t before = steps();
    for (int round = 1; round <= 2; ++round) {
        paste_notes(view, 2 * k_bar + 1000);
        EXPECT_EQ(steps(), before + round);
        EXPECT_EQ(newest(), "Paste notes");
        // The flattened list: the first clip's note, then the second's. Equal
        // notes are told apart by nothing, so the first free one is taken.
        const std::vector<std::size_t> pasted =
            round == 1 ? std::vector<std::size_t>{ 1, 2 } : std::vector<std::size_t>{ 1, 3 };
        // After the second round the second clip holds 60, 60, 64, 64 at flat indexes 1 to 4. The
        // pasted 60 takes 1 and the pasted 64 takes 3, the first of each equal pair.
        EXPECT_EQ(view.selection, pasted);
    }
    EXPECT_EQ(placed(second), (Placed{ { 1000, 60 }, { 1000, 60 }, { 1500, 64 }, { 1500, 64 } }));

    view.clipboard.clear();
    paste_notes(view, 0);
    EXPECT_EQ(steps(), before + 2) << "an empty clipboard records nothing";
}

TEST_F(NoteEdits, DuplicateMovesByWholeBeats) {
    struct Case {
        const char* name;
        std::vector<Note> notes;
        Placed after;
    };
    // The distance is the span from the earliest start to the latest end, rounded up to whole
    // beats. The first case spans 0 to 60000, 2.5 beats, and moves by 72000. A span of 48000 is
    // exactly two beats and gains no third. The start itself is not aligned: 1000 goes to 25000.
    const Case cases[] = {
        { "a span of 2.5 beats moves 3", { note(0, 60, k_beat), note(3 * k_beat / 2, 62, k_beat) },
          { { 0, 60 }, { 3 * k_beat / 2, 62 }, { 3 * k_beat, 60 }, { 9 * k_beat / 2, 62 } } },
        { "one short note moves 1", { note(1000, 60, 100) }, { { 1000, 60 }, { 1000 + k_beat, 60 } } },
        { "exactly 48000 samples move 48000", { note(0, 60, 48000) }, { { 0, 60 }, { 48000, 60 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<std::size_t> clips(c.notes.size(), 0);
        commit_note_edit(view, "Edit notes", c.notes, clips);
        view.selection.clear();
        for (std::size_t i = 0; i < c.notes.size(); ++i)
            view.selection.push_back(i);
        EXPECT_TRUE(duplicate_notes(view));
        EXPECT_EQ(placed(first), c.after);
        EXPECT_EQ(newest(), "Duplicate notes");
        EXPECT_EQ(view.selection.size(), c.notes.size());
        // The copies start later than all the originals in these cases and the second clip is
        // empty, so they fill the indexes from notes.size() on.
        for (std::size_t i : view.selection)
            EXPECT_GE(i, c.notes.size()) << "the copies are selected";
    }
    // Unlike delete_notes, which returns true for a selection of stale indexes, duplicating
    // reports that nothing was done.
    view.selection = { 99 };
    EXPECT_FALSE(duplicate_notes(view)) << "only stale indexes";
}

TEST_F(NoteEdits, CopyDeleteAndSelectAll) {
    commit_note_edit(view, "Edit notes", { note(1000, 60), note(3000, 64), note(2 * k_bar + 200, 67) }, { 0, 0, 1 });
    select_all_notes(view);
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 0, 1, 2 }));

    // Index 7 matches no note and is skipped. The earliest selected start, 1000, is subtracted
    // from both others, so 3000 becomes 2000 and 1000 becomes 0, whatever the order of selection.
    view.selection = { 1, 7, 0 };
    ASSERT_TRUE(copy_notes(view));
    EXPECT_EQ(view.clipboard, (std::vector<Note>{ note(2000, 64), note(0, 60) })) << "in selection order";

    // The selection is still { 1, 7, 0 }, as copying leaves it alone. Both notes of the first clip
    // go, and the unselected one in the second stays.
    ASSERT_TRUE(delete_notes(view));
    EXPECT_EQ(newest(), "Delete notes");
    EXPECT_TRUE(placed(first).empty());
    EXPECT_EQ(placed(second), (Placed{ { 200, 67 } }));
    EXPECT_TRUE(view.selection.empty());
    // The deletion emptied the selection, so this call and the copy after it have nothing to work
    // on and return false.
    EXPECT_FALSE(delete_notes(view));
    EXPECT_FALSE(copy_notes(view));
    EXPECT_EQ(view.clipboard.size(), 2u) << "a copy of nothing keeps the clipboard";
}

TEST_F(NoteEdits, StaleIndexesAreSkippedAndCopiesStartFromTheEarliest) {
    commit_note_edit(view, "Edit notes", { note(4800, 60), note(9600, 64) }, { 0, 0 });
    view.selection = { 0, 1 };
    ASSERT_TRUE(copy_notes(view));
    EXPECT_EQ(view.clipboard, (std::vector<Note>{ note(0, 60), note(4800, 64) }));

    const std::size_t before = steps();
    view.selection = { 9, 12 };
    // The return value tells that there was a selection to handle, not that a note was removed;
    // the stale indexes are cleared all the same.
    EXPECT_TRUE(delete_notes(view)) << "only stale indexes still make a (empty) commit";
    EXPECT_EQ(steps(), before) << "nothing changed, so nothing is recorded";
    EXPECT_TRUE(view.selection.empty());
    view.selection = { 1, 9 };
    EXPECT_TRUE(delete_notes(view));
    EXPECT_EQ(placed(first), (Placed{ { 4800, 60 } }));
}

TEST_F(NoteEdits, TranspositionMovesByKeysOrScaleDegreesWithinTheKeyRange) {
    struct Case {
        const char* name;
        bool keep_in_scale;
        int semitones;
        std::vector<std::uint8_t> keys, after;
    };
    // With the scale kept, one semitone means one degree: C (60) goes to D (62), two keys up. An
    // octave moves by 12 even for C sharp (61), which is outside C major. Results are clamped to 0
    // and 127: 126 + 12 gives 127 and 3 - 12 gives 0.
    const Case cases[] = {
        { "up in C major: E to F, B to C", true, 1, { 64, 71, 60 }, { 65, 72, 62 } },
        { "an octave never snaps", true, 12, { 64, 61 }, { 76, 73 } },
        { "without snapping a semitone", false, 1, { 64, 71 }, { 65, 72 } },
        { "126 up an octave stays at 127", false, 12, { 126 }, { 127 } },
        { "3 down an octave stays at 0", false, -12, { 3 }, { 0 } },
    };
    for (const Case& c : cases) {
        SetUp();
        view.scale = ScaleSetting{ true, 0, 0 };
        view.keep_in_scale = c.keep_in_scale;
        std::vector<Note> notes;
        // Rising starts keep the notes in table order through the commit's sort. With equal starts
        // 64, 71, 60 would be stored as 60, 64, 71 and no longer line up with `after`.
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            notes.push_back(note(1000 * (i + 1), c.keys[i]));
        commit_note_edit(view, "Edit notes", notes, std::vector<std::size_t>(notes.size(), 0));
        view.selection.resize(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i)
            view.selection[i] = i;
        transpose_notes(view, c.semitones);
        std::vector<std::uint8_t> got;
        for (const Note& n : clip(first).notes->get())
            got.push_back(n.key);
        EXPECT_EQ(got, c.after) << c.name;
        EXPECT_EQ(newest(), "Transpose notes") << c.name;
    }
}

TEST_F(NoteEdits, ACacheFromAnEarlierProjectIsFlattenedAgain) {
    view.clipboard = { note(0, 60) };
    paste_notes(view, 1000);
    // The canvas caches what it drew; the user then undoes the paste.
    const auto context = note_edit_context(view);
    ASSERT_TRUE(context);
    // The cache is stamped with the change count from before the undo. If the paste below took it
    // as current, the undone note at 1000 would be written back next to the one at 5000.
    view.note_cache = NoteCache{ { context->notes, context->clip_indexes }, doc->history.change_count };
    doc->history.undo();

    paste_notes(view, 5000);
    EXPECT_EQ(placed(first), (Placed{ { 5000, 60 } })) << "the undone note stays undone";

    // A cache of the current project is what the next edit starts from.
    view.note_cache = NoteCache{ { { note(10, 1), note(20, 2) }, { 0, 0 } }, doc->history.change_count };
    select_all_notes(view);
    EXPECT_EQ(view.selection.size(), 2u);
}

TEST_F(NoteEdits, WithoutAMidiClipNothingHappens) {
    // No clip has this id. `active_clip` still names an existing clip, but that does not help once
    // it is missing from `open_clips`.
    view.open_clips = { 999 };
    EXPECT_FALSE(note_edit_context(view));
    view.clipboard = { note(0, 60) };
    const std::size_t before = steps();
    paste_notes(view, 0);
    view.selection = { 0 };
    commit_note_edit(view, "Edit notes", { note(0, 60) }, { 0 });
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 0 })) << "untouched";
}

TEST_F(NoteEdits, TheContextNamesTheActiveClipAndItsTrack) {
    commit_note_edit(view, "Edit notes", { note(2 * k_bar + 10, 60) }, { 1 });
    auto context = note_edit_context(view);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->active, 1u);
    EXPECT_EQ(context->active_clip.id, second);
    EXPECT_EQ(context->active_track, track);
    EXPECT_EQ(context->active_origin, 2 * k_bar);
    // The context gives starts on the timeline, so the note keeps the 2 * k_bar offset that its
    // stored form lacks.
    EXPECT_EQ(context->notes, (std::vector<Note>{ note(2 * k_bar + 10, 60) }));

    view.active_clip = 12345;
    context = note_edit_context(view);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->active, 0u) << "an unknown active id falls back to the first";
}

TEST_F(NoteEdits, TheWalkOverTracksLeavesOutOpenClips) {
    std::uint64_t bass = 0;
    doc->history.edit("More", std::nullopt, [&](Project& p) {
        p.add_track("Empty");
        const std::uint64_t t = p.add_track("Bass");
        bass = *p.add_midi_clip(t, 0, k_bar, {});
    });
    // The open clip is left out of its track's entry while the track stays listed for its other
    // clip. The track without clips yields no entry, so the walk goes from Keys straight to Bass.
    auto walk = tracks_with_unopened_midi_clips(doc->project(), { first });
    auto entry = walk.next();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->track_name, "Keys");
    EXPECT_EQ(entry->clips, (std::vector<std::uint64_t>{ second }));
    entry = walk.next();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->track_name, "Bass");
    EXPECT_EQ(entry->clips, (std::vector<std::uint64_t>{ bass }));
    EXPECT_FALSE(walk.next());
}

TEST(NoteCountText, CountsTheSelectedWhenAny) {
    EXPECT_EQ(note_count_text(0, 12), "12 notes");
    EXPECT_EQ(note_count_text(3, 12), "3 of 12 notes");
}

} // namespace
} // namespace orvella::ui
