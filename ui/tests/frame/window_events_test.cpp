// The window-wide steps of a frame: where dropped files land, how a close of
// the window waits for unsaved tabs, and when the title is sent again.
#include "support/app_rig.hpp"

#include "orvella/core/project_file/autosave.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "frame/window_events.hpp"

#include <fstream>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

/** An audio track (id 1) over a bus (id 2), 72 points each, in a clip area
    from (100, 50) to (900, 450) at 100 samples a point; 120 BPM at 48000 Hz,
    a beat every 24000 samples. */
struct Lanes {
    Project project = Project::create("p", 48000);
    TimelineView view{};

    Lanes() {
        Track audio;
        audio.id = 1;
        audio.name = "Vox";
        Track bus;
        bus.id = 2;
        bus.name = "Bus";
        bus.kind = TrackKind::Bus;
        project.tracks.emplace_back(std::move(audio));
        project.tracks.emplace_back(std::move(bus));
        // The two ids above were given out by hand, so the counter has to be moved past them; a
        // track added later would otherwise get id 1 or 2 again.
        project.next_id = 3;
        view.clip_area = { { 100.0f, 50.0f }, { 900.0f, 450.0f } };
        view.samples_per_pixel = 100.0;
        // Comes last because the rows are laid out from the tracks. The audio row then covers 50
        // to 122 on the screen and the bus row 122 to 194.
        lay_out_rows(view, project);
    }
};

