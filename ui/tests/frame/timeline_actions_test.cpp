#include "support/app_rig.hpp"
#include "support/clip_fixtures.hpp"

#include "orvella/editors/ui.hpp"

#include <gtest/gtest.h>

namespace orvella::ui::test {
namespace {

using Ids = std::vector<std::uint64_t>;

/** An App on a song of two tracks, A with a clip 1000..1500 (id 50) and B
    with one at 20000..21000 (id 51). */
struct TimelineRig {
    AppRig r{};
    App app = r.make();
    editors::Ui ui{};
    std::uint64_t a = 0, b = 0;

    TimelineRig() {
        Project& p = project();
        a = p.add_track("A");
        b = p.add_track("B");
        p.track_mut(a)->clips.push_back(clip_at(50, 1000, 500));
        p.track_mut(b)->clips.push_back(clip_at(51, 20000, 1000));
        p.next_id = 100;
    }
    Document& doc() { return *app.document(); }
    Project& project() { return doc().history.project; }
    TimelineView& timeline() { return app.view().timeline; }
    std::vector<std::string>& commands() { return r.rig.engine->commands; }
    std::vector<std::uint64_t> starts(std::uint64_t track) {
        std::vector<std::uint64_t> out;
        for (const Clip& c : doc().project().track(track)->clips)
            out.push_back(c.start);
        return out;
    }
    std::string newest_undo() {
        return doc().history.undo_stack.empty() ? "" : doc().history.undo_stack.back().label;
    }
    void run(Action action) { app.run_action(ui, action); }
};

TEST(TimelineActions, PastesLineUpAtThePlayheadOnTheCurrentTrack) {
    TimelineRig t;
    t.timeline().selected_clips = { 50 };
    t.run(Action::Copy);
    t.doc().selected_tracks = { t.a, t.b };
    t.r.rig.engine->transport.position = 10000;

    t.run(Action::Paste);
    t.run(Action::Paste);

    EXPECT_EQ(t.starts(t.b), (Ids{ 10000, 10500, 20000 }));
    EXPECT_EQ(t.starts(t.a), (Ids{ 1000 }));
    EXPECT_EQ(t.commands(), (std::vector<std::string>{ "Seek 10500", "Seek 11000" }));
    EXPECT_EQ(t.newest_undo(), "Paste");
    EXPECT_EQ(t.doc().history.undo_stack.size(), 2u);
}

TEST(TimelineActions, CutFollowsTheEditModeAndAFocusedNoteEditorThatRefuses) {
    TimelineRig t;
    t.project().track_mut(t.a)->clips.push_back(clip_at(52, 3000, 100));
    t.app.view().roll_notes.focused = true; // its edits refuse for now
    t.run(Action::ModeShuffle);
    t.timeline().selected_clips = { 50 };

    t.run(Action::Cut);

    EXPECT_EQ(t.starts(t.a), (Ids{ 2500 })) << "shuffle closes the gap";
    EXPECT_EQ(t.newest_undo(), "Cut");
    ASSERT_EQ(t.timeline().clipboard.clips.size(), 1u);
    EXPECT_TRUE(t.timeline().selected_clips.empty());
}

TEST(TimelineActions, DuplicateOfARangePastesAfterItAndKeepsTheClipboard) {
    TimelineRig t;
    t.timeline().selected_clips = { 51 };
    t.run(Action::Copy);
    const ClipClipboard kept = t.timeline().clipboard;
    t.timeline().range = TimeRange{ { t.b }, 19000, 21000 };

    t.run(Action::Duplicate);

    EXPECT_EQ(t.starts(t.b), (Ids{ 20000, 22000 }));
    EXPECT_EQ(t.timeline().range, (std::optional<TimeRange>(TimeRange{ { t.b }, 21000, 23000 })));
    EXPECT_EQ(t.timeline().clipboard, kept);
    EXPECT_EQ(t.newest_undo(), "Duplicate");

    // Without a range the selected clips are copied after themselves.
    t.timeline().range.reset();
    t.timeline().selected_clips = { 50 };
    t.run(Action::Duplicate);
    EXPECT_EQ(t.starts(t.a), (Ids{ 1000, 1500 }));
    ASSERT_EQ(t.timeline().selected_clips.size(), 1u);
    EXPECT_EQ(t.doc().project().clip(t.timeline().selected_clips[0])->start, 1500u);
}

TEST(TimelineActions, RangeSectionAndMidiActionsReachTheirCommands) {
    TimelineRig t;
    t.timeline().selected_clips = { 50, 51 };
    t.run(Action::RangeFromClips);
    EXPECT_EQ(t.timeline().range, (std::optional<TimeRange>(TimeRange{ { t.a, t.b }, 1000, 21000 })))
        << "the rows are laid out even before the canvas draws";

    t.run(Action::RemoveSection);
    EXPECT_EQ(t.newest_undo(), "Remove section (close the gap)");
    EXPECT_FALSE(t.timeline().range);
    EXPECT_EQ(t.commands(), std::vector<std::string>{ "Seek 1000" });

    t.run(Action::CropToSelection);
    EXPECT_EQ(t.doc().notices.back(), "Select a passage first: Shift+drag across the tracks, or set a loop");

    t.r.rig.engine->transport.position = 100000;
    t.doc().selected_tracks = { t.b };
    t.run(Action::NewMidiClip);
    EXPECT_EQ(t.newest_undo(), "New MIDI clip");
    ASSERT_EQ(t.timeline().selected_clips.size(), 1u);
    EXPECT_EQ(t.doc().project().clip(t.timeline().selected_clips[0])->start, 96000u);

    t.run(Action::Fades);
    EXPECT_EQ(t.newest_undo(), "Fades on the range, or short ones on the selected clips");
}

TEST(TimelineActions, ANewProjectInTheTabKeepsTheClipboardButNotTheSelection) {
    TimelineRig t;
    t.timeline().selected_clips = { 50 };
    t.run(Action::Copy);
    t.timeline().range = TimeRange{ { t.a }, 0, 10 };

    t.app.set_document(t.r.untitled());

    EXPECT_EQ(t.timeline().clipboard.clips.size(), 1u);
    EXPECT_TRUE(t.timeline().selected_clips.empty());
    EXPECT_FALSE(t.timeline().range);
    EXPECT_EQ(t.timeline().document, t.app.document());
}

} // namespace
} // namespace orvella::ui::test
