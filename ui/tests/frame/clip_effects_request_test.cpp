// The timeline's clip effect requests carried out on the Mixer pane's view:
// what each clip's chain opens, and a request that finds the project held
// elsewhere going without a trace.
#include "support/document_fixture.hpp"

#include "frame/clip_effects_request.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// The members are built in the order they stand: the rig first, since the document takes its
// environment from it, then the mixer's pane state from that document. The track id stays 0 until
// clip_with has run.
struct ClipEffects : ::testing::Test {
    test::Rig rig;
    std::shared_ptr<Document> doc = std::make_shared<Document>(
        Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env()));
    PaneState mixer = mixer_windows(doc);
    std::uint64_t track = 0;
    const EffectListFiles no_files{};

    /** A clip (id 40) on the track holding inserts of these effects, ids 100 on. */
    void clip_with(const std::vector<std::string>& effects) {
        Project& p = doc->history.project;
        track = p.add_track("Gtr");
        Clip clip{ .id = 40, .start = 0, .length = 48000 };
        // Two effects get the insert ids 100 and 101, the ids the cases below expect to see
        // opened.
        for (std::size_t k = 0; k < effects.size(); ++k)
            clip.inserts.push_back(Insert{ .id = 100 + k, .effect = effects[k] });
        p.track_mut(track)->clips = { clip };
        // Puts the counter past the ids chosen by hand, 40 and 100 on, so one drawn from it later
        // can't equal them.
        p.next_id = 200;
    }
    // Empty both when the picker is borrowed elsewhere and when it has no target, so an empty
    // answer doesn't tell the two apart.
    std::optional<PickerTarget> browsing() {
        auto picker = mixer.effect_panel.picker->try_borrow();
        return picker ? picker->target : std::nullopt;
    }
};

TEST_F(ClipEffects, EachChainOpensWhatItHolds) {
    struct Case {
        const char* name;
        std::vector<std::string> effects;
        bool add;
        bool browser;
        std::vector<std::uint64_t> opened;
        // Compared with the end of the insert order, and just when it is filled in: the plug-in's
        // row opens 100 but leaves the order unchecked.
        std::vector<std::uint64_t> focused;
    };
    const Case cases[] = {
        { "two effects: the Rack shows them", { "compressor", "eq" }, false, false, {}, {} },
        { "two effects, add: the browser", { "compressor", "eq" }, true, true, {}, {} },
        { "no effect: the browser", {}, false, true, {}, {} },
        { "one built-in: its editor", { "compressor" }, false, false, { 100 }, { 100 } },
        { "one plug-in: its window, once", { "clap:org.example.fuzz" }, false, false, { 100 }, {} },
        { "one parallel container: the Rack", { "parallel" }, false, false, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document and pane state for each case, else the inserts opened and the actions
        // queued by one row would count in the next.
        doc = std::make_shared<Document>(
            Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env()));
        mixer = mixer_windows(doc);
        clip_with(c.effects);
        carry_out_clip_effects(mixer, doc.get(), 40, c.add, no_files);
        // The same request again: the list of open inserts must not grow, while the Rack is asked
        // for a second time.
        carry_out_clip_effects(mixer, doc.get(), 40, c.add, no_files);

        EXPECT_EQ(doc->selected_clip, std::optional<std::uint64_t>(40));
        EXPECT_EQ(doc->selected_tracks, (std::vector<std::uint64_t>{ track }));
        EXPECT_EQ(mixer.pending_actions, (std::vector<Action>{ Action::RevealRack, Action::RevealRack }));
        EXPECT_EQ(browsing().has_value(), c.browser);
        if (c.browser) {
            EXPECT_EQ(browsing()->owner, ChainOwner::clip(40));
        }
        std::vector<std::uint64_t> opened;
        for (const SelectedInsert& open : mixer.selected_inserts) {
            EXPECT_EQ(open.owner, ChainOwner::clip(40));
            opened.push_back(open.insert);
        }
        EXPECT_EQ(opened, c.opened) << "never listed twice";
        if (!c.focused.empty()) {
            EXPECT_EQ(mixer.insert_order.back(), c.focused.back());
        }
    }
}

TEST_F(ClipEffects, AMissingClipOpensTheBrowserAndAHeldProjectDropsTheRequest) {
    clip_with({ "compressor" });
    // No clip has the id 999, yet the browser's target must still name it.
    carry_out_clip_effects(mixer, doc.get(), 999, false, no_files);
    ASSERT_TRUE(browsing());
    EXPECT_EQ(browsing()->owner, ChainOwner::clip(999));

    // A new pane state, as the request for 999 has already left its marks on the fixture's.
    PaneState untouched = mixer_windows(doc);
    // Counted after the request for 999, so that whatever it changed is not held against the next
    // one.
    const std::uint64_t changes = doc->history.change_count;
    // The null document stands for a project held elsewhere.
    carry_out_clip_effects(untouched, nullptr, 40, false, no_files);
    EXPECT_TRUE(untouched.pending_actions.empty());
    EXPECT_TRUE(untouched.selected_inserts.empty());
    // Rules out 40 rather than asking for no selection, because the request for 999 ran on this
    // same document.
    EXPECT_FALSE(doc->selected_clip == std::optional<std::uint64_t>(40));
    EXPECT_EQ(doc->history.change_count, changes);
}

} // namespace
} // namespace orvella::ui
