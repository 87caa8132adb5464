// The snapshots panel on a real document, clicked and typed into: default
// names, saving by the button and by Enter, trimmed and blank names,
// renaming, recalling onto tracks that came and went, and the typed name
// kept in the toolkit's memory while the panel is closed.

#include "mixer/snapshots_panel.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::Key;
using editors::Vec2;
using editors::testing::Harness;
using test::drawn_text;
using test::painted_text;
using test::Rig;

// Tracks A and B, with `stored` snapshots already saved.
struct Panel {
    Rig rig;
    // These are declared ahead of doc because make() writes the track ids into them while doc is
    // being initialised. Declared after it, their own zero initialisers would run later and wipe
    // the ids.
    std::uint64_t a = 0, b = 0;
    Document doc;
    Harness h{ { 700, 500 } };
    bool shown = true;
    std::optional<std::string> name{};  // drives the save row alone when set
    // Chooses what to draw on every frame, so a test switches between the row, the panel and
    // nothing by setting name or shown and drawing again. It captures this, so a Panel must stay
    // where it was built.
    Harness::Body body = [this](editors::Ui& ui) {
        if (name)
            snapshot_save_row(ui, *name, doc, doc.project().snapshots.size());
        else if (shown)
            snapshots_panel(ui, doc);
    };
    // Draw data of the latest draw(). The text lookups read it, so an edit made straight on the
    // document can't be found on screen until draw() runs again.
    ImDrawData* last = nullptr;

    explicit Panel(std::size_t stored = 0) : doc(make(rig, a, b, stored)) {
        doc.poll();
        draw();
    }
    // Static because it runs while the Panel is still under construction. Stored snapshots go into
    // the project before the document exists, so they are not made through its edit history.
    static Document make(Rig& rig, std::uint64_t& a, std::uint64_t& b, std::size_t stored) {
        Project p = Project::create("Snapshots", 48000);
        a = p.add_track("A");
        b = p.add_track("B");
        for (std::size_t i = 0; i < stored; ++i)
            p.snapshots.push_back(p.capture_mix_snapshot("S" + std::to_string(i)));
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    // Lets the interface settle first, then takes one more frame to keep its draw data.
    void draw() {
        h.frames_until_idle(body);
        last = h.frame(body);
    }
    bool drawn(std::string_view text) const { return !drawn_text(last, text).empty(); }
    // With repeated text, nth counts the matches from 0: the second row's "Rename" is nth 1.
    Vec2 at(std::string_view text, std::size_t nth = 0) const { return test::text_point(last, text, nth); }
    void click(Vec2 pos) {
        h.click(pos);
        draw();
    }
    void type(std::string_view text) {
        h.ui().push_event(test::typed(std::string(text)));
        draw();
    }
    void key(Key k, int times = 1) {
        // Press and release each get their own draw, so the interface never sees both in one
        // batch.
        for (int i = 0; i < times; ++i)
            for (const bool pressed : { true, false }) {
                h.ui().push_event(test::key_event(k, pressed));
                draw();
            }
    }
    /** Clicks into the field showing `shown` and replaces its text. */
    void retype(std::string_view shown_text, std::string_view text, std::size_t nth = 0) {
        // shown_text has to be the field's whole content, in one-byte characters, as its length
        // sets the number of Backspaces. For "S0" that is End, then two Backspaces; an empty text
        // leaves the field empty.
        click(at(shown_text, nth));
        key(Key::End);
        key(Key::Backspace, static_cast<int>(shown_text.size()));
        if (!text.empty())
            type(text);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const MixSnapshot& s : doc.project().snapshots)
            out.push_back(s.name);
        return out;
    }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
};

TEST(SnapshotsPanel, DefaultNamesFollowTheCountAndGoRound) {
    Panel p;
    EXPECT_TRUE(p.drawn("Mix A"));
    EXPECT_NE(painted_text(p.h.record(p.body), "Snapshots keep the levels, pans, mutes, sends and effect settings."),
              nullptr);
    p.click(p.at("Save snapshot"));
    EXPECT_EQ(p.names(), std::vector<std::string>{ "Mix A" });
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Save snapshot");
    EXPECT_TRUE(p.drawn("Mix B"));
    EXPECT_EQ(painted_text(p.h.record(p.body), "Snapshots keep the levels, pans, mutes, sends and effect settings."),
              nullptr);

    // With 26 stored the letters have run out at Z, so the count wraps round and the offered name
    // is "Mix A" again.
    Panel full(26);
    EXPECT_TRUE(full.drawn("Mix A"));
}

