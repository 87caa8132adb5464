// The logic step's work on the project tabs with engine stand-ins of their
// own per tab: the live MIDI output's routes, the plug-in scan's result, the
// piano roll's request to edit a clip, the processing commands, all on the
// active tab only.
#include "support/app_rig.hpp"
#include "support/notice_texts.hpp"

#include "orvella/core/whole_path.hpp"
#include "orvella/testing/working_folder.hpp"
#include "orvella/ui/frame/frame_logic.hpp"
#include "timeline/processing/processing_commands.hpp"

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// ---- reopening the last run's tabs --------------------------------------------------

TEST(TabLogic, TheLastRunsTabsReopenOnceBehindOrInPlaceOfAnEmptyStart) {
    // The strip holds project names from left to right and active is an index into it, so one row
    // checks the order of the tabs and also which one is in front.
    struct Case {
        const char* name;
        bool start_has_track;
        std::vector<std::string> strip;
        std::size_t active;
    };
    // The remembered list is A, B, A with tab 1 in front. An empty start disappears, so index 1
    // still means B. A start with a track stays at 0, pushes A and B to 1 and 2, and remains
    // active in spite of the remembered index.
    const Case cases[] = {
        { "an empty untitled start gives way to the remembered tab", false, { "A", "B" }, 1 },
        { "a start with a track stays in front", true, { "Untitled", "A", "B" }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppRig r;
        const fs::path a = r.project_file("A"), b = r.project_file("B");
        // A is listed twice on purpose: the expected strips hold it once, so a repeated entry must
        // not open another tab.
        r.adjust = [&](AppStart& start) {
            start.prefs.tabs = { a, b, a };
            start.prefs.tab = 1;
        };
        App app = r.make();
        // The track has to be added before the first tab_logic() call, because that call decides
        // whether the start is empty enough to be replaced.
        if (c.start_has_track)
            app.document()->history.edit("Add track", std::nullopt, [](Project& p) {
                Track t;
                // The id comes from the project's own counter, which moves on with it, so a later
                // object cannot be given the same one.
                t.id = p.next_id++;
                p.tracks.emplace_back(std::move(t));
            });
        app.tab_logic();
        app.tab_logic(); // once per run
        std::vector<std::string> strip;
        for (std::size_t place = 0; place < app.tab_count(); ++place) {
            // The active tab's document is read through document() and the others through
            // tab_document(), so the strip comes out in tab order whichever tab is in front.
            const auto& d = place == app.active_tab() ? app.document() : app.tab_document(place);
            strip.push_back(d->project().name);
            // This compares pointers, not contents: a timeline left on another tab's document
            // would show and edit the wrong project.
            EXPECT_EQ(app.tab_view(place).timeline.document, d);
        }
        EXPECT_EQ(strip, c.strip);
        EXPECT_EQ(app.active_tab(), c.active);
    }
}

// The start's file and a remembered tab of the same file, each in any of
// the forms a user gives a path in: one tab. A relative command line and
// the remembered full path opened the file twice.
TEST(TabLogic, ARememberedTabThatIsTheOpenFileOpensNoSecondTab) {
    // Both paths stay in the form the user or an older run gave them. They are made whole only
    // where the test opens the file or compares with it.
    struct Case {
        const char* name;
        const char* opened;     ///< from the profile folder
        const char* remembered; ///< likewise
    };
    const Case cases[] = {
        { "the same relative path", "song/A.kesto", "song/A.kesto" },
        { "remembered relative, as an older run wrote it", "song/A.kesto", "./song/A.kesto" },
        { "remembered through ..", "song/A.kesto", "other/../song/A.kesto" },
        { "remembered through a link to its folder", "song/A.kesto", "link/A.kesto" },
        { "opened through a link, remembered by its own folder", "link/A.kesto", "song/A.kesto" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppRig r;
        fs::create_directories(r.dir.path() / "song");
        // This folder stays empty. It exists so that "other/../song" can be resolved on disk,
        // where a step through a folder that is not there fails.
        fs::create_directories(r.dir.path() / "other");
        fs::rename(r.project_file("A"), r.dir.path() / "song/A.kesto");
        // From here on link/A.kesto and song/A.kesto are one file under two different full paths,
        // so comparing the text of the paths is not enough to find the tab that is already open.
        fs::create_directory_symlink(r.dir.path() / "song", r.dir.path() / "link");
        // The relative paths in the table mean the files made above only while this folder is the
        // current one. The object therefore lives to the end of the case, and being declared after
        // the rig it is destroyed before it.
        const orvella::testing::WorkingFolder in(r.dir.path());
        const fs::path b = r.project_file("B");
        r.adjust = [&](AppStart& start) {
            // The remembered path goes in exactly as written in the table. B comes along to show
            // that the list is still worked through after the entry that is already open.
            start.prefs.tabs = { c.remembered, b };
            start.prefs.tab = 0;
        };
        App app = r.make(r.opened(whole_path(c.opened)));
        app.tab_logic();
        // The open file and B make two; a third tab would be A opened again. The check must stop
        // the test here, since tab 1 is read below.
        ASSERT_EQ(app.tab_count(), 2u);
        // The open document keeps the path it was opened by. In the last case it stays under
        // link/, although the remembered entry says song/.
        EXPECT_EQ(app.document()->path, whole_path(c.opened));
        EXPECT_EQ(app.tab_document(1)->path, b);
    }
}

// ---- live MIDI output ------------------------------------------------------------

struct RoutingStep {
    const char* name;
    std::vector<MidiOutputRoute> routes;
    // Calls forget() ahead of the update, after which even an unchanged list counts as new and is
    // handed again.
    bool forget_first;
    /** The ports handed, or none when nothing is handed. */
    std::optional<std::vector<std::string>> handed;
};

// One routing object goes through all the steps, so each expectation depends on the step before
// it. Inserting or moving a step changes what the following ones should give.
TEST(MidiOutputRouting, HandsTheRoutesOnlyWhenNamesOrQueuesChange) {
    auto q1 = std::make_shared<midi::MidiQueue>();
    auto q2 = std::make_shared<midi::MidiQueue>();
    // The first queue holds messages before any route is handed. Its write position has therefore
    // moved on, and a route that began reading at the queue's start would be noticed.
    q1->push(0x90'40'7Fu);
    q1->push(0x80'40'00u);
    using Names = std::vector<std::string>;
    // No value means the output is left alone, while an empty list tells it that there are no
    // routes. That is why the first step hands an empty list and the second hands nothing. Order
    // counts as well: Drums, Synth and then Synth, Drums is a change.
    const RoutingStep steps[] = {
        { "first list, even empty", {}, false, Names{} },
        { "still empty", {}, false, std::nullopt },
        { "a route appears", { { "Synth", q1 } }, false, Names{ "Synth" } },
        { "the same route", { { "Synth", q1 } }, false, std::nullopt },
        { "the same name, another queue", { { "Synth", q2 } }, false, Names{ "Synth" } },
        { "another name, same queue", { { "Drums", q2 } }, false, Names{ "Drums" } },
        { "two routes", { { "Drums", q2 }, { "Synth", q1 } }, false, Names{ "Drums", "Synth" } },
        { "the two reordered", { { "Synth", q1 }, { "Drums", q2 } }, false, Names{ "Synth", "Drums" } },
        { "the ports changed", { { "Synth", q1 }, { "Drums", q2 } }, true, Names{ "Synth", "Drums" } },
    };
    MidiOutputRouting routing;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.forget_first)
            routing.forget();
        const auto handed = routing.update(step.routes);
        // Whether anything was handed is settled first, and a mismatch ends the test, so both
        // optionals hold a value when they are read below.
        ASSERT_EQ(handed.has_value(), step.handed.has_value());
        if (!handed)
            continue;
        Names ports;
        for (std::size_t i = 0; i < handed->size(); ++i) {
            ports.push_back((*handed)[i].port);
            // The same queue object must be passed on, as a copy would never receive what the
            // engine writes later. The index fits both lists because routes are handed in the
            // order they came.
            EXPECT_EQ((*handed)[i].queue, step.routes[i].queue);
            // Nothing written before the route was handed goes out.
            EXPECT_EQ((*handed)[i].read, step.routes[i].queue->written());
        }
        EXPECT_EQ(ports, *step.handed);
    }
}

