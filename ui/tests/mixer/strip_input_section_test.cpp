// A strip's input row on a real document: what it shows for buses,
// instruments and other tracks, what a click on the bus count selects, how
// a trim drag folds into one step within range, and how polarity follows
// its group unless held alone.

#include "mixer/strip_input_section.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;
using test::drawn_text;
using test::Rig;

// A stereo track on inputs 3-4, a synth track on input 6, an empty bus and
// two tracks in an active polarity-linked group.
struct Row : test::DrawnFrames {
    Rig rig;
    std::uint64_t stereo = 0, synth = 0, bus = 0, left = 0, right = 0;
    // Declared after the rig and the ids because make() uses the one and writes the others while
    // this member is being built. Placed earlier, the ids' own initialisers would run afterwards
    // and reset them to zero.
    Document doc;

    Row() : DrawnFrames({ 400, 60 }), doc(make(rig, *this)) { doc.poll(); }
    static Document make(Rig& rig, Row& r) {
        Project p = Project::create("Row", 48000);
        r.stereo = p.add_track("Stereo");
        // Inputs count from zero in the project and from one on screen: 2 with stereo reads "In
        // 3-4", and the synth's 5 would read "In 6".
        p.track_mut(r.stereo)->input = 2;
        p.track_mut(r.stereo)->stereo = true;
        r.synth = p.add_track("Synth");
        p.track_mut(r.synth)->input = 5;
        p.track_mut(r.synth)->inserts.push_back(Insert{});
        p.track_mut(r.synth)->inserts.back().effect = "synth";
        r.bus = p.add_track("Bus");
        p.track_mut(r.bus)->kind = TrackKind::Bus;
        r.left = p.add_track("Left");
        r.right = p.add_track("Right");
        TrackGroup g;
        g.name = "Pair";
        g.active = true;
        g.polarity = true;
        g.tracks = { r.left, r.right };
        p.groups.push_back(g);
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    // Takes the id by value but keeps this, so the body must not outlive the fixture.
    Harness::Body body(std::uint64_t id) {
        return [this, id](editors::Ui& ui) { strip_input_section(ui, doc, id); };
    }
    void draw(std::uint64_t id) { DrawnFrames::draw(body(id)); }
};

TEST(StripInputSection, ShowsTheInputPairMidiForInstrumentsAndTheBusCount) {
    Row r;
    r.draw(r.stereo);
    EXPECT_TRUE(r.shows("In 3-4"));
    EXPECT_TRUE(r.shows("+0.0"));
    r.draw(r.synth);
    EXPECT_TRUE(r.shows("MIDI"));
    EXPECT_FALSE(r.shows("In 6")) << "whatever its input";
    // A track and the master are selected beforehand, so the click on a bus that nothing feeds has
    // something to clear.
    r.doc.selected_tracks = { r.stereo };
    r.doc.master_selected = true;
    r.draw(r.bus);
    ASSERT_TRUE(r.shows("0 track(s)"));
    r.h.click(test::text_point(r.last, "0 track(s)"));
    r.draw(r.bus);
    EXPECT_TRUE(r.doc.selected_tracks.empty());
    EXPECT_FALSE(r.doc.master_selected);
}

TEST(StripInputSection, FirstWidgetLeavesRoomForTrimAndPolarityButNeverShrinksBelow30) {
    // Trim and polarity take 48: 100 leaves 52 and 78 leaves exactly 30. At 70 only 22 would
    // remain and at 0 less than nothing, so both are held at 30.
    const std::pair<float, float> cases[] = { { 0.0f, 30.0f }, { 70.0f, 30.0f }, { 78.0f, 30.0f }, { 100.0f, 52.0f } };
    for (const auto& [available, width] : cases)
        EXPECT_EQ(input_widget_width(available), width) << available;
    // Zero carries a plus sign too, which the other tests rely on when they look for "+0.0".
    const std::pair<float, const char*> texts[] = { { 1.5f, "+1.5" }, { -0.3f, "-0.3" }, { 0.0f, "+0.0" }, { 24.0f, "+24.0" } };
    for (const auto& [db, text] : texts)
        EXPECT_EQ(trim_text(db), text);
}

TEST(StripInputSection, ATrimDragIsOneStepAndStaysWithinRange) {
    Row r;
    r.draw(r.stereo);
    const Vec2 at = test::text_point(r.last, "+0.0");
    r.h.drag(at, { at.x + 60.0f, at.y }, 12);
    r.draw(r.stereo);
    ASSERT_EQ(r.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(r.doc.history.undo_stack.back().label, "Trim");
    EXPECT_GT(r.track(r.stereo).trim_db, 0.0f);
    EXPECT_LE(r.track(r.stereo).trim_db, 6.0f);
    EXPECT_FALSE(r.doc.history.merge_open) << "closed when the drag stopped";
    // The first drag changed the value and so its text, which is why the point is looked up again
    // by the new text.
    const Vec2 again = test::text_point(r.last, trim_text(r.track(r.stereo).trim_db));
    ASSERT_GT(again.x, 300.0f) << "the trim sits right of the wide input selector";
    // A second press soon on the same spot would be a double click, which types.
    r.h.time_step(1.0f);
    r.draw(r.stereo);
    r.h.time_step(1.0f / 60.0f);
    // From beyond 300 to 1 is a pull of more than 299 to the left, enough to run past the lower
    // end and show the value held there.
    r.h.drag(again, { 1.0f, again.y }, 30);
    r.draw(r.stereo);
    EXPECT_EQ(r.doc.history.undo_stack.size(), 2u) << "a second drag, a second step";
    EXPECT_EQ(r.track(r.stereo).trim_db, -24.0f) << "held at the range's end";
}

TEST(StripInputSection, PolarityFollowsItsGroupUnlessHeldAlone) {
    Row r;
    toggle_polarity(r.doc, r.left, true);
    EXPECT_TRUE(r.track(r.left).invert);
    EXPECT_FALSE(r.track(r.right).invert) << "Ctrl: that track only";
    EXPECT_FALSE(r.doc.project().groups_off) << "the switch comes back";
    // Left is already inverted and right is not. Right turns on and left stays on, so the group
    // takes the clicked track's new value; flipping each member would have turned left off.
    toggle_polarity(r.doc, r.right, false);
    EXPECT_TRUE(r.track(r.left).invert);
    EXPECT_TRUE(r.track(r.right).invert);
    r.draw(r.stereo);
    // These two bytes are the UTF-8 form of Ø, the sign on the polarity button.
    ASSERT_TRUE(r.shows("\xC3\x98"));
    r.h.click(test::text_point(r.last, "\xC3\x98"));
    r.draw(r.stereo);
    EXPECT_TRUE(r.track(r.stereo).invert);
    // One step for the track held alone, one for the group and one for the click: a change to two
    // linked tracks is a single step.
    EXPECT_EQ(r.doc.history.undo_stack.size(), 3u);
    EXPECT_EQ(r.doc.history.undo_stack.back().label, "Polarity");
}

} // namespace
} // namespace orvella::ui
