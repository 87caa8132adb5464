// New drum patterns on a real document: the bar line of the playhead at
// the project's rate, four quarters a bar whatever the signature, the clips
// a new pattern cuts in the same step, and a track that is not there.

#include "orvella/ui/effect_windows/drums/new_pattern.hpp"

#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

namespace orvella::ui::drums {
namespace {

constexpr std::uint64_t k_track = 1;

// One track with one drum machine and whatever clips a test passes in, at 120 bpm and 48 kHz. The
// denominator is fixed at 4; only the numerator varies.
struct NewPatternRig {
    ::orvella::ui::test::Rig rig;
    // Declared after the rig whose environment it is created with, so it is built later and
    // destroyed first. It is optional because the project must be assembled before the document
    // can exist.
    std::optional<Document> doc;

    explicit NewPatternRig(std::uint32_t numerator = 4, std::vector<Clip> clips = {}) {
        Project p = Project::create("New", 48000);
        p.tempo = TempoMap::constant(numerator, 4, 120.0);
        Track track;
        track.id = k_track;
        track.inserts.push_back(Insert{ .id = 10, .effect = "drums" });
        track.clips = std::move(clips);
        p.tracks.emplace_back(std::move(track));
        // Set above the ids the tests assign by hand (1, 10 and 50), so that newly issued ids do
        // not collide with them.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    const Clip* made(std::optional<std::uint64_t> id) const { return id ? doc->project().clip(*id) : nullptr; }
};

TEST(NewDrumPattern, StartsOnThePlayheadsBarWithFourQuartersABar) {
    struct Case {
        const char* what;
        std::uint32_t numerator;
        std::uint64_t playhead;
        std::uint32_t stream_rate;
        std::uint32_t bars;
        std::uint64_t start, length;
    };
    // 120 bpm at 48 kHz: a quarter is 24000 samples.
    const Case cases[] = {
        { "mid bar 3 of 4/4", 4, 2 * 96000 + 30000, 0, 2, 192000, 192000 },
        { "the default four bars at 0", 4, 0, 0, 4, 0, 384000 },
        { "a stream at 44.1 kHz", 4, 222000ull * 44100 / 48000, 44100, 2, 192000, 192000 },
        { "3/4, still four quarters", 3, 72000 + 100, 0, 1, 72000, 96000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPatternRig r(c.numerator);
        r.rig.engine->transport = TransportView{ false, c.playhead, c.stream_rate };
        const auto id = new_drum_pattern(*r.doc, k_track, c.bars);
        const Clip* clip = r.made(id);
        // Catches both a refused pattern and an id that names no clip, before the pointer is used.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->start, c.start);
        EXPECT_EQ(clip->length, c.length);
        EXPECT_TRUE(clip->is_midi());
        EXPECT_TRUE(clip->notes->get().empty());
        EXPECT_TRUE(clip->variations.empty());
        // One call makes exactly one undo step. The assertion also guards back() against an empty
        // stack.
        ASSERT_EQ(r.doc->history.undo_stack.size(), 1u);
        EXPECT_EQ(r.doc->history.undo_stack.back().label, "New drum pattern");
    }
    EXPECT_EQ(SequencerState{}.new_pattern_bars, 4u);
}

TEST(NewDrumPattern, CutsWhatLiesUnderItInTheSameStepAndAMissingTrackAddsNothing) {
    // Eight bars from 0, long enough to stick out on both sides of the new pattern.
    Clip under{ .id = 50, .start = 0, .length = 8 * 96000 };
    under.notes = Shared<NoteList>(NoteList{});
    NewPatternRig r(4, { under });
    // 96005 lies in the second bar, so the two-bar pattern covers 96000 to 288000. The old clip is
    // left as one piece before it and another starting at 3 * 96000.
    r.rig.engine->transport.position = 96000 + 5;
    const auto id = new_drum_pattern(*r.doc, k_track, 2);
    ASSERT_TRUE(id);
    // Used only up to the undo; after that the track is looked up again, because undoing changes
    // the project this refers to.
    const auto& clips = r.doc->project().track(k_track)->clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].length, 96000u) << "cut where the pattern starts";
    EXPECT_EQ(clips[1].id, *id);
    EXPECT_EQ(clips[2].start, 3 * 96000u);
    EXPECT_EQ(r.doc->history.undo_stack.size(), 1u);
    // A single undo must remove the pattern and also join the cut clip back to its full length.
    ASSERT_TRUE(r.doc->history.undo());
    EXPECT_EQ(r.doc->project().track(k_track)->clips.size(), 1u);
    EXPECT_EQ(r.doc->project().track(k_track)->clips[0].length, 8 * 96000u);

    // The change count must stay the same as well, so a refused call leaves no trace in the
    // history.
    const std::uint64_t changes = r.doc->history.change_count;
    EXPECT_FALSE(new_drum_pattern(*r.doc, 77, 4));
    EXPECT_EQ(r.doc->history.change_count, changes);
}

} // namespace
} // namespace orvella::ui::drums