/** Two tabs A and B, B active, each with its own engine stand-in. */
struct TwoTabs {
    // The order of these members matters: app is initialised by make(), which uses the rig and
    // both engines and sets callbacks that write to handed and scan. All of them must therefore be
    // declared above app.
    AppRig r;
    std::shared_ptr<FakeEngineState> engine_a = std::make_shared<FakeEngineState>();
    std::shared_ptr<FakeEngineState> engine_b = std::make_shared<FakeEngineState>();
    // One entry for each call of the route callback, so its size tells how often the output was
    // told anything.
    std::vector<std::vector<midi::MidiRoute>> handed{};
    std::shared_ptr<PluginScanProgress> scan{};
    App app = make();
    editors::Ui ui{};

    App make() {
        // The callbacks hold this object's address, so a TwoTabs has to stay where it was built
        // and must not be copied or moved.
        r.adjust = [this](AppStart& start) {
            start.midi_routes = [this](std::vector<midi::MidiRoute> routes) { handed.push_back(std::move(routes)); };
            // No scan is run. The hook only keeps the progress object, which lets a test fill in
            // the result and declare the scan finished at the moment it chooses. The returned
            // pointer stands for the running scan and only has to be non-null.
            start.hooks.scan_plugins = [this](std::vector<fs::path>, bool,
                                              std::shared_ptr<PluginScanProgress> progress) -> std::shared_ptr<void> {
                scan = progress;
                return std::make_shared<int>(0);
            };
        };
        // A is opened first and becomes tab 0. B is added after it as tab 1 and is the active one,
        // which the tests below rely on.
        App made = r.make(with_engine(r.opened(r.project_file("A")), engine_a));
        made.add_tab(with_engine(r.opened(r.project_file("B")), engine_b));
        return made;
    }
    std::vector<std::string> handed_ports(std::size_t call) const {
        std::vector<std::string> ports;
        // at() throws for a call that never happened, so a wrong index fails the test instead of
        // reading past the end.
        for (const auto& route : handed.at(call))
            ports.push_back(route.port);
        return ports;
    }
};

