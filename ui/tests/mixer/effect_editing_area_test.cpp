// The effect editing area's bookkeeping over a real document: which track an
// opened editor selects, which windows come to the front with their track,
// what happens to plug-in window requests, and the windows of gone inserts.

#include "mixer/effect_editing_area.hpp"

#include "mixer/strip_helpers.hpp"
#include "orvella/ui/document/document.hpp"
#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// Kick (1) and Bass (2) feed the bus Drums (3); Keys (4) sends to FX (5).
struct AreaRig {
    test::Rig rig;
    Document doc;
    PaneState view{};

    AreaRig() : doc(make(rig)) { doc.poll(); }

    static Document make(test::Rig& rig) {
        Project p = Project::create("Area", 48000);
        auto add = [&](std::uint64_t id, std::string name, std::optional<std::uint64_t> parent) {
            Track track;
            track.id = id;
            track.name = std::move(name);
            track.parent = parent;
            track.inserts.push_back(Insert{ .id = id * 10, .effect = "compressor" });
            return track;
        };
        p.tracks.emplace_back(add(1, "Kick", 3));
        p.tracks.emplace_back(add(2, "Bass", 3));
        p.tracks.emplace_back(add(3, "Drums", std::nullopt));
        Track keys = add(4, "Keys", std::nullopt);
        keys.sends.push_back(TrackSend{ .target = 5 });
        p.tracks.emplace_back(std::move(keys));
        p.tracks.emplace_back(add(5, "FX", std::nullopt));
        p.master.inserts.push_back(Insert{ .id = 90, .effect = "limiter" });
        p.next_id = 100;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    Project snapshot() const { return doc.project(); }
};

TEST(EffectEditingArea, OpeningAnEditorSelectsItsTrackButNotABusThatIsFedOrSentTo) {
    struct Case {
        std::uint64_t track;
        std::vector<std::uint64_t> selected;
    };
    const Case cases[] = {
        { 1, { 1 } },    // an ordinary track becomes the only selected one
        { 3, { 2, 4 } }, // Drums is fed by Kick and Bass
        { 5, { 2, 4 } }, // FX is reached by a send of Keys
        { 4, { 2, 4 } }, // already selected: the selection is left alone
    };
    for (const Case& c : cases) {
        AreaRig r;
        r.doc.selected_tracks = { 2, 4 };
        r.doc.master_selected = true;
        select_item(r.view, ChainOwner::track(c.track), c.track * 10);
        const bool changed = apply_focus_track(r.view, r.doc, r.snapshot());
        EXPECT_EQ(r.doc.selected_tracks, c.selected) << "track " << c.track;
        EXPECT_EQ(changed, c.selected == std::vector<std::uint64_t>{ c.track }) << "track " << c.track;
        EXPECT_EQ(r.doc.master_selected, !changed) << "track " << c.track;
        EXPECT_FALSE(r.view.focus_track) << "the request is used once";
    }
}

TEST(EffectEditingArea, ANewlySelectedTrackBringsItsOpenEditorsToTheFrontUnlessTheAreaSelectedIt) {
    AreaRig r;
    select_item(r.view, ChainOwner::track(1), 10);
    select_item(r.view, ChainOwner::track(2), 20);
    select_item(r.view, ChainOwner::master(), 90);
    r.view.insert_order.clear();

    r.doc.selected_tracks = { 1 };
    EXPECT_FALSE(follow_track_selection(r.view, r.doc, r.snapshot(), false)) << "no plug-in window to raise";
    EXPECT_EQ(r.view.insert_order, std::vector<std::uint64_t>{ 10 });
    EXPECT_EQ(r.view.last_selected_tracks, std::vector<std::uint64_t>{ 1 });

    r.view.insert_order.clear();
    follow_track_selection(r.view, r.doc, r.snapshot(), false);
    EXPECT_TRUE(r.view.insert_order.empty()) << "an unchanged selection raises nothing";

    r.doc.selected_tracks = { 1, 2 };
    follow_track_selection(r.view, r.doc, r.snapshot(), false);
    EXPECT_EQ(r.view.insert_order, std::vector<std::uint64_t>{ 20 }) << "only the track added";

    r.view.insert_order.clear();
    r.doc.selected_tracks = { 2 };
    follow_track_selection(r.view, r.doc, r.snapshot(), true);
    EXPECT_TRUE(r.view.insert_order.empty()) << "opening an editor selected the track: nothing more to raise";
    EXPECT_EQ(r.view.last_selected_tracks, std::vector<std::uint64_t>{ 2 }) << "but the selection is seen";
}

TEST(EffectEditingArea, PluginWindowRequestsForGoneInsertsAreDroppedAndOthersWaitForTheEngine) {
    AreaRig r;
    r.view.effect_panel.pending_plugin_windows = { { ChainOwner::track(2), 20 }, { ChainOwner::track(2), 77 } };
    take_plugin_window_requests(r.view, r.doc, r.snapshot());
    EXPECT_EQ(r.view.focus_track, std::optional<std::uint64_t>{ 2 }) << "a track owner becomes selected";
    EXPECT_EQ(r.view.effect_panel.pending_plugin_windows, (std::vector<InsertRef>{ { ChainOwner::track(2), 20 } }))
            << "the insert that exists waits, the one that does not is dropped";
    EXPECT_TRUE(r.view.selected_inserts.empty()) << "nothing opens before the plug-in is loaded";
}

TEST(EffectEditingArea, DeletingATrackClosesItsInsertsWindowsOnTheNextFrame) {
    AreaRig r;
    select_item(r.view, ChainOwner::track(1), 10);
    select_item(r.view, ChainOwner::track(2), 20);
    select_item(r.view, ChainOwner::master(), 90);
    end_editing_frame(r.view, r.doc, r.snapshot());
    EXPECT_EQ(r.view.selected_inserts.size(), 3u);
    EXPECT_TRUE(r.view.insert_order.empty()) << "emptied after every frame";

    r.doc.history.edit("Delete track", std::nullopt, [](Project& p) {
        std::erase_if(p.tracks, [](const auto& track) { return track->id == 1; });
    });
    end_editing_frame(r.view, r.doc, r.snapshot());
    ASSERT_EQ(r.view.selected_inserts.size(), 2u);
    EXPECT_EQ(r.view.selected_inserts[0].insert, 20u);
    EXPECT_EQ(r.view.selected_inserts[1].insert, 90u);
}

TEST(EffectEditingArea, OwnerNamesComeFromTheSnapshot) {
    AreaRig r;
    Project p = r.snapshot();
    Clip clip;
    clip.id = 55;
    clip.name = "Loop";
    track_make_mut(p.tracks[0]).clips.push_back(clip);
    EXPECT_EQ(owner_name(p, ChainOwner::track(2)), "Bass");
    EXPECT_EQ(owner_name(p, ChainOwner::master()), "Master");
    EXPECT_EQ(owner_name(p, ChainOwner::clip(55)), "Loop");
    EXPECT_EQ(owner_name(p, ChainOwner::track(42)), "?");
}

} // namespace
} // namespace orvella::ui
