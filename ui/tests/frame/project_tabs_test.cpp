// The project tabs over real project files: which document is active after
// each operation, where tabs go, what a recording refuses, and that each
// tab keeps its own timeline.
#include "support/app_rig.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/notice_texts.hpp"

#include "orvella/core/project_file/autosave.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <fstream>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// Compared as the full text of the notice list, so an extra notice or changed wording fails as
// well.
const std::string k_stop_recording = "Stop recording before changing tabs";

/** The tabs' project names in strip order ("Untitled" for an untitled one)
    and the active index. */
struct Strip {
    std::vector<std::string> names{};
    std::size_t active = 0;
    // EXPECT_EQ needs this comparison, and the stream operator below makes a mismatch readable in
    // the test output.
    friend bool operator==(const Strip&, const Strip&) = default;
};

Strip strip_of(const App& app) {
    Strip s;
    for (std::size_t place = 0; place < app.tab_count(); ++place) {
        // The active tab's place in the list is empty while its document is held by the App
        // itself, so that one must be read through document(). "(empty)" would reveal a background
        // place that lost its document.
        const auto& d = place == app.active_tab() ? app.document() : app.tab_document(place);
        s.names.push_back(d ? d->project().name : "(empty)");
    }
    s.active = app.active_tab();
    return s;
}

std::ostream& operator<<(std::ostream& out, const Strip& s) {
    out << "[";
    for (const auto& n : s.names)
        out << n << " ";
    return out << "] active " << s.active;
}

// Goes through the history like a user's edit. The point for the tests is that an untitled project
// with a track no longer counts as empty, so a new tab does not replace it.
void add_track(Document& d) {
    d.history.edit("Add track", std::nullopt, [](Project& p) {
        Track t;
        // Takes the next free id and advances the counter, so that later objects in the project
        // cannot share it.
        t.id = p.next_id++;
        t.name = "Vox";
        p.tracks.emplace_back(std::move(t));
    });
}

/** Tabs A, B, C (in that order) with C active. */
struct Tabs {
    // First, because the paths and the App are initialised from it; destroyed last for the same
    // reason.
    AppRig r;
    fs::path a = r.project_file("A"), b = r.project_file("B"), c = r.project_file("C");
    App app = r.make(r.opened(a));
    editors::Ui ui{};

    // A new tab goes to the right of the active one and becomes active itself, so adding B and
    // then C yields A, B, C with C at place 2.
    Tabs() {
        app.add_tab(r.opened(b));
        app.add_tab(r.opened(c));
    }
};

