// The operations on sets of tracks that are not outputs, on a real
// document: adding a VCA over the selection, grouping tracks, the default
// snapshot names and the tracks a strip's action applies to.

#include "document/track_operations.hpp"

#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using test::Rig;

// Kick, Snare, Hat and a VCA "Old" that Hat follows.
struct Tracks {
    // The order of these members matters: doc is built by make, which borrows rig and writes the
    // four ids through references. If doc came before the ids, their "= 0" initialisers would run
    // after make and wipe what it stored.
    Rig rig;
    std::uint64_t kick = 0, snare = 0, hat = 0, old_vca = 0;
    Document doc;

    Tracks() : doc(make(rig, kick, snare, hat, old_vca)) { doc.poll(); }

    static Document make(Rig& rig, std::uint64_t& kick, std::uint64_t& snare, std::uint64_t& hat,
                         std::uint64_t& old_vca) {
        Project p = Project::create("Sets", 48000);
        kick = p.add_track("Kick");
        snare = p.add_track("Snare");
        hat = p.add_track("Hat");
        old_vca = p.add_track("Old");
        p.track_mut(old_vca)->kind = TrackKind::Vca;
        // Hat starts out under Old, so the case that selects Hat also shows that add_vca moves a
        // track away from the VCA it followed.
        p.track_mut(hat)->vca = old_vca;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    // The project is filled before the document is created, so the set-up leaves no undo steps and
    // this counts only what a test does.
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    const Track& last() const { return *doc.project().tracks.back(); }
};

TEST(AddVca, NamesFollowersSelectionAndNotice) {
    // The selection and the followers are functions because ids exist only once a Tracks is built,
    // and each case builds its own.
    struct Case {
        const char* name;
        std::function<std::vector<std::uint64_t>(const Tracks&)> selection;
        const char* vca_name;
        std::function<std::vector<std::uint64_t>(const Tracks&)> followers;
        bool notice;
    };
    // "VCA 2" is expected throughout because the project already holds one VCA: the number is the
    // count of VCAs plus one, even though that one is called Old.
    const Case cases[] = {
        { "tracks and a VCA selected", [](const Tracks& t) { return std::vector{ t.kick, t.old_vca, t.hat }; },
          "VCA 2", [](const Tracks& t) { return std::vector{ t.kick, t.hat }; }, false },
        { "only VCAs selected", [](const Tracks& t) { return std::vector{ t.old_vca }; }, "VCA 2",
          [](const Tracks&) { return std::vector<std::uint64_t>{}; }, true },
        { "nothing selected", [](const Tracks&) { return std::vector<std::uint64_t>{}; }, "VCA 2",
          [](const Tracks&) { return std::vector<std::uint64_t>{}; }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracks t;
        t.doc.selected_tracks = c.selection(t);
        const std::vector<std::uint64_t> before = t.doc.selected_tracks;
        add_vca(t.doc);
        // Adding the track and pointing its followers at it make one step, so a single undo takes
        // back both.
        EXPECT_EQ(t.steps(), 1u);
        EXPECT_EQ(t.doc.history.undo_stack.back().label, "Add VCA");
        const Track& vca = t.last();
        EXPECT_EQ(vca.name, c.vca_name);
        EXPECT_EQ(vca.kind, TrackKind::Vca);
        EXPECT_FALSE(vca.master_send);
        EXPECT_EQ(vca.color, (Color{ 150, 150, 150 }));
        // The link is stored in the following track, so followers are found by scanning the
        // project and come out in track order, not in selection order.
        std::vector<std::uint64_t> followers;
        for (const auto& track : t.doc.project().tracks)
            if (track->vca == vca.id)
                followers.push_back(track->id);
        EXPECT_EQ(followers, c.followers(t));
        // With no track to follow it, the new VCA leaves the selection alone and a notice explains
        // how to assign tracks. Otherwise it becomes the selection and no notice appears.
        if (c.notice) {
            EXPECT_EQ(t.doc.selected_tracks, before);
            ASSERT_FALSE(t.doc.notices.empty());
            EXPECT_EQ(t.doc.notices.back().text,
                      "VCA added: assign tracks from their output menu (\xE2\x86\x92 Master)");
        } else {
            EXPECT_EQ(t.doc.selected_tracks, std::vector{ vca.id });
            EXPECT_TRUE(t.doc.notices.empty());
        }
    }
}

TEST(AddVca, TheFirstIsVcaOneAndACountNotAFreeName) {
    Rig rig;
    Project p = Project::create("Empty", 48000);
    p.add_track("A");
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    add_vca(doc);
    const std::uint64_t first = doc.project().tracks.back()->id;
    EXPECT_EQ(doc.project().tracks.back()->name, "VCA 1");
    add_vca(doc);
    EXPECT_EQ(doc.project().tracks.back()->name, "VCA 2");
    // One VCA is left, named "VCA 2". The next name is again 1 + 1 = 2, so two tracks then share
    // it: names are not unique, ids are.
    doc.history.edit("Delete", std::nullopt, [&](Project& pr) { pr.remove_track(first); });
    add_vca(doc);
    EXPECT_EQ(doc.project().tracks.back()->name, "VCA 2");
}

TEST(GroupTracks, TheFirstGroupMovesMembersAndAnEmptyListDoesNothing) {
    Tracks t;
    group_tracks(t.doc, {});
    EXPECT_EQ(t.steps(), 0u);
    group_tracks(t.doc, { t.kick, t.snare });
    ASSERT_EQ(t.doc.project().groups.size(), 1u);
    // This reference is used only until the next grouping, which adds to the same list; later
    // checks go through the document again.
    const TrackGroup& first = t.doc.project().groups[0];
    EXPECT_EQ(first.name, "Group 1");
    EXPECT_EQ(first.color, (Color{ 230, 176, 60 }));
    EXPECT_TRUE(first.active);
    EXPECT_TRUE(first.gain && first.mute && first.solo && first.arm && first.fx && first.automation && first.edit);
    EXPECT_FALSE(first.pan || first.sends || first.polarity);
    // Snare is already in the first group. A track belongs to one group at a time, so the new
    // group takes it and leaves { kick } behind.
    t.doc.selected_tracks = { t.snare, t.hat };
    group_selected_tracks(t.doc);
    ASSERT_EQ(t.doc.project().groups.size(), 2u);
    EXPECT_EQ(t.doc.project().groups[0].tracks, std::vector{ t.kick });
    EXPECT_EQ(t.doc.project().groups[1].tracks, (std::vector{ t.snare, t.hat }));
    EXPECT_EQ(t.doc.project().groups[1].name, "Group 2");
    EXPECT_EQ(t.doc.project().groups[1].color, (Color{ 62, 164, 214 }));
    EXPECT_EQ(t.doc.history.undo_stack.back().label, "Group tracks");
}

TEST(MixSnapshotName, LettersGoRoundAfterZ) {
    // The letter is the count modulo 26: 25 gives Z, 26 wraps to 0 and gives A again.
    const std::pair<std::uint64_t, const char*> cases[] = { { 0, "Mix A" }, { 1, "Mix B" }, { 25, "Mix Z" },
                                                            { 26, "Mix A" }, { 27, "Mix B" } };
    for (const auto& [count, name] : cases)
        EXPECT_EQ(mix_snapshot_name(count), name) << count;
}

TEST(ActionTargets, SelectedClicksTakeTheSelectionLessVcasAndGoneTracks) {
    const Tracks t;
    const Project& p = t.doc.project();
    const std::uint64_t gone = 999;
    struct Case {
        const char* name;
        std::vector<std::uint64_t> selection;
        std::uint64_t clicked;
        std::vector<std::uint64_t> expected;
    };
    // A click inside the selection acts on the selection, in its order, without VCAs and gone ids;
    // a click outside it acts on the clicked track alone. If filtering leaves nothing, as with {
    // old_vca, gone }, the clicked track is the target, even a VCA.
    const Case cases[] = {
        { "three selected with a VCA", { t.kick, t.old_vca, t.snare }, t.kick, { t.kick, t.snare } },
        { "selection order kept", { t.snare, t.kick }, t.kick, { t.snare, t.kick } },
        { "an unselected click", { t.kick, t.snare }, t.hat, { t.hat } },
        { "the only selected track", { t.kick }, t.kick, { t.kick } },
        { "a gone id left out", { t.kick, gone, t.hat }, t.hat, { t.kick, t.hat } },
        { "a VCA clicked among VCAs only", { t.old_vca, gone }, t.old_vca, { t.old_vca } },
        { "an unselected VCA", { t.kick, t.snare }, t.old_vca, { t.old_vca } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(action_targets(c.selection, p, c.clicked), c.expected) << c.name;
}

} // namespace
} // namespace orvella::ui