// Each engine has a port name of its own, so the name that is handed tells which tab it came from.
TEST(TabLogic, TheMidiOutputFollowsTheActiveTab) {
    TwoTabs t;
    auto qa = std::make_shared<midi::MidiQueue>();
    auto qb = std::make_shared<midi::MidiQueue>();
    t.engine_a->midi_routes = { { "Synth A", qa } };
    t.engine_b->midi_routes = { { "Synth B", qb } };

    t.app.tab_logic();
    // The second call finds the same name and queue and hands nothing, which leaves one entry in
    // the list.
    t.app.tab_logic();
    ASSERT_EQ(t.handed.size(), 1u);
    EXPECT_EQ(t.handed_ports(0), (std::vector<std::string>{ "Synth B" }));

    t.app.select_tab(0);
    // Selecting a tab is not expected to hand anything by itself; the next logic step compares the
    // newly active engine's routes with the last ones handed.
    t.app.tab_logic();
    ASSERT_EQ(t.handed.size(), 2u);
    EXPECT_EQ(t.handed_ports(1), (std::vector<std::string>{ "Synth A" }));

    // A route of the background tab changing is not the output's business.
    t.engine_b->midi_routes = {};
    // B lost its route while A is in front, so the count must stay at two.
    t.app.tab_logic();
    EXPECT_EQ(t.handed.size(), 2u);
    t.engine_a->midi_routes = {};
    t.app.tab_logic();
    // When the active tab loses its last route, an empty list is handed and not left out;
    // otherwise the output would go on with the route it had.
    ASSERT_EQ(t.handed.size(), 3u);
    EXPECT_TRUE(t.handed[2].empty());
}