TEST(ProjectTabs, OperationsMoveTheActiveTab) {
    struct Case {
        const char* name;
        // Optional preparation, left empty where the starting state with C active will do. The
        // recording rows use it to put a recording on the active document.
        std::function<void(Tabs&)> before;
        std::function<void(Tabs&)> run;
        // The strip after run. Closing place 0 with C active gives B, C and index 1: the same tab
        // stays active, but it has moved one place left.
        Strip expected;
        // What the document must have been told. Refused operations leave one notice and an
        // unchanged strip; the others leave none.
        std::vector<std::string> notices;
    };
    // Wraps a menu action as a step. The inner lambda copies the action, because it is called long
    // after act has returned.
    const auto act = [](Action a) { return [a](Tabs& t) { t.app.run_action(t.ui, a); }; };
    const Case cases[] = {
        { "next from the last wraps to the first", {}, act(Action::NextTab), { { "A", "B", "C" }, 0 }, {} },
        { "previous from the first wraps to the last", [](Tabs& t) { t.app.select_tab(0); },
          act(Action::PreviousTab), { { "A", "B", "C" }, 2 }, {} },
        { "a new tab opens right of the active one", [](Tabs& t) { t.app.select_tab(0); },
          [](Tabs& t) { t.app.add_tab(t.r.opened(t.r.project_file("D"))); }, { { "A", "D", "B", "C" }, 1 }, {} },
        { "a clean tab left of the active closes and the index drops", {},
          [](Tabs& t) { t.app.close_tab_request(0); }, { { "B", "C" }, 1 }, {} },
        { "a clean tab right of the active closes", [](Tabs& t) { t.app.select_tab(0); },
          [](Tabs& t) { t.app.close_tab_request(2); }, { { "A", "B" }, 0 }, {} },
        { "a tab beyond the strip is nothing", {}, [](Tabs& t) { t.app.select_tab(7); },
          { { "A", "B", "C" }, 2 }, {} },
        { "closing the active last tab activates the one left of it", {}, act(Action::CloseTab),
          { { "A", "B" }, 1 }, {} },
        { "closing the active middle tab activates the one right of it", [](Tabs& t) { t.app.select_tab(1); },
          act(Action::CloseTab), { { "A", "C" }, 1 }, {} },
        { "recording refuses a switch",
          [](Tabs& t) { t.app.document()->recording.emplace(); }, [](Tabs& t) { t.app.select_tab(0); },
          { { "A", "B", "C" }, 2 }, { k_stop_recording } },
        { "recording refuses the next tab",
          [](Tabs& t) { t.app.document()->recording.emplace(); }, act(Action::NextTab),
          { { "A", "B", "C" }, 2 }, { k_stop_recording } },
        { "recording refuses a new tab",
          [](Tabs& t) { t.app.document()->recording.emplace(); }, act(Action::NewProjectTab),
          { { "A", "B", "C" }, 2 }, { k_stop_recording } },
        { "recording refuses closing the active tab",
          [](Tabs& t) { t.app.document()->recording.emplace(); }, act(Action::CloseTab),
          { { "A", "B", "C" }, 2 }, { k_stop_recording } },
        { "a recording being finished does not block",
          [](Tabs& t) { t.app.document()->recording.emplace().stopping = true; },
          [](Tabs& t) { t.app.select_tab(0); }, { { "A", "B", "C" }, 0 }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tabs t;
        if (c.before)
            c.before(t);
        // Set after the preparation, which may switch tabs, so that the value has to survive
        // exactly the operation under test.
        t.app.view().timeline.clipboard.span = 777; // something was copied
        Document* before_active = t.app.document().get();
        c.run(t);
        EXPECT_EQ(strip_of(t.app), c.expected);
        EXPECT_EQ(t.app.view().timeline.clipboard.span, 777u) << "the clipboard stays with the window";
        // A refusal notice belongs to the document that was recording. The old pointer is followed
        // only in those rows, where nothing was closed; in the closing rows its document may
        // already be gone.
        const auto& notices = c.notices.empty() ? t.app.document()->notices : before_active->notices;
        EXPECT_EQ(notice_texts(notices), c.notices);
        // None of these documents has unsaved changes, so no close may stop to ask.
        EXPECT_FALSE(t.app.pending_request());
        // Exactly one empty slot, the active one.
        for (std::size_t place = 0; place < t.app.tab_count(); ++place)
            EXPECT_EQ(t.app.tab_document(place) == nullptr, place == t.app.active_tab()) << place;
    }
}

TEST(ProjectTabs, ClipsCopiedInOneTabPasteIntoTheNext) {
    AppRig r;
    // Writes a project with one track, and the clip if given, to disk and returns its path. The
    // tabs then open real files and share nothing but the App.
    const auto song = [&](const std::string& name, std::optional<Clip> clip) {
        Project p = Project::create(name, 48000);
        const std::uint64_t track = p.add_track(name + " track");
        if (clip)
            p.track_mut(track)->clips.push_back(*clip);
        const fs::path file = r.dir / (name + ".kesto");
        EXPECT_TRUE(save_project_file(p, file));
        return file;
    };
    Clip take;
    take.id = 50;
    // Starts away from zero on purpose: a paste that kept the original position would land at 9600
    // and not at the playhead.
    take.start = 9600;
    take.length = 4800;
    App app = r.make(r.opened(song("A", take)));
    app.add_tab(r.opened(song("B", std::nullopt)));
    editors::Ui ui{};

    // Copy in A, go to B, paste at the playhead (0) on the first row.
    app.select_tab(0);
    // Selection is by clip id, so this has to match the id given to the take above.
    app.view().timeline.selected_clips = { 50 };
    app.run_action(ui, Action::Copy);
    app.run_action(ui, Action::NextTab);
    ASSERT_EQ(app.document()->project().name, "B");
    app.run_action(ui, Action::Paste);
    const auto& pasted = app.document()->project().tracks.at(0)->clips;
    // B began with an empty track, so the single clip can only come from A's copy. Its start moves
    // to 0 and its length of 4800 is kept.
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].start, 0u);
    EXPECT_EQ(pasted[0].length, 4800u);

    // Closing B leaves the clipboard with A.
    app.drop_tab(0);
    ASSERT_EQ(app.document()->project().name, "A");
    EXPECT_EQ(app.view().timeline.clipboard.clips.size(), 1u);
}

