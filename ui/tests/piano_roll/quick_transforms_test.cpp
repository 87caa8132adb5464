// The six quick transforms: each operation's edge cases on one clip's notes,
// and the command over a document's open clips as one undo step that keeps
// the selection on the notes still there.
#include "support/document_fixture.hpp"

#include "orvella/ui/piano_roll/quick_transforms.hpp"

#include <functional>
#include <set>

namespace orvella::ui {
namespace {

// Velocity is fixed at 100 because the shapes compared below leave it out.
Note note(std::uint64_t start, std::uint64_t length, std::uint8_t key = 60, bool muted = false) {
    return Note{ .start = start, .length = length, .key = key, .velocity = 100, .muted = muted };
}

using Shape = std::vector<std::tuple<std::uint64_t, std::uint64_t, int>>; // start, length, key

// Keeps the order in which the notes are stored, so a comparison also checks their order and
// number, but not velocity or mute.
Shape shape_of(const std::vector<Note>& notes) {
    Shape out;
    for (const Note& n : notes)
        out.emplace_back(n.start, n.length, n.key);
    return out;
}

// An active scale makes the mirror keep to its keys; the default ScaleSetting used beside it lets
// any key through.
const ScaleSetting k_c_major{ .active = true, .scale = 0, .root = 0 };

TEST(QuickTransforms, EachOperationOnOneClip) {
    using Op = std::function<void(std::vector<Note>&, const std::vector<std::size_t>&)>;
    // Legato ends a target at the next later start, longer or shorter than before, but never below
    // 16 samples: the note at 0 followed by one at 10 becomes 16 long, and the one at 10 gets 490
    // to reach 500. A note with no later start keeps its length.
    const Op legato = [](auto& n, const auto& t) { legato_notes(n, t); };
    // Reverse flips the notes within the span of the targets: new start = span start + span end −
    // old end. In the span 0 to 100, a note from 50 to 80 moves to 0 + 100 − 80 = 20.
    const Op reverse = [](auto& n, const auto& t) { reverse_notes(n, t); };
    // Without a scale, a key is mirrored between the lowest and highest target: 60 + 67 − 64 = 63.
    const Op mirror = [](auto& n, const auto& t) { mirror_notes(n, t, ScaleSetting{}); };
    // The mirrored 63 is not in C major, so the nearest keys are tried, the lower one first: 62 is
    // taken rather than 64.
    const Op mirror_in_c = [](auto& n, const auto& t) { mirror_notes(n, t, k_c_major); };
    // Glue joins targets of the same key when one starts no later than the other ends: a start at
    // 100 after an end at 100 joins, a start at 101 does not. An index listed twice must not make
    // a note join, and so remove, itself.
    const Op glue = [](auto& n, const auto& t) { glue_notes(n, t); };
    // Doubling also stretches the distance from the earliest target: 1000 + 2 × (1200 − 1000) =
    // 1400. A start or length too large for 64 bits stops at UINT64_MAX instead of wrapping round.
    const Op doubled = [](auto& n, const auto& t) { double_length_notes(n, t); };
    struct Case {
        const char* name;
        // Only a reference, so the Op objects above must outlive the table.
        const Op& op;
        std::vector<Note> notes;
        // Indices into notes; some cases repeat an index or name one past the end, which the
        // operations have to tolerate.
        std::vector<std::size_t> targets;
        Shape after;
    };
    const Case cases[] = {
        { "legato up to a start 10 samples later is 16 long", legato, { note(0, 5), note(10, 5), note(500, 5) },
          { 0, 1, 2 }, { { 0, 16, 60 }, { 10, 490, 60 }, { 500, 5, 60 } } },
        { "legato: notes starting together do not reach each other", legato,
          { note(0, 10), note(100, 10), note(100, 10, 64) }, { 0, 1, 2 },
          { { 0, 100, 60 }, { 100, 10, 60 }, { 100, 10, 64 } } },
        { "legato reaches a note that is not a target", legato, { note(0, 900), note(300, 5, 70) }, { 0 },
          { { 0, 300, 60 }, { 300, 5, 70 } } },
        { "reverse swaps two notes", reverse, { note(0, 100), note(300, 100, 64) }, { 0, 1 },
          { { 300, 100, 60 }, { 0, 100, 64 } } },
        { "reverse within the span", reverse, { note(0, 100), note(50, 30, 64) }, { 0, 1 },
          { { 0, 100, 60 }, { 20, 30, 64 } } },
        { "reverse of one note leaves it", reverse, { note(700, 100) }, { 0, 3 }, { { 700, 100, 60 } } },
        { "mirror", mirror, { note(0, 10, 60), note(0, 10, 64), note(0, 10, 67) }, { 0, 1, 2 },
          { { 0, 10, 67 }, { 0, 10, 63 }, { 0, 10, 60 } } },
        { "mirror in C major tries below first", mirror_in_c, { note(0, 10, 60), note(0, 10, 64), note(0, 10, 67) },
          { 0, 1, 2 }, { { 0, 10, 67 }, { 0, 10, 62 }, { 0, 10, 60 } } },
        { "glue of touching notes", glue, { note(0, 100), note(100, 100) }, { 0, 1 }, { { 0, 200, 60 } } },
        { "glue of overlapping notes", glue, { note(0, 150), note(100, 100) }, { 0, 1 }, { { 0, 200, 60 } } },
        { "glue leaves a gap", glue, { note(0, 100), note(101, 99) }, { 0, 1 }, { { 0, 100, 60 }, { 101, 99, 60 } } },
        { "glue leaves other keys", glue, { note(0, 100), note(100, 100, 62) }, { 0, 1 },
          { { 0, 100, 60 }, { 100, 100, 62 } } },
        { "glue of three in a chain, in any order", glue, { note(200, 100), note(0, 100), note(100, 100) },
          { 0, 1, 2 }, { { 0, 300, 60 } } },
        { "glue of a lone target", glue, { note(0, 100), note(100, 100) }, { 0 }, { { 0, 100, 60 }, { 100, 100, 60 } } },
        { "glue of a note named twice keeps it", glue, { note(0, 100), note(500, 100) }, { 0, 0, 1 },
          { { 0, 100, 60 }, { 500, 100, 60 } } },
        { "double length", doubled, { note(1000, 100), note(1200, 8) }, { 0, 1 },
          { { 1000, 200, 60 }, { 1400, 16, 60 } } },
        { "double length saturates", doubled, { note(0, 10), note(UINT64_MAX / 2 + 10, UINT64_MAX) }, { 0, 1 },
          { { 0, 20, 60 }, { UINT64_MAX, UINT64_MAX, 60 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The operations change the vector in place and the table is const, so each case runs on a
        // copy.
        std::vector<Note> notes = c.notes;
        c.op(notes, c.targets);
        EXPECT_EQ(shape_of(notes), c.after);
    }
}

TEST(QuickTransforms, MuteOrUnmuteTogglesTheWholeSelection) {
    std::vector<Note> notes{ note(0, 10, 60, true), note(10, 10, 62, false), note(20, 10, 64, false) };
    // Index 8 lies beyond the three notes and must be skipped.
    const std::vector<std::size_t> targets{ 0, 1, 8 };
    // One target is muted and one is not: a mixed selection becomes muted as a whole rather than
    // each note flipping. The second call finds both muted and unmutes both.
    toggle_mute_notes(notes, targets);
    EXPECT_TRUE(notes[0].muted && notes[1].muted);
    EXPECT_FALSE(notes[2].muted) << "not a target";
    toggle_mute_notes(notes, targets);
    EXPECT_FALSE(notes[0].muted || notes[1].muted);
}

TEST(QuickTransforms, NamesAndHelps) {
    std::set<std::string_view> names;
    std::set<std::string_view> helps;
    // The cast relies on the enumerators running from 0 without gaps. Two transforms sharing a
    // name or help text would leave the set smaller than the count.
    for (std::size_t i = 0; i < k_quick_transform_count; ++i) {
        names.insert(quick_transform_name(static_cast<QuickTransform>(i)));
        helps.insert(quick_transform_help(static_cast<QuickTransform>(i)));
    }
    EXPECT_EQ(names.size(), k_quick_transform_count);
    EXPECT_EQ(helps.size(), k_quick_transform_count);
    EXPECT_EQ(quick_transform_name(QuickTransform::MuteOrUnmute), "Mute or unmute");
    EXPECT_EQ(quick_transform_help(QuickTransform::Glue), "Joins the touching notes of the same key");
}

struct QuickCommands : ::testing::Test {
    test::Rig rig;
    std::shared_ptr<Document> doc{};
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    PianoRollView view;

    void SetUp() override {
        doc = std::make_shared<Document>(
            Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env()));
        doc->history.edit("Clips", std::nullopt, [&](Project& p) {
            const std::uint64_t track = p.add_track("Keys");
            // Two clips side by side: their notes touch across the border.
            first = *p.add_midi_clip(track, 0, 1000, { note(0, 100), note(100, 100), note(300, 50, 64), note(900, 100) });
            // This clip begins at 1000, exactly where the first clip's last note ends (900 + 100),
            // and both notes have key 60, so only the clip border keeps Glue from joining them.
            second = *p.add_midi_clip(track, 1000, 1000, { note(0, 100) });
        });
        view.document = doc;
        // The order here sets the flattened indices that the selection uses: the first clip's four
        // notes, then the second clip's.
        view.open_clips = { first, second };
    }
    Shape notes_of(std::uint64_t id) const { return shape_of(doc->project().clip(id)->notes->get()); }
};

TEST_F(QuickCommands, GlueJoinsWithinEachClipAndKeepsTheSelectionOnWhatIsLeft) {
    // Flattened: 0..3 in the first clip, 4 in the second. Notes 0 and 1 are
    // glued; note 2, not selected, must not take 1's place in the selection.
    view.selection = { 0, 1, 3, 4 };
    apply_quick_transform(view, QuickTransform::Glue);
    EXPECT_EQ(notes_of(first), (Shape{ { 0, 200, 60 }, { 300, 50, 64 }, { 900, 100, 60 } }));
    EXPECT_EQ(notes_of(second), (Shape{ { 0, 100, 60 } })) << "never glued across clips";
    // Gluing removes flattened index 1, so later indices drop by one: 3 becomes 2 and 4 becomes 3.
    // Index 1 now names the unselected note of key 64 and has to be absent.
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 0, 2, 3 }));
    EXPECT_EQ(doc->history.undo_stack.back().label, "Glue");
}

TEST_F(QuickCommands, WithoutASelectionAllNotesChangeAndNoneIsSelected) {
    // SetUp's own edit may already be on the stack, so the steps are counted relative to this
    // size.
    const std::size_t steps = doc->history.undo_stack.size();
    apply_quick_transform(view, QuickTransform::MuteOrUnmute);
    EXPECT_TRUE(view.selection.empty());
    // Two clips change but one step is added, so a single undo takes back the whole command.
    EXPECT_EQ(doc->history.undo_stack.size(), steps + 1);
    for (const std::uint64_t id : { first, second })
        for (const Note& n : doc->project().clip(id)->notes->get())
            EXPECT_TRUE(n.muted);

    // No clip has this id; the command must not leave an empty undo step behind.
    view.open_clips = { 12345 };
    apply_quick_transform(view, QuickTransform::MuteOrUnmute);
    EXPECT_EQ(doc->history.undo_stack.size(), steps + 1) << "no open MIDI clip, nothing done";
}

} // namespace
} // namespace orvella::ui