// ---- plug-in scan ----------------------------------------------------------------

plugins::Database database_of(std::vector<std::pair<std::string, bool>> files) {
    // Builds a scan result without any plug-in files. A file that works keeps the entry's default
    // result, and one that does not gets an error in its place.
    plugins::Database database;
    database.version = 1;
    for (auto& [path, works] : files) {
        plugins::FileEntry entry;
        if (!works)
            entry.result = fail(std::string("no entry point"));
        database.files.emplace(fs::path(path), std::move(entry));
    }
    return database;
}

// A failure counts only if the file was not already failing in the known database, so a user is
// not told about the same broken file after every scan.
TEST(PluginScanResult, OnlyFilesNewlyFailingCount) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> known;
        std::vector<std::pair<std::string, bool>> scanned;
        std::size_t failed;
        std::optional<std::string> notice;
    };
    // In the last row a.clap failed before and fails again, while b.vst3 and c.so are new, which
    // gives 2 and not 3. A count of 0 gives no notice at all, not an empty text.
    const Case cases[] = {
        { "nothing failed", {}, { { "/p/a.clap", true } }, 0, std::nullopt },
        { "one new failure", {}, { { "/p/a.clap", false }, { "/p/b.clap", true } }, 1,
          "1 plugin file(s) could not be loaded and are ignored: see Preferences, Plugins" },
        { "failing before too", { { "/p/a.clap", false } }, { { "/p/a.clap", false } }, 0, std::nullopt },
        { "worked before, fails now", { { "/p/a.clap", true } }, { { "/p/a.clap", false } }, 1,
          "1 plugin file(s) could not be loaded and are ignored: see Preferences, Plugins" },
        { "two new, one old", { { "/p/a.clap", false } },
          { { "/p/a.clap", false }, { "/p/b.vst3", false }, { "/p/c.so", false } }, 2,
          "2 plugin file(s) could not be loaded and are ignored: see Preferences, Plugins" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of the arguments matters: the older database comes first. Swapped, the row
        // with one new failure would count 0.
        const std::size_t failed = newly_failed_plugin_files(database_of(c.known), database_of(c.scanned));
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(failed_plugin_files_notice(failed), c.notice);
    }
}

TEST(TabLogic, AFinishedScanReachesTheActiveTabsEngineOnce) {
    TwoTabs t;
    // The app asks for a scan while it is being built, so the hook has already been called by the
    // time the rig is ready.
    ASSERT_TRUE(t.scan);
    ASSERT_TRUE(t.app.plugin_scan());
    // An unfinished scan is left alone: nothing reaches the engine and the app keeps hold of it
    // for a later step.
    t.app.tab_logic();
    EXPECT_TRUE(t.engine_b->databases.empty());
    EXPECT_TRUE(t.app.plugin_scan());

    {
        // The result and the finished mark are written under one lock, so a reader holding it
        // cannot see the mark without the result. The block ends before tab_logic(), which reads
        // the same progress object on this thread.
        const std::lock_guard lock(t.scan->lock);
        t.scan->database = database_of({ { "/p/a.clap", false }, { "/p/b.clap", true } });
        t.scan->finished = true;
    }
    t.app.tab_logic();
    ASSERT_EQ(t.engine_b->databases.size(), 1u);
    // The failing file is handed to the engine along with the working one; only the notice tells
    // them apart.
    EXPECT_EQ(t.engine_b->databases[0].files.size(), 2u);
    EXPECT_TRUE(t.engine_a->databases.empty());
    EXPECT_EQ(notice_texts(t.app.document()->notices),
              std::vector<std::string>{ "1 plugin file(s) could not be loaded and are ignored: see Preferences, Plugins" });
    // The scan is let go once its result is taken, and that is what keeps the next step from
    // handing the database a second time.
    EXPECT_FALSE(t.app.plugin_scan());
    t.app.tab_logic();
    EXPECT_EQ(t.engine_b->databases.size(), 1u);
}