TEST(ProjectTabs, OneTabHasNothingToCycleTo) {
    AppRig r;
    App app = r.make(r.opened(r.project_file("A")));
    editors::Ui ui{};
    Document* only = app.document().get();
    app.run_action(ui, Action::NextTab);
    app.run_action(ui, Action::PreviousTab);
    EXPECT_EQ(app.tab_count(), 1u);
    EXPECT_EQ(app.document().get(), only);
    // Leaving a tab can send Stop to its engine. No command at all shows that cycling with one tab
    // does nothing, rather than leaving and coming back.
    EXPECT_TRUE(r.rig.engine->commands.empty());
}

TEST(ProjectTabs, AnEmptyUntitledProjectGivesWayToANewTab) {
    AppRig r;
    App app = r.make();
    editors::Ui ui{};
    // Copied now, because the action below replaces the document that owns it.
    const auto first_file = app.document()->untitled_path();
    ASSERT_TRUE(first_file);
    std::ofstream(*first_file) << "{}";

    app.run_action(ui, Action::NewProjectTab);
    EXPECT_EQ(strip_of(app), (Strip{ { "Untitled" }, 0 }));
    // Old and new project are both called "Untitled", so the strip alone cannot show a
    // replacement. The removed autosave file does.
    EXPECT_FALSE(fs::exists(*first_file));

    // With a track the untitled project stays and the new tab goes beside it.
    add_track(*app.document());
    Document* kept = app.document().get();
    app.run_action(ui, Action::NewProjectTab);
    EXPECT_EQ(strip_of(app), (Strip{ { "Untitled", "Untitled" }, 1 }));
    // The same object, moved to the background: it was neither copied nor reloaded.
    EXPECT_EQ(app.tab_document(0).get(), kept);
}

TEST(ProjectTabs, ADirtyBackgroundTabIsSelectedThenItsCloseWaits) {
    Tabs t;
    touch(*t.app.tab_document(0));
    t.app.close_tab_request(0);
    // The tab is brought forward first, so that the question about unsaved changes concerns the
    // project on screen. The close is then an ordinary request for the active tab.
    EXPECT_EQ(strip_of(t.app), (Strip{ { "A", "B", "C" }, 0 }));
    EXPECT_EQ(t.app.pending_request(), OpenRequest::close_tab());
    t.app.answer_unsaved(UnsavedChoice::DontSave);
    // A is gone and B has moved into place 0, which stays the active index.
    EXPECT_EQ(strip_of(t.app), (Strip{ { "B", "C" }, 0 }));
}

