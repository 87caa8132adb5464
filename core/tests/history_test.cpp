/*
 * Checks the undo history of a project: what counts as a step, when edits join into one, and what
 * undo, redo and reset do to the project and its counters. A small runner plays scripted steps and
 * compares stack sizes and the change count with a table. The tests after it look at labels,
 * snapshots, the size limit, ids and the sharing of tracks. A new history starts at change count
 * 1, and the count grows by one for an edit that changes something and for an undo or redo that
 * has a step to move.
 */
#include "orvella/core/history.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvella {
namespace {

// One step of a scripted session: an edit with an optional merge id (a
// "noop" edit changes nothing), an undo, or a redo.
struct Step {
    enum Kind { Edit, Noop, Undo, Redo } kind;
    const char* merge = nullptr;
};

struct Outcome {
    std::size_t undo_entries;
    std::size_t redo_entries;
    std::uint64_t change_count;
};

Outcome run(History& h, const std::vector<Step>& steps) {
    int n = 0;
    for (const auto& s : steps) {
        std::optional<std::string> merge =
            s.merge ? std::optional<std::string>(s.merge) : std::nullopt;
        switch (s.kind) {
        case Step::Edit:
            // The gain moves on every such step because an edit that leaves the project as it was
            // records nothing.
            h.edit("Edit " + std::to_string(++n), merge,
                   [](Project& p) { p.master.gain_db -= 1.0f; });
            break;
        case Step::Noop:
            h.edit("Nothing", merge, [](Project&) {});
            break;
        case Step::Undo:
            h.undo();
            break;
        case Step::Redo:
            h.redo();
            break;
        }
    }
    return { h.undo_stack.size(), h.redo_stack.size(), h.change_count };
}

TEST(History, EditUndoRedoSequences) {
    using S = Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Outcome out;
    };
    // In "A A B A" the second A joins the first, while B and the last A open steps of their own:
    // three entries, and four edits take the count from 1 to 5. In "no-op records nothing" the
    // edit and the undo make 3, and the no-op neither counts nor clears the redo entry.
    const Case cases[] = {
        { "plain edits", { { S::Edit }, { S::Edit } }, { 2, 0, 3 } },
        { "no-op records nothing", { { S::Edit }, { S::Undo }, { S::Noop } }, { 0, 1, 3 } },
        { "same merge id joins",
          { { S::Edit, "A" }, { S::Edit, "A" }, { S::Edit, "A" } },
          { 1, 0, 4 } },
        { "A A B A",
          { { S::Edit, "A" }, { S::Edit, "A" }, { S::Edit, "B" }, { S::Edit, "A" } },
          { 3, 0, 5 } },
        { "A plain A", { { S::Edit, "A" }, { S::Edit }, { S::Edit, "A" } }, { 3, 0, 4 } },
        { "undo closes the run",
          { { S::Edit, "A" }, { S::Edit, "A" }, { S::Undo }, { S::Edit, "A" } },
          { 1, 0, 5 } },
        { "redo closes the run",
          { { S::Edit, "A" },
            { S::Edit, "A" },
            { S::Edit },
            { S::Undo },
            { S::Redo },
            { S::Edit, "A" } },
          { 3, 0, 7 } },
        // A gesture never joins a step that undo or redo has passed: fader 1,
        // fader 2, undo, fader 1 again is two steps, as is a redone drag
        // followed by more of the same drag.
        { "undo passes a run: A B undo A",
          { { S::Edit, "A" }, { S::Edit, "B" }, { S::Undo }, { S::Edit, "A" } },
          { 2, 0, 5 } },
        { "redo passes a run: A undo redo A",
          { { S::Edit, "A" }, { S::Undo }, { S::Redo }, { S::Edit, "A" } },
          { 2, 0, 5 } },
        { "A B undo undo redo A",
          { { S::Edit, "A" }, { S::Edit, "B" }, { S::Undo }, { S::Undo }, { S::Redo },
            { S::Edit, "A" } },
          { 2, 0, 7 } },
        { "no-op after undo keeps the run closed",
          { { S::Edit, "A" }, { S::Edit, "B" }, { S::Undo }, { S::Noop, "A" }, { S::Edit, "A" } },
          { 2, 0, 5 } },
        { "no-op keeps the run",
          { { S::Edit, "A" }, { S::Noop, "A" }, { S::Edit, "A" } },
          { 1, 0, 3 } },
        { "edit clears redo",
          { { S::Edit }, { S::Edit }, { S::Undo }, { S::Undo }, { S::Edit } },
          { 1, 0, 6 } },
        { "empty stacks", { { S::Undo }, { S::Redo } }, { 0, 0, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        History h(Project::create("p", 48000));
        Outcome o = run(h, c.steps);
        EXPECT_EQ(o.undo_entries, c.out.undo_entries);
        EXPECT_EQ(o.redo_entries, c.out.redo_entries);
        EXPECT_EQ(o.change_count, c.out.change_count);
    }
}

TEST(History, MergedRunUndoesAtOnceWithTheFirstLabel) {
    History h(Project::create("p", 48000));
    const Project start = h.project;
    // The shared merge id makes these one step whose snapshot dates from before the first edit, so
    // a single undo goes from -3 dB back to the start.
    for (int i = 0; i < 3; ++i)
        h.edit(i == 0 ? "Fader" : "ignored", std::string("gain:1"),
               [](Project& p) { p.master.gain_db -= 1.0f; });
    EXPECT_EQ(h.undo(), "Fader");
    EXPECT_EQ(h.project, start);
    EXPECT_EQ(h.redo(), "Fader");
    EXPECT_EQ(h.project.master.gain_db, -3.0f);
}

TEST(History, UndoRedoRestoreExactlyAndTrackUnsaved) {
    History h(Project::create("p", 48000));
    EXPECT_EQ(h.change_count, 1u);
    EXPECT_FALSE(h.unsaved());
    auto id = h.edit("Add track", std::nullopt, [](Project& p) { return p.add_track("Drums"); });
    EXPECT_EQ(id, 1u);
    const Project after = h.project;
    // Marks the project as saved at count 2. Undo makes that 3 and redo 4, so the project reports
    // unsaved although its content equals the saved one.
    h.saved_count = h.change_count;
    EXPECT_EQ(h.undo(), "Add track");
    EXPECT_TRUE(h.project.tracks.empty());
    EXPECT_TRUE(h.unsaved());
    EXPECT_EQ(h.redo(), "Add track");
    EXPECT_EQ(h.project, after);
    EXPECT_TRUE(h.unsaved()); // the counter only grows
}

TEST(History, AnAllocatedIdAloneIsAChange) {
    History h(Project::create("p", 48000));
    // The project has no track 99, so no clip is made and edit hands back the lambda's empty
    // result. The step is still recorded, because taking an id already changes the project.
    auto r = h.edit("New MIDI clip", std::nullopt,
                    [](Project& p) { return p.add_midi_clip(99, 0, 10, {}); });
    EXPECT_EQ(r, std::nullopt);
    EXPECT_EQ(h.undo_stack.size(), 1u);
}

TEST(History, LimitDropsTheOldestButRedoIgnoresIt) {
    History h(Project::create("p", 48000));
    for (int i = 0; i < 201; ++i)
        h.edit("e" + std::to_string(i), std::nullopt, [](Project& p) { p.master.gain_db -= 1.0f; });
    ASSERT_EQ(h.undo_stack.size(), 200u);
    // The 201 edits run from e0 to e200, so e0 is dropped. A snapshot holds the project before its
    // edit, hence e1 carries the -1 dB that e0 left.
    EXPECT_EQ(h.undo_stack.front().label, "e1");
    EXPECT_EQ(h.undo_stack.front().snapshot.master.gain_db, -1.0f);

    // Redo only moves back what undo moved away: it never trims.
    h.limit = 1;
    // Undo leaves 199 entries and redo makes it 200 again, far above the new limit of 1.
    h.undo();
    EXPECT_EQ(h.redo(), "e200");
    EXPECT_EQ(h.undo_stack.size(), 200u);
}

TEST(History, ResetAndKeepModified) {
    History modified(Project::create("restored", 48000), true);
    EXPECT_TRUE(modified.unsaved());
    History h(Project::create("p", 48000));
    h.edit("e", std::nullopt, [](Project& p) { p.name = "q"; });
    // The count goes on across a reset: 1 at the start, 2 after the edit, 3 here. Passing false
    // makes the new project count as saved.
    EXPECT_EQ(h.reset(Project::create("other", 44100), false), 3u);
    EXPECT_TRUE(h.undo_stack.empty() && h.redo_stack.empty());
    EXPECT_FALSE(h.unsaved());
    // Nothing to undo or redo: none, and the counters stay.
    EXPECT_EQ(h.undo(), std::nullopt);
    EXPECT_EQ(h.redo(), std::nullopt);
    EXPECT_EQ(h.change_count, 3u);
    h.reset(Project::create("other", 44100), true);
    EXPECT_TRUE(h.unsaved());
}

TEST(History, StepsRunTheNormalisationPasses) {
    Project p = Project::create("p", 48000);
    std::uint64_t t = p.add_track("a");
    // The ids are set by hand, so next_id must be raised above 1, 2 and 7, or an id handed out
    // during the edit could repeat one in use.
    p.track_mut(t)->clips = { Clip{ .id = 2, .length = 100, .inserts = { Insert{ .id = 7 } } } };
    p.next_id = 10;
    History h(p);
    h.edit("Duplicate", std::nullopt, [&](Project& q) { q.duplicate_clips({ 2 }); });
    const Track& track = *h.project.track(t);
    ASSERT_EQ(track.clips.size(), 2u);
    EXPECT_EQ(track.clips[1].inserts[0].id, 11u); // the copy took id 10, its effect the next one
    EXPECT_EQ(h.project.next_id, 12u);
}

TEST(History, AGainEditCopiesOnlyItsTrack) {
    Project p = Project::create("p", 48000);
    for (int i = 0; i < 4; ++i)
        p.add_track("t");
    History h(p);
    // This copy shares its track boxes with the history's project, which is what same_box can then
    // compare.
    Project before = h.project;
    h.edit("Gain", std::string("gain:2"), [](Project& q) { q.track_mut(2)->gain_db = -3.0f; });
    // Track ids start at 1, so track 2 sits at index 1, the one box that the edit had to replace.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(h.project.tracks[i].same_box(before.tracks[i]), i != 1) << i;
    // The undo entry still holds the old box, so the step costs a copy of one track, not of four.
    EXPECT_TRUE(h.undo_stack.back().snapshot.tracks[1].same_box(before.tracks[1]));
}

} // namespace
} // namespace orvella