// The horizontal place gives the time and the vertical one the track. Outside the clip area, or
// with no pointer, neither is known and the files go to new tracks without a time. Over a bus or
// below the rows the time still counts.
TEST(DroppedFiles, LandUnderThePointer) {
    struct Case {
        const char* name;
        std::optional<editors::Vec2> pointer;
        double scroll_samples;
        EditMode mode;
        bool snap;
        ImportPlacement expected;
    };
    using P = ImportPlacement;
    // A pointer at 230 is 130 points into the area, 130 × 100 = 13000 samples. With snapping that
    // goes to 24000, being past the middle at 12000, while 210 gives 11000 and goes back to 0. The
    // scrolled case is 1000.75 + 0.5 × 100 = 1050.75, cut to 1050.
    const Case cases[] = {
        { "the left edge, view at 0", editors::Vec2{ 100.0f, 60.0f }, 0.0, EditMode::Slip, false, P::on_track(1, 0) },
        { "left of the area", editors::Vec2{ 99.5f, 60.0f }, 0.0, EditMode::Slip, false, P::new_tracks() },
        { "below the area", editors::Vec2{ 300.0f, 451.0f }, 0.0, EditMode::Slip, false, P::new_tracks() },
        { "pointer unknown", std::nullopt, 0.0, EditMode::Slip, false, P::new_tracks() },
        { "over the bus: time, no track", editors::Vec2{ 230.0f, 130.0f }, 0.0, EditMode::Slip, false,
          P::new_tracks_at(13000) },
        { "below the rows", editors::Vec2{ 230.0f, 300.0f }, 0.0, EditMode::Slip, false, P::new_tracks_at(13000) },
        { "snap on: the nearest beat", editors::Vec2{ 230.0f, 60.0f }, 0.0, EditMode::Slip, true,
          P::on_track(1, 24000) },
        { "snap on: back to the earlier beat", editors::Vec2{ 210.0f, 60.0f }, 0.0, EditMode::Slip, true,
          P::on_track(1, 0) },
        { "grid mode snaps without snap", editors::Vec2{ 230.0f, 60.0f }, 0.0, EditMode::Grid, false,
          P::on_track(1, 24000) },
        { "slip, snap off: the raw time", editors::Vec2{ 230.0f, 60.0f }, 0.0, EditMode::Slip, false,
          P::on_track(1, 13000) },
        { "scrolled, truncated to whole samples", editors::Vec2{ 100.5f, 60.0f }, 1000.75, EditMode::Shuffle, false,
          P::on_track(1, 1050) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the scroll position set below does not reach the next one.
        Lanes lanes;
        lanes.view.scroll_samples = c.scroll_samples;
        TimelineSettings settings;
        settings.edit_mode = c.mode;
        settings.snap = c.snap;
        settings.division = 2; // 1/4
        EXPECT_EQ(drop_placement(c.pointer, lanes.view, lanes.project, settings), c.expected);
    }
}

TEST(DroppedFiles, GoIntoTheActiveProject) {
    AppRig r;
    App app = r.make(r.opened(r.project_file("A")));
    // Adding a tab also makes it the active one, so the drop must go to B and leave tab 0 alone.
    app.add_tab(r.opened(r.project_file("B")));
    const fs::path take = write_tone(r.dir / "take.wav", 1, 48000, 4800);
    // No frame is drawn here, so the area and the zoom that turn the pointer into a time are set
    // by hand: 50 points × 10 samples = 500. No row lies under the pointer, hence new tracks at
    // that time.
    app.view().timeline.clip_area = { { 0.0f, 0.0f }, { 800.0f, 400.0f } };
    app.view().timeline.samples_per_pixel = 10.0;
    ASSERT_FALSE(app.snap()) << "the timeline starts without snapping";
    app.import_dropped_files({ take.string() }, editors::Vec2{ 50.0f, 10.0f });
    ASSERT_EQ(app.document()->pending_imports.size(), 1u);
    EXPECT_EQ(app.document()->pending_imports[0].placement, ImportPlacement::new_tracks_at(500));
    EXPECT_TRUE(app.tab_document(0)->pending_imports.empty());
}

// The browser leaves its files and the pointer in media_drop, and the next frame takes them up.
// The test then follows the import to its end, until the clip stands on the track.
TEST(DroppedFiles, FromTheBrowserLandOnTheTrackUnderThePointer) {
    AppRig r;
    Project song = Project::create("Song", 48000);
    song.add_track("One");
    const std::uint64_t second = song.add_track("Two");
    App app = r.make(Document::create(std::move(song), std::nullopt, r.folders(), false, r.rig.env()));
    const fs::path take = write_tone(r.dir / "Take.WAV", 1, 48000, 4800);
    LayoutTree& layout = app.layout();
    // One tab group with the timeline as its only pane. The next free id is set above the two ids
    // used here.
    layout.root = 1;
    layout.next_tile_id = 10;
    layout.tiles = { { 1, TabsTile{ { 2 }, 2 } }, { 2, Pane::Timeline } };
    layout.invisible.clear();

    editors::testing::Harness h({ 1400.0f, 700.0f });
    TimelineSettings settings;
    const auto body = [&](editors::Ui& ui) { app.draw_panes(ui, settings); };
    // The first frame lays out the timeline. The clip area and the row tops read below do not
    // exist before it.
    h.frame(body);
    TimelineView& view = app.view().timeline;
    view.samples_per_pixel = 100.0;
    view.scroll_samples = 0.0;
    ASSERT_GE(view.row_tops.size(), 2u);

    // 250 points into the clip area is 25000 samples; snap, switched on,
    // with the quarter grid at 120 BPM takes the beat at 24000.
    app.run_action(h.ui(), Action::ToggleSnap);
    ASSERT_TRUE(app.snap());
    // Row tops count from the top of the clip area, so its own top is added. Ten more points put
    // the pointer inside the second row.
    const editors::Vec2 at{ view.clip_area.min.x + 250.0f, view.clip_area.min.y + view.row_tops[1] + 10.0f };
    view.media_drop = MediaDrop{ { take.string() }, at };
    h.frame(body);
    // The frame clears the drop when it takes it, so a further frame does not import the same file
    // again.
    EXPECT_FALSE(app.view().timeline.media_drop);
    ASSERT_EQ(app.document()->pending_imports.size(), 1u);
    EXPECT_EQ(app.document()->pending_imports[0].placement, ImportPlacement::on_track(second, 24000));

    // An import takes two steps: the file is loaded first, and poll then places the clip in the
    // project. Until both have run, it is merely pending.
    r.rig.load_all();
    app.document()->poll();
    const Project& project = app.document()->project();
    ASSERT_EQ(project.tracks.size(), 2u);
    EXPECT_TRUE(project.tracks[0]->clips.empty());
    ASSERT_EQ(project.tracks[1]->clips.size(), 1u);
    EXPECT_EQ(project.tracks[1]->clips[0].start, 24000u);
    // The file was written at the project's own rate of 48000, so its 4800 samples stay 4800.
    EXPECT_EQ(project.tracks[1]->clips[0].length, 4800u);
}

// hold_window_close returns true while the window has to stay open. It stores the open tabs first
// and closes the clean ones after that, so the next start can bring all of them back.
TEST(WindowClose, WaitsForEachUnsavedTab) {
    AppRig r;
    const fs::path a = r.project_file("A"), b = r.project_file("B");
    App app = r.make(r.opened(a));
    app.add_tab(r.opened(b));
    touch(*app.document());
    // Goes back to the clean tab, so the changed one is not in front when the close begins and has
    // to be found. The stored tab index below is 0 for the same reason.
    app.select_tab(0);

    EXPECT_TRUE(app.hold_window_close());
    ASSERT_EQ(r.saved_ui.size(), 1u);
    EXPECT_EQ(r.saved_ui[0].tabs, (std::vector<fs::path>{ a, b }));
    EXPECT_EQ(r.saved_ui[0].tab, 0u);
    // The clean tab went; the dialog asks about the changed one.
    EXPECT_EQ(app.tab_count(), 1u);
    EXPECT_EQ(*app.document()->path, b);
    EXPECT_EQ(app.pending_request(), OpenRequest::quit());

    // A second click while the dialog waits changes nothing.
    EXPECT_TRUE(app.hold_window_close());
    EXPECT_EQ(r.saved_ui.size(), 1u);
    EXPECT_EQ(app.pending_request(), OpenRequest::quit());

    // The answer finishes the quit that was waiting. The next call lets the window go without
    // storing again; by now the tabs are gone, and a second store would replace the full list.
    app.answer_unsaved(UnsavedChoice::DontSave);
    EXPECT_TRUE(app.close_requested());
    EXPECT_FALSE(app.hold_window_close());
    EXPECT_EQ(r.saved_ui.size(), 1u);
}

TEST(WindowClose, AllSavedClosesInTheSameFrame) {
    AppRig r;
    const fs::path a = r.project_file("A"), b = r.project_file("B");
    App app = r.make(r.opened(a));
    app.add_tab(r.opened(b));
    // Leaves an autosave beside each project, to show that a clean close removes them.
    for (const auto& f : { a, b })
        std::ofstream(autosave_path(f)) << "{}";
    // With nothing to ask about, a single call stores the tabs, closes them and lets the window
    // go.
    EXPECT_FALSE(app.hold_window_close());
    EXPECT_FALSE(fs::exists(autosave_path(a)));
    EXPECT_FALSE(fs::exists(autosave_path(b)));
    ASSERT_EQ(r.saved_ui.size(), 1u);
    EXPECT_EQ(r.saved_ui[0].tabs, (std::vector<fs::path>{ a, b }));
    EXPECT_EQ(r.saved_ui[0].tab, 1u);
    EXPECT_FALSE(app.pending_request());
}

// The title comes back once per change, and asking for it marks it as sent. An empty result means
// the window already shows the right one.
TEST(WindowTitle, SentOnlyWhenItChanges) {
    AppRig r;
    App app = r.make(r.opened(r.project_file("Song")));
    touch(*app.document());
    EXPECT_EQ(app.new_window_title(), "Song * — Orvella");
    EXPECT_EQ(app.new_window_title(), std::nullopt);
    ASSERT_TRUE(app.document()->save());
    EXPECT_EQ(app.new_window_title(), "Song — Orvella");
    EXPECT_EQ(app.new_window_title(), std::nullopt);
    // The dot in the name stays: only the project file's own ending is taken off for the title.
    app.add_tab(r.opened(r.project_file("My.Song")));
    EXPECT_EQ(app.new_window_title(), "My.Song — Orvella");
}

} // namespace
} // namespace orvella::ui::test