TEST(ProjectTabs, EachTabKeepsItsOwnTimelineAndOnlyTheActiveOnePlays) {
    AppRig r;
    // Has to be set before make, which builds the App from the adjusted start values.
    r.adjust = [](AppStart& start) { start.prefs.header_width = 300.0f; };
    // One engine per project, so that the commands each receives can be told apart.
    auto first_engine = std::make_shared<FakeEngineState>();
    auto second_engine = std::make_shared<FakeEngineState>();
    App app = r.make(with_engine(r.opened(r.project_file("A")), first_engine));
    editors::Ui ui{};
    EXPECT_EQ(app.view().timeline.document, app.document());
    EXPECT_EQ(app.view().timeline.header_width, 300.0f);
    app.view().timeline.selected_clips = { 4 };
    app.view().timeline.samples_per_pixel = 25.0;
    // Set directly on the fake engine, so Stop is the only command it should have recorded after
    // the switch.
    first_engine->transport.playing = true;

    app.add_tab(with_engine(r.opened(r.project_file("B")), second_engine));
    // The project left behind stopped playing; the new one starts afresh.
    EXPECT_FALSE(first_engine->transport.playing);
    EXPECT_EQ(first_engine->commands, (std::vector<std::string>{ "Stop" }));
    EXPECT_EQ(app.view().timeline.document, app.document());
    EXPECT_TRUE(app.view().timeline.selected_clips.empty());
    // B shows the default zoom, not the 25 set in A, whose own view waits unchanged in
    // tab_view(0).
    EXPECT_EQ(app.view().timeline.samples_per_pixel, 400.0);
    EXPECT_EQ(app.tab_view(0).timeline.selected_clips, (std::vector<std::uint64_t>{ 4 }));
    EXPECT_EQ(app.tab_view(0).timeline.document, app.tab_document(0));

    // A header width stored meanwhile reaches the timeline coming back.
    app.prefs_mut().header_width = 260.0f;
    app.view().timeline.selected_clips = { 8 };
    second_engine->transport.playing = true;
    app.run_action(ui, Action::PreviousTab);
    EXPECT_EQ(second_engine->commands, (std::vector<std::string>{ "Stop" }));
    EXPECT_EQ(app.document()->project().name, "A");
    EXPECT_EQ(app.view().timeline.document, app.document());
    EXPECT_EQ(app.view().timeline.selected_clips, (std::vector<std::uint64_t>{ 4 }));
    EXPECT_EQ(app.view().timeline.samples_per_pixel, 25.0);
    EXPECT_EQ(app.view().timeline.header_width, 260.0f);
    EXPECT_EQ(app.tab_view(1).timeline.selected_clips, (std::vector<std::uint64_t>{ 8 }));
    ASSERT_FALSE(r.audio->handed.empty());
    // The audio follows the active tab, so after going back it must have been given A again.
    EXPECT_EQ(r.audio->handed.back(), app.document().get());
}

TEST(ProjectTabs, RememberedTabsSkipUntitledOnes) {
    AppRig r;
    App app = r.make();
    add_track(*app.document()); // keeps the untitled tab beside the others
    const fs::path a = r.project_file("A"), b = r.project_file("B");
    app.add_tab(r.opened(a));
    app.add_tab(r.opened(b));
    app.remember_tabs();
    ASSERT_EQ(r.saved_ui.size(), 1u);
    EXPECT_EQ(r.saved_ui[0].tabs, (std::vector<fs::path>{ a, b }));
    // An index into the saved list, not the strip. B is at place 2 of the strip but at place 1 of
    // the list, because the untitled tab is left out.
    EXPECT_EQ(r.saved_ui[0].tab, 1u);

    app.select_tab(0);
    app.remember_tabs();
    EXPECT_EQ(r.saved_ui.back().tabs, (std::vector<fs::path>{ a, b }));
    // The active tab is untitled and so not in the list; the index falls to 0, which is A.
    EXPECT_EQ(r.saved_ui.back().tab, 0u);
}

