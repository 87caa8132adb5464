// The mixer's shared state and selection helpers: a pane state's initial
// values, which chain the Rack is asked to show, and which insert windows
// open and come to the front.

#include "mixer/strip_helpers.hpp"
#include "orvella/ui/document/document.hpp"
#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

#include <set>

namespace orvella::ui {
namespace {

using test::Rig;

TEST(PaneState, StartsWithTheMixersInitialValuesAndAnIdOfItsOwn) {
    Rig rig;
    auto document = std::make_shared<Document>(
        Document::create(Project::create("Mix", 48000), std::nullopt, AppFolders{}, false, rig.env()));
    const PaneState state = mixer_windows(document);
    // Compared as shared pointers below: the state must hold this very document, not an equal one.
    EXPECT_EQ(state.document, document);
    EXPECT_EQ(state.strip_layout, (StripLayout{ true, 63.08f, 102.92f, true }));
    EXPECT_EQ(state.fader_height, 160.0f);
    EXPECT_EQ(state.strip_width, 122.0f);
    EXPECT_TRUE(state.tall);
    EXPECT_TRUE(state.in_own_window);
    EXPECT_FALSE(state.strip_view || state.compact || state.master_left);
    EXPECT_FALSE(state.dragged_tracks || state.scroll_metrics || state.expanded_track || state.rack_pin);
    EXPECT_FALSE(state.fixed_height_with_sends || state.fixed_height_without_sends);
    EXPECT_EQ(state.measured_top + state.measured_bottom + state.measured_extra, 0.0f);
    EXPECT_TRUE(state.pending_actions.empty() && state.selected_inserts.empty() && state.insert_order.empty());

    // A set drops duplicates, so one id shared by two of the nine states would leave fewer than
    // nine entries.
    std::set<std::uint32_t> ids{ state.id };
    for (int i = 0; i < 8; ++i)
        ids.insert(mixer_windows(document).id);
    EXPECT_EQ(ids.size(), 9u) << "every state built has an id of its own";
}

// Ids are set by hand so the cases can name them: tracks 1 and 2, and clip 5 on track 2. next_id
// is put at 10, above all of them, so that an id handed out later cannot collide.
Project two_tracks_and_a_clip() {
    Project p = Project::create("Mix", 48000);
    for (std::uint64_t id : { 1, 2 }) {
        Track t;
        t.id = id;
        t.name = "T" + std::to_string(id);
        p.tracks.emplace_back(std::move(t));
    }
    Clip clip;
    clip.id = 5;
    clip.length = 100;
    p.track_mut(2)->clips.push_back(clip);
    p.next_id = 10;
    return p;
}

TEST(StripHelpers, SelectOnlyPointsTheRackAtTheOwnerAndAsksForTheRackEachTime) {
    Rig rig;
    Document doc = Document::create(two_tracks_and_a_clip(), std::nullopt, AppFolders{}, false, rig.env());
    PaneState view;
    // The view is shared by all cases and its actions are never cleared, so the count keeps
    // growing and each case compares it with the value just before its call.
    const auto reveals = [&] {
        return std::count(view.pending_actions.begin(), view.pending_actions.end(), Action::RevealRack);
    };

    struct Case {
        const char* name;
        std::optional<ChainOwner> rack_before;
        ChainOwner owner;
        std::optional<ChainOwner> rack_after;
        std::vector<std::uint64_t> selected_after;
        bool master_selected_after;
    };
    // A pin survives only when it already names the owner selected; otherwise a track or a clip
    // clears it, while the master sets its own. A clip counts by its own id: clip 5 pinned and
    // selected stays pinned, but track 1 pinned gives way although the clip's track is 2.
    const Case cases[] = {
        { "the track the rack shows keeps it", ChainOwner::track(1), ChainOwner::track(1), ChainOwner::track(1), { 1 }, false },
        { "another track clears it", ChainOwner::track(1), ChainOwner::track(2), std::nullopt, { 2 }, false },
        { "the master sets it and leaves the tracks", std::nullopt, ChainOwner::master(), ChainOwner::master(), { 1, 2 }, true },
        { "a clip selects its track", ChainOwner::track(1), ChainOwner::clip(5), std::nullopt, { 2 }, false },
        { "the clip the rack shows keeps it", ChainOwner::clip(5), ChainOwner::clip(5), ChainOwner::clip(5), { 2 }, false },
        { "a clip no track holds selects none", std::nullopt, ChainOwner::clip(50), std::nullopt, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tracks and the master start selected, so a call that failed to clear either would
        // show. The selected clip is reset because an earlier case may have left one.
        doc.selected_tracks = { 1, 2 };
        doc.master_selected = true;
        doc.selected_clip.reset();
        view.rack_pin = c.rack_before;
        const auto before = reveals();
        select_only(view, doc, c.owner);
        EXPECT_EQ(view.rack_pin, c.rack_after);
        EXPECT_EQ(doc.selected_tracks, c.selected_after);
        EXPECT_EQ(doc.master_selected, c.master_selected_after);
        EXPECT_EQ(reveals(), before + 1) << "exactly one RevealRack per call";
        // Clip 50 is on no track, yet it still becomes the selected clip; just the track selection
        // ends up empty.
        if (c.owner.kind == ChainOwner::Kind::Clip)
            EXPECT_EQ(doc.selected_clip, c.owner.id);
        else
            EXPECT_FALSE(doc.selected_clip);
    }
    // With one RevealRack per case already checked, an equal total means that no other action was
    // queued.
    EXPECT_EQ(view.pending_actions.size(), std::size(cases));
}

TEST(StripHelpers, SelectItemOpensEachInsertOnceAndBringsItToTheFrontEveryTime) {
    PaneState view;
    // The master's owner id takes no part: one window, two requests.
    select_item(view, ChainOwner{ ChainOwner::Kind::Master, 1 }, 40);
    select_item(view, ChainOwner{ ChainOwner::Kind::Master, 2 }, 40);
    ASSERT_EQ(view.selected_inserts.size(), 1u);
    EXPECT_EQ(view.insert_order, (std::vector<std::uint64_t>{ 40, 40 }));
    EXPECT_FALSE(view.focus_track) << "only a track owner asks for its track";

    // Tracks and clips compare by owner id too.
    select_item(view, ChainOwner::track(3), 40);
    EXPECT_EQ(view.focus_track, 3u);
    select_item(view, ChainOwner::track(4), 40);
    select_item(view, ChainOwner::clip(3), 40);
    // Track 3 already has its window, so this call adds none: the four are the master's, track
    // 3's, track 4's and clip 3's. It still adds the sixth front request and turns the focus back
    // from track 4 to track 3.
    select_item(view, ChainOwner::track(3), 40);
    EXPECT_EQ(view.selected_inserts.size(), 4u);
    EXPECT_EQ(view.insert_order.size(), 6u);
    EXPECT_EQ(view.focus_track, 3u);
}

} // namespace
} // namespace orvella::ui