// A scan that failed is one marked finished with no database set. The engine keeps what it has and
// no notice appears.
TEST(TabLogic, AFailedScanChangesNothing) {
    TwoTabs t;
    {
        const std::lock_guard lock(t.scan->lock);
        t.scan->finished = true;
    }
    t.app.tab_logic();
    EXPECT_TRUE(t.engine_b->databases.empty());
    EXPECT_TRUE(t.app.document()->notices.empty());
    // The failed scan is let go too, so later steps do not come back to it.
    EXPECT_FALSE(t.app.plugin_scan());
}

// ---- the note-editing request ------------------------------------------------------

std::optional<TileId> tab_group_shown(const LayoutTree& tree, TileId group) {
    // Gives the tile a tab group has in front, or nothing if the tree has no such tile. std::get
    // throws when the tile is not a tab group, so a wrong id shows up as a failure.
    for (const auto& [id, tile] : tree.tiles)
        if (id == group)
            return std::get<TabsTile>(tile).active;
    return std::nullopt;
}

// The selection changes in every case, but the layout changes only when no other place shows the
// notes already.
TEST(TabLogic, TheNoteEditingRequestSelectsOnTheActiveTimeline) {
    struct Case {
        const char* name;
        bool timeline_editor_open;
        bool roll_in_own_window;
        bool roll_brought_forward;
    };
    const Case cases[] = {
        { "the piano roll comes forward", false, false, true },
        { "the timeline's own editor shows the notes", true, false, false },
        { "the piano roll has a window of its own", false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoTabs t;
        // The pane is detached before its tile is looked up. The lookup must succeed in this case
        // too, so a pane with a window of its own keeps its place in the layout.
        if (c.roll_in_own_window)
            t.app.detach_pane(Pane::PianoRoll);
        const auto roll = tile_of(t.app.layout(), Pane::PianoRoll);
        ASSERT_TRUE(roll);
        const auto group = parent_of(t.app.layout(), *roll);
        ASSERT_TRUE(group);
        const auto shown_before = tab_group_shown(t.app.layout(), *group);
        // Another tab of the group has to be in front at the start; if the roll were there
        // already, the check at the end could not tell whether it was brought forward.
        ASSERT_NE(shown_before, roll);
        t.app.view().timeline_notes_open = c.timeline_editor_open;
        // The active selection holds other clips, so the request must replace it and not add to
        // it. The background tab has a different one to show that it is not touched.
        t.app.view().timeline.selected_clips = { 3, 4 };
        t.app.tab_view(0).timeline.selected_clips = { 1 };
        t.app.document()->note_edit_request = 7;

        t.app.tab_logic();
        // The request is used up by the step that answers it; if it stayed, every later step would
        // set the selection again over the user's own.
        EXPECT_FALSE(t.app.document()->note_edit_request);
        EXPECT_EQ(t.app.view().timeline.selected_clips, (std::vector<std::uint64_t>{ 7 }));
        EXPECT_EQ(t.app.tab_view(0).timeline.selected_clips, (std::vector<std::uint64_t>{ 1 }));
        EXPECT_EQ(tab_group_shown(t.app.layout(), *group), c.roll_brought_forward ? roll : shown_before);
    }
}

// ---- the clip processing actions -------------------------------------------------------

Clip piece(std::uint64_t id, std::uint64_t start, std::uint64_t offset, std::uint64_t length) {
    // The source number must match the entry that cut_take() puts into the project.
    return Clip{ .id = id, .source = 1, .name = "take", .start = start, .offset = offset, .length = length };
}

/** An untitled project with a take cut in two pieces still in place (21,
    22) on "Gtr". */
Document cut_take(AppRig& r) {
    Project p = Project::create("Cut", 48000);
    // The path leads to no audio, so these tests rest on the clips' positions and not on any
    // samples.
    p.sources[1] = Source{ FilePath("/nowhere/take.wav"), 1, 48000, 480000 };
    Track t;
    t.id = 2;
    t.name = "Gtr";
    // Each piece has its start equal to its offset, so both still play the take where it was. The
    // first runs from 500 to 500 + 1000 = 1500, exactly where the second begins, which is what
    // lets Heal join them.
    t.clips = { piece(21, 500, 500, 1000), piece(22, 1500, 1500, 1000) };
    p.tracks.emplace_back(std::move(t));
    // The counter is set past the ids written by hand above, so a clip made by an action cannot
    // take one of them.
    p.next_id = 100;
    return Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env());
}