TEST(SnapshotsPanel, SavedNamesAreTrimmedAndBlankOnesStoreNothing) {
    struct Case {
        const char* typed;
        bool by_enter;
        std::vector<std::string> stored;
        const char* field_after;
    };
    const Case cases[] = {
        { "  Verse  ", false, { "Verse" }, "Mix B" },
        { "  Verse  ", true, { "Verse" }, "Mix B" },
        { "   ", false, {}, "   " },
        { "", true, {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.typed + (c.by_enter ? "' by Enter" : "' by the button"));
        Panel p;
        // Setting name makes the body draw the save row by itself, bound to this string, so the
        // test can read back what the row does to it.
        p.name = c.typed;
        p.draw();
        if (c.by_enter) {
            p.click({ 20, 10 });  // into the field, left of the button
            p.key(Key::Enter);
        } else {
            p.click(p.at("Save snapshot"));
        }
        EXPECT_EQ(p.names(), c.stored);
        // A save replaces the field with the next default, "Mix B" now that one is stored. A
        // refused blank stays exactly as typed.
        EXPECT_EQ(*p.name, c.field_after);
    }
}

TEST(SnapshotsPanel, EnterSavesAndAClickElsewhereDoesNot) {
    Panel p;
    p.click(p.at("Mix A"));
    p.click({ 600, 450 });
    EXPECT_TRUE(p.names().empty()) << "leaving the field without Enter";
    p.click(p.at("Mix A"));
    p.key(Key::Enter);
    EXPECT_EQ(p.names(), std::vector<std::string>{ "Mix A" });
}

TEST(SnapshotsPanel, RenamingTrimsEndsOnBlankAndActsOnItsOwnRow) {
    Panel p(2);
    // Gives both rows the same name, so a rename that looked its snapshot up by name instead of by
    // row would change the first one and fail below.
    p.doc.history.edit("Same", std::nullopt, [](Project& pr) { pr.snapshots[1].name = "S0"; });
    p.draw();
    // Counted after the setup edit, so only steps made by the renames show up against it.
    const std::size_t base = p.steps();
    p.click(p.at("Rename", 1));
    EXPECT_TRUE(p.drawn("OK"));
    // The first "S0" on screen is the other row's name; the second is the field being edited.
    p.retype("S0", "  Chorus ", 1);
    p.key(Key::Enter);
    EXPECT_EQ(p.names(), (std::vector<std::string>{ "S0", "Chorus" }));
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Rename snapshot");
    EXPECT_EQ(p.steps(), base + 1);
    EXPECT_FALSE(p.drawn("OK")) << "renaming ended";

    p.click(p.at("Rename", 0));
    // A blank name closes the field but keeps "S0" and adds no undo step, hence the unchanged base
    // + 1 below.
    p.retype("S0", "  ");
    p.click(p.at("OK"));
    EXPECT_EQ(p.names(), (std::vector<std::string>{ "S0", "Chorus" }));
    EXPECT_EQ(p.steps(), base + 1);
    EXPECT_FALSE(p.drawn("OK"));
}

TEST(SnapshotsPanel, RecallSetsTracksThatStillExistAndUpdateAndDeleteTheirRow) {
    Panel p;
    p.doc.history.edit("Level", std::nullopt, [&](Project& pr) { pr.track_mut(p.a)->gain_db = -6.0f; });
    p.click(p.at("Save snapshot"));
    const std::size_t saved = p.steps();
    p.click(p.at("Update"));
    EXPECT_EQ(p.steps(), saved) << "an update capturing the same values records nothing";
    std::uint64_t c = 0;
    // Sets up three cases for the recall: A has moved from the stored -6 dB, C did not exist at
    // the capture, and B is gone. A must return to -6, C must keep -3, and B must not come back.
    p.doc.history.edit("Later", std::nullopt, [&](Project& pr) {
        pr.track_mut(p.a)->gain_db = 0.0f;
        c = pr.add_track("C");
        pr.track_mut(c)->gain_db = -3.0f;
        pr.remove_track(p.b);
    });
    p.draw();
    p.click(p.at("Mix A"));
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Recall Mix A");
    EXPECT_EQ(p.doc.project().track(p.a)->gain_db, -6.0f);
    EXPECT_EQ(p.doc.project().track(c)->gain_db, -3.0f);
    EXPECT_EQ(p.doc.project().track(p.b), nullptr);

    p.doc.history.edit("Level", std::nullopt, [&](Project& pr) { pr.track_mut(c)->gain_db = -9.0f; });
    p.draw();
    p.click(p.at("Update"));
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Update snapshot");
    // C was not in the snapshot when it was first saved. Update captures the tracks as they are
    // now, so C gains an entry; at() would throw if it had none.
    EXPECT_EQ(p.doc.project().snapshots[0].tracks.at(c).gain_db, -9.0f);
    const editors::PaintRecording rec = p.h.record(p.body);
    // The delete button is found by shape, not text: the first two-point line in the recording is
    // taken as one stroke of its cross, and its midpoint is clicked. Another such line painted
    // earlier would be picked instead.
    const auto cross = std::find_if(rec.begin(), rec.end(), [](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Line && s.points.size() == 2;
    });
    ASSERT_NE(cross, rec.end()) << "the delete button's cross";
    p.click({ (cross->points[0].x + cross->points[1].x) / 2, (cross->points[0].y + cross->points[1].y) / 2 });
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Delete snapshot");
    EXPECT_TRUE(p.names().empty());
}

TEST(SnapshotsPanel, ATypedNameSurvivesClosingAndReopening) {
    Panel p(1);
    p.retype("Mix B", "Bridge");
    p.shown = false;
    // The panel stays undrawn over several frames, so the text has to outlive the field that
    // showed it.
    p.draw();
    p.draw();
    EXPECT_FALSE(p.drawn("Bridge"));
    p.shown = true;
    p.draw();
    EXPECT_TRUE(p.drawn("Bridge"));
    // The name was only kept, not saved: the stored snapshot is still the sole one.
    EXPECT_EQ(p.names(), std::vector<std::string>{ "S0" });
}

} // namespace
} // namespace orvella::ui