TEST(ProjectTabs, TheStripsRequests) {
    struct Case {
        const char* name;
        TabRequest request;
        Strip expected;
    };
    // The strip starts as A, B, C with C active. In the "new" row the place of 0 plays no part:
    // the tab opens right of C, at place 3.
    const Case cases[] = {
        { "select", { TabRequest::Kind::Select, 0 }, { { "A", "B", "C" }, 0 } },
        { "close a background tab", { TabRequest::Kind::Close, 1 }, { { "A", "C" }, 1 } },
        { "close the active tab", { TabRequest::Kind::Close, 2 }, { { "A", "B" }, 1 } },
        { "new", { TabRequest::Kind::New, 0 }, { { "A", "B", "C", "Untitled" }, 3 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tabs t;
        t.app.carry_out_tab_request(c.request);
        EXPECT_EQ(strip_of(t.app), c.expected);
    }
    // Starts over with a fresh strip to look at the new project itself and not only at its name.
    Tabs t;
    t.app.carry_out_tab_request({ TabRequest::Kind::New, 0 });
    EXPECT_FALSE(t.app.document()->path);
    EXPECT_EQ(t.app.document()->project().sample_rate, 48000u);
    EXPECT_FALSE(t.app.document()->unsaved());
}

TEST(ProjectTabs, ANewTabsNameShowsInTheInterfaceLanguageAndStaysEnglishInTheProject) {
    // Declared outside the loop so that it outlives each set_language call below; the language is
    // not tied to any App and would otherwise carry over into later tests.
    editors::testing::EnglishAfter restore;
    struct Case {
        editors::InterfaceLanguage language;
        const char* tab;
        const char* window;
    };
    const Case cases[] = {
        { editors::InterfaceLanguage::English, "Untitled", "Untitled \u2014 Orvella" },
        { editors::InterfaceLanguage::French, "Sans titre", "Sans titre \u2014 Orvella" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        editors::set_language(c.language);
        Tabs t;
        t.app.carry_out_tab_request({ TabRequest::Kind::New, 0 });
        editors::testing::Harness h({ 800.0f, 200.0f });
        // Only the drawing matters here, so any request the strip returns is dropped.
        const auto body = [&](editors::Ui&) { (void)t.app.tab_strip(); };
        EXPECT_FALSE(test::drawn_text(h.frame(body), c.tab).empty());
        EXPECT_EQ(t.app.new_window_title(), c.window);
        // What the file and the log lines get.
        EXPECT_EQ(t.app.document()->project().name, "Untitled");
        EXPECT_EQ(t.app.document()->title(), "Untitled");
        // A file named so is the user's name: it stays.
        t.app.add_tab(t.r.opened(t.r.project_file("Untitled")));
        // The project's name equals the default one, but it has a file, so even the French round
        // must not show "Sans titre".
        EXPECT_EQ(t.app.document()->shown_title(), "Untitled");
    }
}

TEST(ProjectTabs, TheStripTurnsClicksIntoRequests) {
    struct Case {
        const char* name;
        editors::PointerButton button;
        std::optional<TabRequest> made;
    };
    const Case cases[] = {
        { "a click on the first title selects it", editors::PointerButton::Primary,
          TabRequest{ TabRequest::Kind::Select, 0 } },
        { "a middle click closes it", editors::PointerButton::Middle, TabRequest{ TabRequest::Kind::Close, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tabs t;
        editors::testing::Harness h({ 800.0f, 200.0f });
        std::optional<TabRequest> made;
        const auto body = [&](editors::Ui&) {
            // The strip returns a request only in the frame that sees the click, while several
            // frames are run, so it is kept outside. Nothing carries it out, which leaves the tabs
            // unchanged from frame to frame.
            if (auto request = t.app.tab_strip())
                made = request;
        };
        // A frame before the click lays out the tabs and shows that drawing alone makes no
        // request.
        h.frame(body);
        EXPECT_FALSE(made);
        // A point near the top left corner, inside the first tab. C is active, so selecting place
        // 0 is a real change.
        h.click({ 3.0f, 6.0f }, c.button);
        h.frames_until_idle(body);
        EXPECT_EQ(made, c.made);
    }
}

TEST(ProjectTabs, PluginWindowsCloseAndReopenWithTheirTab) {
    AppRig r;
    auto first_engine = std::make_shared<FakeEngineState>();
    auto second_engine = std::make_shared<FakeEngineState>();
    App app = r.make(with_engine(r.opened(r.project_file("A")), first_engine));
    const std::vector<PluginWindowKey> windows = { { ChainOwner::track(3), 7 }, { ChainOwner::master(), 2 } };
    // Placed straight into the engine as if the user had opened them. Leaving the tab has to read
    // the list from there before closing the windows.
    first_engine->open_windows = windows;

    app.add_tab(with_engine(r.opened(r.project_file("B")), second_engine));
    EXPECT_TRUE(first_engine->open_windows.empty());
    EXPECT_TRUE(second_engine->open_windows.empty());
    // The list waits in the view of the tab left behind, in the same order, until that tab is
    // selected again.
    EXPECT_EQ(app.tab_view(0).plugin_windows, windows);

    second_engine->open_windows = { { ChainOwner::clip(9), 1 } };
    app.select_tab(0);
    EXPECT_EQ(first_engine->open_windows, windows);
    EXPECT_TRUE(second_engine->open_windows.empty());
    // Once reopened, the remembered list is emptied. While a tab is active, its engine is what
    // knows the open windows.
    EXPECT_TRUE(app.view().plugin_windows.empty());
    app.select_tab(1);
    EXPECT_EQ(second_engine->open_windows, (std::vector<PluginWindowKey>{ { ChainOwner::clip(9), 1 } }));
}

TEST(ProjectTabs, EveryNewTabStartsWithTheStoredToolAndWaveformDisplay) {
    // The file as the program keeps it: read at start, written by the hook.
    AppRig r;
    PreferencesFile file(r.dir.path() / "preferences.toml");
    {
        // The inner block closes the stream, so the text is on disk before load reads it.
        std::ofstream out(*file.path());
        out << "[ui]\ntimeline_tool = \"Erase\"\n\n[ui.waveforms]\nscale = \"Linear\"\nspectral = true\nmerged = false\n";
    }
    const Preferences stored = file.load();
    // Checked first: if the file were not understood, the later comparisons would say nothing
    // about the tabs.
    ASSERT_EQ(stored.ui.timeline_tool, TimelineTool::Erase);
    ASSERT_TRUE(stored.ui.waveforms.spectral);
    // The lambdas refer to stored and file, which are declared before the App and therefore
    // outlive it.
    r.adjust = [&](AppStart& start) {
        start.prefs = stored.ui;
        start.hooks.save_ui = [&](const UiPrefs& ui) {
            // Loads the file again and replaces only the ui part, so that the other preferences in
            // it are written back as they were.
            Preferences next = file.load();
            next.ui = ui;
            file.save(next);
        };
    };
    App app = r.make();
    editors::Ui ui{};
    const auto shows_stored = [&](const char* when) {
        SCOPED_TRACE(when);
        // The view keeps the tool as a small number, hence the cast before comparing.
        EXPECT_EQ(app.view().timeline.tool, static_cast<std::uint8_t>(TimelineTool::Erase));
        EXPECT_TRUE(app.view().timeline.wave_view.spectral);
    };
    shows_stored("first tab");
    app.run_action(ui, Action::NewProjectTab);
    shows_stored("File > New in a tab");
    app.add_tab(r.opened(r.project_file("B")));
    shows_stored("a second project");
    // Replacing the project within a tab also starts a new view, which has to be filled from the
    // preferences just like a new tab's.
    app.run_action(ui, Action::NewProject);
    shows_stored("a new project in the same tab");

    app.run_action(ui, Action::ToolSplit);
    // The tool is changed in the active view only; this call carries it into the preferences and,
    // through the hook, into the file.
    app.remember_timeline_settings();
    EXPECT_EQ(file.load().ui.timeline_tool, TimelineTool::Split);
    EXPECT_TRUE(file.load().ui.waveforms.spectral) << "the display is kept with it";
    app.add_tab(r.opened(r.project_file("C")));
    // The new view takes Split from the updated preferences, not Erase from those read at start.
    EXPECT_EQ(app.view().timeline.tool, static_cast<std::uint8_t>(TimelineTool::Split));

    // A header width the user dragged is kept the same way; one only set is not.
    app.view().timeline.header_width = 300.0f;
    app.remember_timeline_settings();
    // Without the changed flag the width is taken as set by the program and is not stored.
    EXPECT_NE(file.load().ui.header_width, 300.0f);
    app.view().timeline.header_width_changed = true;
    app.remember_timeline_settings();
    EXPECT_EQ(file.load().ui.header_width, 300.0f);
    // Storing clears the flag, so a later call does not take the same drag for a new one.
    EXPECT_FALSE(app.view().timeline.header_width_changed);
    app.run_action(ui, Action::NewProjectTab);
    EXPECT_EQ(app.view().timeline.header_width, 300.0f);
}

} // namespace
} // namespace orvella::ui::test