TEST(TabLogic, ProcessingActionsWorkOnTheActiveTimeline) {
    const std::string select_first(k_select_clips_or_range_first);
    struct Case {
        const char* name;
        Action action;
        std::vector<std::uint64_t> selected;
        std::size_t clips_after;
        std::vector<std::string> notices;
        StripSilenceState::Job strip;
        ProcessClipsState::Choice process;
    };
    using Job = StripSilenceState::Job;
    using Choice = ProcessClipsState::Choice;
    // Heal is the one action here that changes the clips at once. The other two only open their
    // windows and leave both pieces, and without a selection each action leaves a notice and opens
    // nothing.
    const Case cases[] = {
        { "heal joins the pieces", Action::Heal, { 21, 22 }, 1, {}, Job::Closed, Choice::Closed },
        { "heal without a selection", Action::Heal, {}, 2, { std::string(k_nothing_to_heal) }, Job::Closed,
          Choice::Closed },
        { "strip silence opens on the clips", Action::StripSilence, { 22 }, 2, {}, Job::Idle, Choice::Closed },
        { "strip silence without clips", Action::StripSilence, {}, 2, { select_first }, Job::Closed,
          Choice::Closed },
        { "process opens at Normalize", Action::ProcessClips, { 21 }, 2, {}, Job::Closed, Choice::Normalize },
        { "process without clips", Action::ProcessClips, {}, 2, { select_first }, Job::Closed, Choice::Closed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppRig r;
        App app = r.make(cut_take(r));
        editors::Ui ui{};
        // The second tab is a copy with the same clip ids and becomes the active one. An action
        // that went to the wrong tab would find its clips there and work, which the checks on tab
        // 0 would show.
        app.add_tab(cut_take(r));
        // The same selection in the background tab must stay untouched.
        app.tab_view(0).timeline.selected_clips = c.selected;
        app.view().timeline.selected_clips = c.selected;

        // The effects are checked right after this call, with no logic step between, so they must
        // come from the action itself.
        app.run_action(ui, c.action);
        EXPECT_EQ(app.document()->project().tracks[0]->clips.size(), c.clips_after);
        EXPECT_EQ(notice_texts(app.document()->notices), c.notices);
        EXPECT_EQ(app.view().timeline.processing.strip_silence.job, c.strip);
        EXPECT_EQ(app.view().timeline.processing.process_clips.choice, c.process);
        EXPECT_EQ(app.tab_document(0)->project().tracks[0]->clips.size(), 2u);
        EXPECT_TRUE(app.tab_document(0)->notices.empty());
        EXPECT_EQ(app.tab_view(0).timeline.processing.strip_silence.job, Job::Closed);
    }
}

// The selection has to be empty as soon as the action returns, without waiting for a logic step.
TEST(TabLogic, ConsolidateEmptiesTheActiveSelection) {
    AppRig r;
    App app = r.make(cut_take(r));
    editors::Ui ui{};
    app.view().timeline.selected_clips = { 21, 22 };
    app.run_action(ui, Action::Consolidate);
    EXPECT_TRUE(app.view().timeline.selected_clips.empty());
}

} // namespace
} // namespace orvella::ui::test
