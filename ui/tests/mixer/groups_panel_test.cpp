// The groups panel on a real document, clicked and typed into: the toolbar
// with the selection, the first group, renaming and link steps, the members
// cell, moving a track with "Add selected", and the "Groups on" switch that
// changes the project without a step of its own.

#include "orvella/ui/mixer/groups_panel.hpp"

#include "document/track_operations.hpp"
#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;
using test::drawn_text;
using test::painted_text;
using test::Rig;

// Kick, Snare, Hat and Tom, with the groups a test asks for.
struct Panel {
    Rig rig;
    // These ids stand before doc on purpose: members are initialised in declaration order, and
    // make() writes the ids while doc is being built. Declared after doc, they would be set back
    // to 0 once make() had filled them.
    std::uint64_t kick = 0, snare = 0, hat = 0, tom = 0;
    Document doc;
    Harness h{ { 1100, 500 } };
    // The body captures this, so a Panel has to stay where it was constructed; a copy or move
    // would leave the lambda pointing at the old object.
    Harness::Body body = [this](editors::Ui& ui) { groups_panel(ui, doc); };
    ImDrawData* last = nullptr;

    // Each inner list makes one group. A value from 0 to 3 picks Kick, Snare, Hat or Tom, and a
    // larger one is used as a raw track id: { 0, 999 } gives Kick and a member that no track has.
    explicit Panel(std::vector<std::vector<std::uint64_t>> groups = {}) : doc(make(rig, kick, snare, hat, tom)) {
        doc.poll();
        const std::vector<std::uint64_t> ids{ kick, snare, hat, tom };
        for (const auto& members : groups) {
            std::vector<std::uint64_t> tracks;
            for (const auto i : members)
                tracks.push_back(i < ids.size() ? ids[i] : i);
            // The setup goes through the history as well, so a panel with groups does not start at
            // zero steps and tests compare with a count taken after construction.
            doc.history.edit("Setup", std::nullopt, [&](Project& p) {
                TrackGroup g;
                // Named from the size before the push, so the first group is "G0" and the second
                // "G1".
                g.name = "G" + std::to_string(p.groups.size());
                g.tracks = tracks;
                g.active = true;
                p.groups.push_back(g);
            });
        }
        draw();
    }
    // Static because it runs before doc exists; the new track ids leave through the references.
    static Document make(Rig& rig, std::uint64_t& kick, std::uint64_t& snare, std::uint64_t& hat, std::uint64_t& tom) {
        Project p = Project::create("Groups", 48000);
        kick = p.add_track("Kick");
        snare = p.add_track("Snare");
        hat = p.add_track("Hat");
        tom = p.add_track("Tom");
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    // Anything that changes the document directly has to be followed by this before at() is asked
    // for a place, since at() searches the draw data kept here.
    void draw() {
        h.frames_until_idle(body);
        last = h.frame(body);
    }
    Vec2 at(std::string_view text, std::size_t nth = 0) const { return test::text_point(last, text, nth); }
    // The argument is worked out from the old frame, and the redraw afterwards lets the next at()
    // see the new layout.
    void click(Vec2 pos) {
        h.click(pos);
        draw();
    }
    // One event and a redraw per call, so two calls are two separate edits as far as the panel can
    // tell.
    void type(std::string_view text) {
        h.ui().push_event(test::typed(std::string(text)));
        draw();
    }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    const std::vector<TrackGroup>& groups() const { return doc.project().groups; }
};

TEST(GroupsPanel, WithoutSelectionOrGroupsTheToolbarIsIdleAndTheTextExplains) {
    Panel p;
    const editors::PaintRecording rec = p.h.record(p.body);
    EXPECT_NE(painted_text(rec, "0 track(s) selected"), nullptr);
    EXPECT_NE(painted_text(rec, "No groups yet. Members of a group share level changes, mute, solo, arm, editing "
                                "and more."),
              nullptr);
    p.click(p.at("Group selected tracks"));
    EXPECT_TRUE(p.groups().empty()) << "disabled without a selection";
    EXPECT_EQ(p.steps(), 0u);

    p.doc.selected_tracks = { p.kick, p.snare };
    p.draw();
    EXPECT_NE(painted_text(p.h.record(p.body), "2 track(s) selected"), nullptr);
    p.click(p.at("Group selected tracks"));
    ASSERT_EQ(p.groups().size(), 1u);
    EXPECT_EQ(p.groups()[0].name, "Group 1");
    EXPECT_EQ(p.groups()[0].color, (Color{ 230, 176, 60 }));
    EXPECT_EQ(p.groups()[0].tracks, (std::vector{ p.kick, p.snare }));
    EXPECT_FALSE(drawn_text(p.last, "Group 1").empty()) << "the name field shows the new group";

    // "Add selected" is disabled without a selection as well.
    p.doc.selected_tracks.clear();
    p.draw();
    p.click(p.at("Add selected"));
    // The one step is the grouping above; neither the direct changes of the selection nor the
    // click on the disabled button added another.
    EXPECT_EQ(p.steps(), 1u);
}

TEST(GroupsPanel, TypingInTwoRowsMakesTwoRenameStepsAndATickOneLinkStep) {
    Panel p({ { 0 }, { 1 } });
    const std::size_t base = p.steps();
    p.click(p.at("G0"));
    p.type("x");
    p.type("y");
    EXPECT_EQ(p.steps(), base + 1) << "keystrokes in one row fold into one step";
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Rename group");
    EXPECT_EQ(p.doc.history.undo_stack.back().merge_id, "group:0");
    EXPECT_NE(p.groups()[0].name, "G0");
    // "G0" plus two typed characters. Only the length is checked, because the click decides where
    // in the name they land.
    EXPECT_EQ(p.groups()[0].name.size(), 4u);
    p.click(p.at("G1"));
    p.type("z");
    EXPECT_EQ(p.steps(), base + 2);
    // The merge id carries the row's index, which keeps this keystroke from folding into the
    // rename of the first row.
    EXPECT_EQ(p.doc.history.undo_stack.back().merge_id, "group:1");
    EXPECT_EQ(p.groups()[1].name.size(), 3u);

    // The Pan column's checkbox on the second row, under its title.
    const Vec2 pan = drawn_text(p.last, "Pan").at(0);
    const Vec2 row = drawn_text(p.last, p.groups()[1].name).at(0);
    // The column title gives x and the row's current name gives y; the name is read from the
    // project because typing has just changed it.
    p.click({ pan.x + 4, row.y + 4 });
    EXPECT_EQ(p.steps(), base + 3);
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Group links");
    EXPECT_FALSE(p.doc.history.undo_stack.back().merge_id.has_value());
    EXPECT_TRUE(p.groups()[1].pan);
    EXPECT_FALSE(p.groups()[0].pan);
}

TEST(GroupsPanel, MembersCellNamesExistingTracksOnly) {
    struct Case {
        std::vector<std::uint64_t> members;  // indexes of Kick..Tom; others stale
        const char* text;
    };
    // Stale ids are dropped before names are cut and counted: { 0, 1, 2, 999 } leaves three
    // tracks, of which two are named and the ellipsis and "(3)" stand for the full list. { 3, 0 }
    // shows that the order is the group's, not the project's.
    const Case cases[] = {
        { { 0, 1, 2, 999 }, "Kick, Snare, \xE2\x80\xA6 (3)" },
        { { 999 }, "none" },
        { { 3, 0 }, "Tom, Kick" },
        { { 2 }, "Hat" },
    };
    for (const Case& c : cases) {
        Panel p({ c.members });
        const editors::PaintRecording rec = p.h.record(p.body);
        EXPECT_NE(painted_text(rec, c.text), nullptr) << c.text;
    }
    Panel p;
    // The tooltip leaves nothing out but the stale id, and keeps member order, one name a line.
    EXPECT_EQ(group_members_text(p.doc.project(), { p.kick, 999, p.hat, p.snare }).tooltip, "Kick\nHat\nSnare");
}

TEST(GroupsPanel, AddSelectedMovesATrackOutOfItsOtherGroup) {
    Panel p({ { 0, 1 }, { 2 } });
    p.doc.selected_tracks = { p.kick };
    p.draw();
    // The second "Add selected" belongs to the second row, so Kick should leave { Kick, Snare }
    // and go to the end of { Hat }.
    p.click(p.at("Add selected", 1));
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Join group");
    EXPECT_EQ(p.groups()[0].tracks, std::vector{ p.snare });
    EXPECT_EQ(p.groups()[1].tracks, (std::vector{ p.hat, p.kick }));

    p.click(p.at("Select", 0));
    EXPECT_EQ(p.doc.selected_tracks, std::vector{ p.snare });
    p.click(p.at("Delete", 0));
    // With the first group deleted, the former second one moves up to index 0.
    ASSERT_EQ(p.groups().size(), 1u);
    EXPECT_EQ(p.doc.history.undo_stack.back().label, "Delete group");
    EXPECT_EQ(p.groups()[0].tracks, (std::vector{ p.hat, p.kick }));
}

TEST(GroupsPanel, UntickingGroupsOnChangesTheProjectWithoutAStep) {
    Panel p;
    p.doc.selected_tracks = { p.kick };
    p.draw();
    p.click(p.at("Group selected tracks"));
    const std::size_t steps = p.steps();
    const std::uint64_t count = p.doc.history.change_count;
    const Vec2 label = p.at("Groups on");
    p.click({ label.x - 14, label.y });  // the box left of its label
    EXPECT_TRUE(p.doc.project().groups_off);
    // The switch counts as a change of the project although the undo stack stays as long as it
    // was.
    EXPECT_EQ(p.doc.history.change_count, count + 1);
    EXPECT_EQ(p.steps(), steps);
    EXPECT_EQ(p.doc.history.undo(), "Group tracks");
    // The switch has no step to undo, so undoing the grouping before it takes back both.
    EXPECT_FALSE(p.doc.project().groups_off);
    EXPECT_TRUE(p.groups().empty());
}

} // namespace
} // namespace orvella::ui
