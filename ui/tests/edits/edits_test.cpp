/*
 * Runs edit calls on a History built from a small project and compares the project, the undo and
 * redo stacks, the change counter and the open-merge flag with expected values. History works on
 * its own copy, so the fixture's project stays as it was before the edits and serves as the
 * reference after an undo. For the same reason whatever a case needs in the project must be set
 * before the History is made. One loop runs the table of stepping rules; recordings, placement,
 * returned ids and markers have tests of their own.
 */
#include "orvella/ui/edits/edits.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace orvella::ui {
namespace {

// shared_source is used by a clip on A and by one on B, while b_source and c_source are used on
// one track each. Deleting B and C must therefore drop two sources and keep the third.
struct Fixture {
    Project p = Project::create("Edits", 48000);
    std::uint64_t a = 0, b = 0, c = 0;
    std::uint64_t midi = 0;
    std::uint64_t shared_source = 0, b_source = 0, c_source = 0;

    // Tracks come first because a clip is put on a track looked up by id, and sources come before
    // the clips that carry their ids.
    Fixture() {
        a = p.add_track("A");
        b = p.add_track("B");
        c = p.add_track("C");
        midi = *p.add_midi_clip(a, 0, 48000, { Note{ 0, 100, 36, 100 } });
        shared_source = add_source();
        b_source = add_source();
        c_source = add_source();
        add_audio_clip(a, shared_source, 100000);
        add_audio_clip(b, shared_source, 0);
        add_audio_clip(b, b_source, 100000);
        add_audio_clip(c, c_source, 0);
    }
    std::uint64_t add_source() {
        const std::uint64_t id = p.alloc_id();
        p.sources[id] = Source{ .path = "Audio Files/s" + std::to_string(id) + ".wav",
                                .channels = 1,
                                .sample_rate = 48000,
                                .frames = 480000 };
        return id;
    }
    void add_audio_clip(std::uint64_t track, std::uint64_t source, std::uint64_t start) {
        // The track must exist, since the result of track_mut is used without a test. The clip
        // covers the first 1000 frames of its source, well inside the 480000 the source has.
        p.track_mut(track)->clips.push_back(
            Clip{ .id = p.alloc_id(), .source = source, .name = "clip", .start = start, .offset = 0, .length = 1000 });
    }
};

// Two calls with different starts give lists that differ and so count as a change; two with the
// same start do not.
NoteList notes_at(std::uint64_t start) { return { Note{ start, 100, 38, 90 } }; }

// Replaces the notes of the fixture's MIDI clip and its variations, which become a list of one.
// With merge left true, calls in a row join one undo step; with false the call records a step of
// its own and ends the run.
void drum_edit(History& h, const Fixture& f, std::uint64_t note_start, std::uint8_t variation,
               const char* label = "Steps", bool merge = true) {
    edit_drum_clip_notes(h, label, merge, f.midi, f.a, notes_at(note_start), { variation }, std::nullopt);
}

TEST(Edits, StepsStacksCountersAndMerging) {
    // undo and redo are stack sizes. changes also counts undo and redo calls, so it can exceed the
    // number of steps: two edits and one undo give 3.
    struct Expect {
        std::size_t undo, redo;
        std::uint64_t changes; ///< since the history was made
        bool merge_open;
        std::vector<std::string> labels; ///< of the undo stack, oldest first
    };
    struct Case {
        const char* name;
        std::function<void(History&, const Fixture&)> run;
        Expect expect;
        std::function<void(const History&, const Fixture&)> check;
    };
    const Case cases[] = {
        { "the same loop range again records nothing and keeps redo",
          [](History& h, const Fixture&) {
              // The undo goes back from 30..40 to 10..20, so the last call asks for the range
              // already set. It must not count, and the undone step must stay on the redo stack:
              // two edits and one undo make 3 changes.
              edit_set_loop_on(h, "Loop range", 10, 20);
              edit_set_loop_on(h, "Loop range", 30, 40);
              h.undo();
              edit_set_loop_on(h, "Loop range", 10, 20);
          },
          { 1, 1, 3, false, { "Loop range" } },
          [](const History& h, const Fixture&) { EXPECT_EQ(h.project.loop_range, (SampleRange{ 10, 20 })); } },
        { "clearing the loop keeps it on or off",
          [](History& h, const Fixture&) {
              // The last argument, false, stores the range with the loop switched off. Clearing
              // then removes the range and leaves loop_off true.
              edit_loop_range(h, "Loop off", 10, 20, false);
              edit_clear_loop(h, "Clear loop");
          },
          { 2, 0, 2, false, { "Loop off", "Clear loop" } },
          [](const History& h, const Fixture&) {
              EXPECT_EQ(h.project.loop_range, std::nullopt);
              EXPECT_TRUE(h.project.loop_off);
          } },
        { "two gesture edits are one step named by the first",
          [](History& h, const Fixture& f) {
              // The second call brings another label, yet the step keeps the one it was opened
              // with. Both calls raise the counter, so 2 changes stand against 1 step.
              drum_edit(h, f, 10, 1, "Steps");
              drum_edit(h, f, 20, 2, "Velocity");
          },
          { 1, 0, 2, true, { "Steps" } },
          nullptr },
        { "one undo restores the notes and variations before the gesture",
          [](History& h, const Fixture& f) {
              // The merged step holds the project from before the first call, so one undo passes
              // over the state with the note at 10.
              drum_edit(h, f, 10, 1);
              drum_edit(h, f, 20, 2);
              h.undo();
          },
          { 0, 1, 3, false, {} },
          [](const History& h, const Fixture& f) {
              const Clip* clip = h.project.clip(f.midi);
              ASSERT_NE(clip, nullptr);
              EXPECT_EQ(clip->variations, f.p.clip(f.midi)->variations);
              // Two dereferences reach the note list itself, so the lists are compared by content
              // and not by what holds them.
              EXPECT_EQ(**clip->notes, **f.p.clip(f.midi)->notes);
          } },
        { "after an undo the gesture starts a new step",
          [](History& h, const Fixture& f) {
              // After the undo the first Steps step is on top of the stack again, but the undo has
              // closed the gesture, so the last call may not join it. Two edits, an undo and one
              // more edit make 4 changes.
              drum_edit(h, f, 10, 1);
              edit_set_loop_on(h, "Loop range", 1, 2);
              h.undo();
              drum_edit(h, f, 20, 2);
          },
          { 2, 0, 4, true, { "Steps", "Steps" } },
          nullptr },
        { "after a redo the gesture starts a new step",
          [](History& h, const Fixture& f) {
              drum_edit(h, f, 10, 1);
              h.undo();
              h.redo();
              drum_edit(h, f, 20, 2);
          },
          { 2, 0, 4, true, { "Steps", "Steps" } },
          nullptr },
        { "after another edit the gesture starts a new step",
          [](History& h, const Fixture& f) {
              drum_edit(h, f, 10, 1);
              edit_set_loop_on(h, "Loop range", 1, 2);
              drum_edit(h, f, 20, 2);
          },
          { 3, 0, 3, true, { "Steps", "Loop range", "Steps" } },
          nullptr },
        { "an edit outside the gesture closes it",
          [](History& h, const Fixture& f) {
              // The second call has merge false: it does not join the open step and leaves none
              // open, so the third call cannot join it either.
              drum_edit(h, f, 10, 1);
              drum_edit(h, f, 20, 2, "Add Kick", false);
              drum_edit(h, f, 30, 3);
          },
          { 3, 0, 3, true, { "Steps", "Add Kick", "Steps" } },
          nullptr },
        { "a gesture edit that changes nothing keeps it open",
          [](History& h, const Fixture& f) {
              // The repeated call adds neither a step nor a change and leaves merge_open set, so
              // the third call still joins the first.
              drum_edit(h, f, 10, 1);
              drum_edit(h, f, 10, 1);
              drum_edit(h, f, 20, 2);
          },
          { 1, 0, 2, true, { "Steps" } },
          nullptr },
        { "a merged edit clears redo and counts, even right after a save",
          [](History& h, const Fixture& f) {
              drum_edit(h, f, 10, 1);
              // Marks the state after the first edit as saved. The loop below expects unsaved() to
              // be true, so the merged edit must move change_count away from saved_count although
              // it adds no step.
              h.saved_count = h.change_count;
              // Undo and redo close the gesture, so only a stack filled by
              // hand meets a merging edit.
              h.redo_stack.push_back(UndoStep{ f.p, "Loop range", std::nullopt });
              drum_edit(h, f, 20, 2);
          },
          { 1, 0, 2, true, { "Steps" } },
          nullptr },
        { "deleting two tracks prunes their sources in one step",
          [](History& h, const Fixture& f) { edit_delete_tracks(h, "Delete track", { f.b, f.c }); },
          { 1, 0, 1, false, { "Delete track" } },
          [](const History& h, const Fixture& f) {
              // A's clip still uses shared_source, so that source outlives B. The other two lose
              // their last clip along with the tracks.
              EXPECT_EQ(h.project.tracks.size(), 1u);
              EXPECT_TRUE(h.project.sources.contains(f.shared_source));
              EXPECT_FALSE(h.project.sources.contains(f.b_source));
              EXPECT_FALSE(h.project.sources.contains(f.c_source));
              // check gets a const history, so the undo runs on a copy. Comparing whole projects
              // shows that one undo brings back tracks, clips and sources together.
              History back = h;
              back.undo();
              EXPECT_EQ(back.project, f.p);
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture f;
        History h(f.p);
        // Expected changes are a difference, so the cases hold whatever number a new history
        // starts from.
        const std::uint64_t start = h.change_count;
        c.run(h, f);
        EXPECT_EQ(h.undo_stack.size(), c.expect.undo);
        EXPECT_EQ(h.redo_stack.size(), c.expect.redo);
        EXPECT_EQ(h.change_count - start, c.expect.changes);
        EXPECT_EQ(h.merge_open, c.expect.merge_open);
        EXPECT_EQ(h.unsaved(), c.expect.changes != 0);
        std::vector<std::string> labels;
        for (const auto& step : h.undo_stack)
            labels.push_back(step.label);
        EXPECT_EQ(labels, c.expect.labels);
        // A nullptr in the table gives an empty function, which must not be called. A failing
        // ASSERT inside check ends that function alone, and the loop goes on to the next case.
        if (c.check)
            c.check(h, f);
    }
}

TEST(Edits, TheOldestStepGoesAfterTwoHundred) {
    const Fixture f;
    History h(f.p);
    // The ranges run from 1..11 to 201..211 and differ, so no call is dropped as a repeat. The
    // 201st step pushes out the oldest one, and with it the state without a loop, so 200 undos end
    // at 1..11.
    for (std::uint64_t i = 1; i <= 201; ++i)
        edit_set_loop_on(h, "Loop range", i, i + 10);
    EXPECT_EQ(h.undo_stack.size(), 200u);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(h.undo());
    EXPECT_FALSE(h.undo());
    EXPECT_EQ(h.project.loop_range, (SampleRange{ 1, 11 })) << "the state after the first edit";
}

// The source is 0 here and is filled in when the recording is added, so the checks below read it
// from the resulting clip.
Clip take_clip(std::uint64_t start, std::uint64_t offset, std::uint64_t length) {
    return Clip{ .id = 0, .source = 0, .name = "Take", .start = start, .offset = offset, .length = length };
}

Source take_file(const char* name) {
    return Source{ .path = name, .channels = 1, .sample_rate = 48000, .frames = 96000 };
}

TEST(Edits, FinishedRecordings) {
    {
        SCOPED_TRACE("a lone empty take");
        const Fixture f;
        History h(f.p);
        // A take lists file, clip, track, whether it is printed, and the clipped count. With
        // length 0 not even its source is added, as the project stays equal to the fixture's.
        edit_add_recorded_clips(h, "Record", { { take_file("t.wav"), take_clip(0, 0, 0), f.a, false, 0 } }, {}, {});
        EXPECT_TRUE(h.undo_stack.empty());
        EXPECT_EQ(h.project, f.p);
    }
    {
        SCOPED_TRACE("printed takes of a track recording both");
        Fixture f;
        f.p.track_mut(f.b)->record_source = RecordSource::Both;
        History h(f.p);
        // The first take in the list, raw.wav, gets this value as its source id.
        const std::uint64_t first_id = f.p.next_id;
        edit_add_recorded_clips(h, "Record",
                                { { take_file("raw.wav"), take_clip(500000, 0, 1000), f.b, false, 0 },
                                  { take_file("p1.wav"), take_clip(500000, 0, 1000), f.b, true, 0 },
                                  { take_file("p2.wav"), take_clip(600000, 0, 1000), f.b, true, 0 } },
                                { { f.b, "B (printed)" } }, {});
        EXPECT_EQ(h.undo_stack.size(), 1u);
        // The order is A, B, the printed track, C: the new track goes right after the one it was
        // printed from. Both printed takes share it in the order given, and the raw take stays off
        // it.
        const auto& tracks = h.project.tracks;
        ASSERT_EQ(tracks.size(), 4u);
        EXPECT_EQ(tracks[2]->name, "B (printed)");
        EXPECT_TRUE(tracks[2]->mute);
        EXPECT_EQ(tracks[2]->printed_from, f.b);
        std::vector<std::uint64_t> printed_sources;
        for (const auto& clip : tracks[2]->clips)
            printed_sources.push_back(clip.source);
        ASSERT_EQ(printed_sources.size(), 2u);
        EXPECT_EQ(h.project.sources.at(printed_sources[0]).path, FilePath("p1.wav"));
        EXPECT_EQ(h.project.sources.at(printed_sources[1]).path, FilePath("p2.wav"));
        EXPECT_EQ(h.project.sources.at(first_id).path, FilePath("raw.wav")) << "ids in take order from next_id";
    }
    {
        SCOPED_TRACE("dropouts inside the take, in file positions");
        const Fixture f;
        History h(f.p);
        // A dropout is stored as position - start + offset, and positions outside start up to, but
        // not including, start + length are left out. Of 499999, 500000, 500999 and 501000 the
        // middle two remain, as 300 and 1299.
        const std::uint64_t start = 500000, offset = 300, length = 1000;
        edit_add_recorded_clips(h, "Record", { { take_file("t.wav"), take_clip(start, offset, length), f.c, false, 7 } },
                                {}, { start - 1, start, start + length - 1, start + length });
        const Clip* recorded = nullptr;
        // C already has a clip at 0 from the fixture, so the recorded one is found by its start.
        for (const auto& clip : h.project.track(f.c)->clips)
            if (clip.start == start)
                recorded = &clip;
        ASSERT_NE(recorded, nullptr);
        ASSERT_TRUE(recorded->take.has_value());
        EXPECT_EQ(recorded->take->dropouts, (Ids{ offset, length - 1 + offset }));
        EXPECT_EQ(recorded->take->clipped, 7u);
    }
    {
        SCOPED_TRACE("at the top of the id space the newest file replaces the one stored there");
        Fixture f;
        // With next_id at the largest value there is no higher id to move on to. The new source
        // takes that id over from old.wav, and next_id stays there instead of wrapping to 0.
        const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
        f.p.next_id = top;
        f.p.sources[top] = take_file("old.wav");
        History h(f.p);
        edit_add_recorded_clips(h, "Record",
                                { { take_file("new.wav"), take_clip(500000, 0, 1000), f.a, false, 0 } }, {}, {});
        EXPECT_EQ(h.project.next_id, top);
        EXPECT_EQ(h.project.sources.at(top).path, FilePath("new.wav"));
    }
}

TEST(Edits, DrumTrackComesAfterTheGivenTrackInOneStep) {
    const Fixture f;
    History h(f.p);
    std::optional<std::uint64_t> id;
    const std::string name = "Drums " + std::to_string(f.p.tracks.size() + 1);
    // The placement names track A and true for after it, so the new track lands at index 1.
    edit_add_drum_track(h, "Add drum machine track", name, true, TrackPlacement{ f.a, true }, id);
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(h.project.tracks.size(), 4u);
    const Track& drums = *h.project.tracks[1];
    EXPECT_EQ(drums.id, *id);
    EXPECT_EQ(drums.name, "Drums 4");
    ASSERT_EQ(drums.inserts.size(), 1u);
    EXPECT_EQ(drums.inserts[0].effect, "drums");
    EXPECT_EQ(h.undo_stack.size(), 1u);
    h.undo();
    EXPECT_EQ(h.project, f.p);
}

TEST(Edits, ResultsArriveEvenWithoutAStep) {
    const Fixture f;
    History h(f.p);
    // The 99 must be gone afterwards. The split position lies past the end of the fixture's last
    // clip, at 101000, so nothing is split and no step is recorded.
    Ids right{ 99 };
    edit_split_clips(h, "Split clips", right, 5'000'000, {});
    EXPECT_TRUE(right.empty()) << "the caller's list is replaced";
    EXPECT_TRUE(h.undo_stack.empty());

    Ids copies;
    edit_copy_clips(h, "Duplicate", copies, { f.p.track(f.c)->clips[0].id });
    EXPECT_EQ(copies.size(), 1u);
    EXPECT_NE(h.project.clip(copies[0]), nullptr);

    // Here the caller's 7 is kept and two new ids join it.
    Ids duplicated{ 7 };
    edit_duplicate_tracks(h, "Duplicate track", { f.a, f.b }, duplicated);
    ASSERT_EQ(duplicated.size(), 3u) << "extended, not replaced";
    EXPECT_EQ(h.undo_stack.size(), 2u);
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

// Markers 1, 2 and 1 again (a duplicated id), then 3.
History marker_history() {
    Project p = Project::create("Markers", 48000);
    // Two markers share id 1, so an edit by id that stopped at the first match would show.
    p.markers = { Marker{ 1, 0, "Intro" }, Marker{ 2, 48000, "Verse" }, Marker{ 1, 96000, "Intro" },
                  Marker{ 3, 144000, "Chorus" } };
    return History(std::move(p));
}

std::vector<std::string> marker_names(const History& h) {
    std::vector<std::string> names;
    for (const Marker& m : h.project.markers)
        names.push_back(std::to_string(m.id) + ":" + m.name);
    return names;
}

TEST(MarkerEdits, RenamesMergeUnderTheMarkersIdAndReachEveryMarkerWithIt) {
    History h = marker_history();
    // Both calls carry the merge id marker:1 and join one step, which keeps the state from before
    // the first.
    edit_rename_marker(h, "Rename marker", 1, "I");
    edit_rename_marker(h, "Rename marker", 1, "In");
    EXPECT_EQ(marker_names(h), (std::vector<std::string>{ "1:In", "2:Verse", "1:In", "3:Chorus" }));
    ASSERT_EQ(h.undo_stack.size(), 1u);
    EXPECT_EQ(h.undo_stack.back().merge_id, std::optional<std::string>("marker:1"));
    EXPECT_EQ(marker_merge_id(18446744073709551615u), "marker:18446744073709551615");

    edit_rename_marker(h, "Rename marker", 2, "V2");
    EXPECT_EQ(h.undo_stack.size(), 2u) << "another marker is another run";
    // The marker and its merge id are the same as before; the cleared flag alone makes the next
    // rename a new step.
    h.merge_open = false;
    edit_rename_marker(h, "Rename marker", 2, "V3");
    EXPECT_EQ(h.undo_stack.size(), 3u) << "a closed run starts a new step";
    h.undo();
    h.undo();
    h.undo();
    EXPECT_EQ(marker_names(h), marker_names(marker_history()));
}

TEST(MarkerEdits, DeletingKeepsTheOthersInOrderAndAGoneMarkerRecordsNothing) {
    History h = marker_history();
    edit_delete_marker(h, "Delete marker", 2);
    EXPECT_EQ(marker_names(h), (std::vector<std::string>{ "1:Intro", "1:Intro", "3:Chorus" }));
    edit_delete_marker(h, "Delete marker", 1);
    EXPECT_EQ(marker_names(h), (std::vector<std::string>{ "3:Chorus" })) << "every marker with the id";
    ASSERT_EQ(h.undo_stack.size(), 2u);
    EXPECT_EQ(h.undo_stack.back().label, "Delete marker");
    EXPECT_EQ(h.undo_stack.back().merge_id, std::nullopt);
    EXPECT_FALSE(h.merge_open);

    // A merged edit would raise the counter without adding a step, so the stack size alone would
    // not show that the next two calls did nothing.
    const std::uint64_t changes = h.change_count;
    edit_rename_marker(h, "Rename marker", 2, "Back");
    edit_delete_marker(h, "Delete marker", 1);
    EXPECT_EQ(h.undo_stack.size(), 2u);
    EXPECT_EQ(h.change_count, changes) << "the history is not touched";
    EXPECT_EQ(marker_names(h), (std::vector<std::string>{ "3:Chorus" }));
}

} // namespace
} // namespace orvella::ui
