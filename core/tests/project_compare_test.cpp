// The copy and comparison every undo step rests on: which edits count as a
// change, what a copy shares, and the texts interface keys are built from.
#include "orvella/core/debug_text.hpp"
#include "orvella/core/history.hpp"
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace orvella {
namespace {

// The edits below reach into this project by position and key, so both tracks, both markers,
// source 20 and extension x have to stay in place. Removing a marker, for instance, would leave
// the swap case indexing past the end.
Project two_track_project() {
    Project p = Project::create("Song", 48000);
    p.add_track("Drums");
    p.add_track("Bass");
    p.markers = { { 10, 100, "Verse" }, { 11, 200, "Chorus" } };
    p.sources[20] = Source{ FilePath("a/b.wav"), 2, 48000, 1000 };
    p.extensions["x"] = JsonValue{ nlohmann::json(1) };
    return p;
}

TEST(ProjectCompare, AnEditRecordsAStepOnlyWhenAFieldReallyChanged) {
    struct Case {
        const char* name;
        std::function<void(Project&)> edit;
        bool recorded;
    };
    // What counts is the value comparison. -0.0 equals 0.0 as floats, so no step is recorded. Path
    // comparison ignores doubled separators and single dots but does not resolve "..", so
    // a/../b.wav stays different from b.wav's old path. Extension values are compared more
    // strictly than nlohmann's own ==, which holds 1 and 1.0 equal; signed against unsigned 1
    // still matches.
    const Case cases[] = {
        { "gain 0.0 to -0.0", [](Project& p) { track_make_mut(p.tracks[0]).gain_db = -0.0f; }, false },
        { "master gain to itself", [](Project& p) { p.master.gain_db = p.master.gain_db; }, false },
        { "markers reordered", [](Project& p) { std::swap(p.markers[0], p.markers[1]); }, true },
        { "path with a doubled separator", [](Project& p) { p.sources[20].path = FilePath("a//b.wav"); }, false },
        { "path with a trailing ./", [](Project& p) { p.sources[20].path = FilePath("a/./b.wav"); }, false },
        { "path through ..", [](Project& p) { p.sources[20].path = FilePath("a/../b.wav"); }, true },
        { "extension 1 to 1.0", [](Project& p) { p.extensions["x"] = JsonValue{ nlohmann::json(1.0) }; }, true },
        { "extension 1 to 1u", [](Project& p) { p.extensions["x"] = JsonValue{ nlohmann::json(1u) }; }, false },
        { "one switch", [](Project& p) { p.console_off = true; }, true },
        { "next id", [](Project& p) { p.next_id += 1; }, true },
        { "a track's gain", [](Project& p) { track_make_mut(p.tracks[1]).gain_db = -3.0f; }, true },
        { "a toggle turned and back", [](Project& p) {
              // Two writes that cancel out leave the final state equal to the one before the edit,
              // so nothing is recorded: the states are compared, not the writes.
              p.loop_off = !p.loop_off;
              p.loop_off = !p.loop_off;
          }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        History h(two_track_project());
        // Read after construction, so that the difference below counts this edit alone.
        const std::uint64_t changes = h.change_count;
        h.edit("Edit", std::nullopt, c.edit);
        EXPECT_EQ(h.undo_stack.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(h.change_count - changes, c.recorded ? 1u : 0u);
    }
}

TEST(ProjectCompare, ANaNAnywhereMakesTheCopyUnequalAndEveryEditAStep) {
    Project p = two_track_project();
    EXPECT_TRUE(Project(p) == p);
    // NaN is unequal to itself, so a single one in any compared field makes a project differ from
    // its own copy.
    track_make_mut(p.tracks[1]).gain_db = std::numeric_limits<float>::quiet_NaN();
    const Project copy = p;
    // Copy and original share this very track, yet must compare unequal. A shortcut that takes a
    // shared box as equal would therefore break the next check.
    EXPECT_TRUE(copy.tracks[1].same_box(p.tracks[1]));
    EXPECT_FALSE(copy == p);

    History h(p);
    // The edit does nothing, but the project before and after still compare unequal because of the
    // NaN, so a step is recorded.
    h.edit("Nothing", std::nullopt, [](Project&) {});
    EXPECT_EQ(h.undo_stack.size(), 1u);

    // An empty project copies and compares like any other.
    const Project empty;
    EXPECT_TRUE(Project(empty) == empty);
}

TEST(ProjectCompare, ACopySharesTracksAndAnEditCopiesOnlyTheTrackItTouches) {
    History h(two_track_project());
    h.edit("Gain", std::nullopt, [](Project& p) { track_make_mut(p.tracks[0]).gain_db = -6.0f; });
    ASSERT_EQ(h.undo_stack.size(), 1u);
    // This refers into the undo stack, so no further edit may run while it is in use. The size
    // assertion above guards back(), which is undefined on an empty container.
    const Project& before = h.undo_stack.back().snapshot;
    EXPECT_FALSE(before.tracks[0].same_box(h.project.tracks[0]));
    EXPECT_TRUE(before.tracks[1].same_box(h.project.tracks[1]));
    EXPECT_EQ(before.tracks[0]->gain_db, 0.0f);
    EXPECT_EQ(h.project.tracks[0]->gain_db, -6.0f);
}

TEST(ProjectCompare, DebugTextsOfIdsTargetsAndOwners) {
    struct Case {
        std::string text;
        const char* expected;
    };
    // Quotes and backslashes in a parameter name come out escaped. The lane key puts the target
    // inside the owner's parentheses, giving Track(TrackId(2), Pan), or Master(Gain) when the
    // owner has no id, while the merge id joins owner and target with colons.
    const Case cases[] = {
        { track_id_text(5), "TrackId(5)" },
        { clip_id_text(7), "ClipId(7)" },
        { insert_id_text(3), "InsertId(3)" },
        { debug_text(AutomationTarget::gain()), "Gain" },
        { debug_text(AutomationTarget::mute()), "Mute" },
        { debug_text(AutomationTarget::send(4)), "Send(TrackId(4))" },
        { debug_text(AutomationTarget::param_of(3, "gain")), "Param { insert: InsertId(3), param: \"gain\" }" },
        { debug_text(AutomationTarget::param_of(3, "a\"b\\c")),
          "Param { insert: InsertId(3), param: \"a\\\"b\\\\c\" }" },
        { debug_text(ChainOwner::master()), "Master" },
        { debug_text(ChainOwner::clip(9)), "Clip(ClipId(9))" },
        { control_merge_id(ChainOwner::track(2), AutomationTarget::gain()), "control:Track(TrackId(2)):Gain" },
        { automation_lane_key_text(ChainOwner::track(2), AutomationTarget::pan()), "Track(TrackId(2), Pan)" },
        { automation_lane_key_text(ChainOwner::master(), AutomationTarget::gain()), "Master(Gain)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);

    // Different keys never read alike, even when a name holds the separators.
    EXPECT_NE(debug_text(AutomationTarget::param_of(3, "a\", param: \"b")),
              debug_text(AutomationTarget::param_of(3, "a")));
    // Track 2 and clip 2 share the number, so only the owner's kind keeps the two keys apart.
    EXPECT_NE(control_merge_id(ChainOwner::track(2), AutomationTarget::gain()),
              control_merge_id(ChainOwner::clip(2), AutomationTarget::gain()));
}

} // namespace
} // namespace orvella
