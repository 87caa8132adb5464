/*
 * Drives an App through its project requests (new, open, close tab, quit, save) and checks what
 * becomes of the document, the tabs, the autosave files and the recent list. A test takes
 * documents from an AppRig, moves one into the App, then issues a request. If the document has
 * unsaved changes the request is parked, and answer_unsaved decides whether it goes ahead. File
 * dialogs are answered through the rig, and the App acts on an answer once the matching poll
 * method runs. Results are read from the App and from what the rig recorded, such as saved_ui and
 * recent_calls.
 */
#include "support/app_rig.hpp"

#include "orvella/core/project_file/autosave.hpp"

#include <algorithm>
#include <fstream>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& file, std::string_view text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(file, std::ios::binary) << text;
}

bool is_fresh_untitled(const App& app) {
    const auto& d = app.document();
    // In the table below, the rows that keep their document start from an untitled one as well;
    // only the unsaved() term tells it from a fresh one.
    return d && !d->path && d->project().name == "Untitled" && d->project().sample_rate == 48000 && !d->unsaved();
}

TEST(ProjectRequests, NewBehindUnsavedChanges) {
    enum class Dialog { None, Cancelled, Chosen };
    struct Case {
        const char* name;
        bool with_file;
        bool changed;
        // Picks the trigger: quit() when true, otherwise a request to create a new project. The
        // one row that uses it cancels, so it must leave no trace of the quit.
        bool by_quit;
        std::optional<UnsavedChoice> choice;
        Dialog dialog;
        // Whether the App ends up with a different, fresh document; parked below means the request
        // is still waiting for an answer.
        bool replaced;
        bool parked;
    };
    const Case cases[] = {
        { "unchanged goes at once", true, false, false, std::nullopt, Dialog::None, true, false },
        { "changed waits", false, true, false, std::nullopt, Dialog::None, false, true },
        { "cancel keeps it", false, true, true, UnsavedChoice::Cancel, Dialog::None, false, false },
        { "don't save replaces it", true, true, false, UnsavedChoice::DontSave, Dialog::None, true, false },
        { "save of a titled project", true, true, false, UnsavedChoice::Save, Dialog::None, true, false },
        { "save dialog cancelled", false, true, false, UnsavedChoice::Save, Dialog::Cancelled, false, false },
        { "save dialog chosen", false, true, false, UnsavedChoice::Save, Dialog::Chosen, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppRig r;
        const fs::path file = r.project_file("Song");
        Document first = c.with_file ? r.opened(file) : r.untitled();
        if (c.changed)
            touch(first);
        // Must be read before first is moved into the App. A titled project has its autosave path
        // derived from its file, an untitled one carries its own.
        const fs::path autosave = c.with_file ? autosave_path(file) : *first.untitled_path();
        write_text(autosave, "{}");
        App app = r.make(std::move(first));
        // The address identifies the document: a changed pointer later on means it was replaced,
        // not merely edited.
        const Document* before = app.document().get();

        if (c.by_quit)
            app.quit();
        else
            app.request(OpenRequest::create());
        if (c.choice)
            app.answer_unsaved(*c.choice);
        // A path only; the file must come from the save itself, which is why its existence is
        // checked at the end.
        const fs::path chosen = r.dir.path() / "Chosen.kesto";
        if (c.dialog != Dialog::None) {
            // Save on an untitled project has no path to write to, so it has to ask. Comparing the
            // whole list also proves that only one dialog was opened.
            ASSERT_EQ(r.dialogs->opened, std::vector<std::string>{ "save-project:Untitled" });
            EXPECT_EQ(app.document().get(), before) << "nothing starts while the dialog waits";
            // An empty optional plays the user cancelling. The answer has no effect on the App
            // until the poll that follows.
            r.dialogs->answer("save-project", c.dialog == Dialog::Chosen ? std::optional(chosen) : std::nullopt);
            app.poll_save_dialog();
        }

        EXPECT_EQ(app.document().get() != before, c.replaced);
        EXPECT_EQ(is_fresh_untitled(app), c.replaced);
        EXPECT_EQ(app.pending_request().has_value(), c.parked);
        EXPECT_FALSE(app.quitting());
        // The save dialog leaves a follow-up step behind while it waits; by now it must have been
        // used up or, after a cancel, dropped.
        EXPECT_EQ(app.after_save(), AfterSave::nothing());
        // The streamed message is evaluated only if the check fails, which is when there is a
        // message to dereference.
        EXPECT_FALSE(app.error_message()) << *app.error_message();
        // The autosave outlives the request only where an untitled document stays. "changed waits"
        // gives true and true, so it exists; "save dialog chosen" was replaced, so it is gone.
        EXPECT_EQ(fs::exists(autosave), !c.replaced && c.with_file == false) << "untitled work is kept";
        if (c.dialog == Dialog::Chosen) {
            EXPECT_TRUE(fs::exists(chosen));
            ASSERT_FALSE(app.recent().empty());
            // The chosen file heads the list although an untitled project is now active: the save
            // recorded it, and the new project added nothing in front.
            EXPECT_EQ(app.recent().front(), chosen);
        }
    }
}

TEST(ProjectRequests, ALaterRequestReplacesTheParkedOne) {
    AppRig r;
    Document first = r.untitled();
    touch(first);
    App app = r.make(std::move(first));
    app.request(OpenRequest::create());
    const fs::path other = r.project_file("Other");
    app.request(OpenRequest::open(other, false));
    // There is room for one parked request, so the open overwrites the create. Had the create
    // survived, the document would have no path after the answer and the check below would stop
    // the test.
    EXPECT_EQ(app.pending_request(), OpenRequest::open(other, false));
    app.answer_unsaved(UnsavedChoice::DontSave);
    ASSERT_TRUE(app.document()->path);
    EXPECT_EQ(*app.document()->path, other);
}

struct ThreeTabs {
    // Declared first because the members below are initialised from it in order, and so that app
    // is destroyed before the rig it was made from.
    AppRig r;
    fs::path a = r.project_file("A"), b = r.project_file("B"), c = r.project_file("C");
    App app = r.make(r.opened(a));
    editors::Ui ui{};

    // Each added tab becomes the active one, so C at place 2 is active afterwards. The autosave
    // files let a test see which tabs were really closed, since closing removes them.
    ThreeTabs() {
        app.add_tab(r.opened(b));
        app.add_tab(r.opened(c));
        for (const auto& f : { a, b, c })
            write_text(autosave_path(f), "{}");
    }
};

TEST(ProjectRequests, QuitClosesTheCleanTabsAndAsksAboutTheChangedOne) {
    ThreeTabs t;
    auto& app = t.app;
    ASSERT_EQ(app.tab_count(), 3u);
    ASSERT_EQ(app.active_tab(), 2u);
    // Place 1 is B, a background tab, so the quit has to bring it forward before it can ask.
    touch(*app.tab_document(1));

    app.quit();
    EXPECT_FALSE(fs::exists(autosave_path(t.a)));
    EXPECT_FALSE(fs::exists(autosave_path(t.c)));
    EXPECT_TRUE(fs::exists(autosave_path(t.b)));
    EXPECT_EQ(app.tab_count(), 1u);
    ASSERT_TRUE(app.document()->path);
    EXPECT_EQ(*app.document()->path, t.b);
    // Quitting has begun but is not confirmed: the request is parked on B, and the window may not
    // close until it is answered.
    EXPECT_EQ(app.pending_request(), OpenRequest::quit());
    EXPECT_TRUE(app.quitting());
    EXPECT_FALSE(app.close_requested());
    ASSERT_EQ(t.r.saved_ui.size(), 1u);
    // All three tabs and the old active index are recorded, although two tabs are gone by now. The
    // list therefore has to be saved before the first tab closes.
    EXPECT_EQ(t.r.saved_ui[0].tabs, (std::vector<fs::path>{ t.a, t.b, t.c }));
    EXPECT_EQ(t.r.saved_ui[0].tab, 2u);

    app.answer_unsaved(UnsavedChoice::DontSave);
    EXPECT_TRUE(app.quit_confirmed());
    EXPECT_TRUE(app.close_requested());
    EXPECT_FALSE(fs::exists(autosave_path(t.b)));
}

TEST(ProjectRequests, QuitCancelQuitRemembersTheTabsTwice) {
    AppRig r;
    Document first = r.opened(r.project_file("Song"));
    touch(first);
    App app = r.make(std::move(first));
    app.quit();
    // Cancelling ends the quit completely, so the next quit() starts over and saves the tab list a
    // second time.
    app.answer_unsaved(UnsavedChoice::Cancel);
    EXPECT_FALSE(app.quitting());
    app.quit();
    EXPECT_TRUE(app.quitting());
    EXPECT_EQ(r.saved_ui.size(), 2u);
    EXPECT_FALSE(app.quit_confirmed());
}

TEST(ProjectRequests, OpenOffersRecoveryRefusesBadFilesAndFocusesOpenTabs) {
    AppRig r;
    const fs::path recovered = r.project_file("Recovered");
    // Moves the project an hour into the past, so that the autosave written next is clearly the
    // newer of the two.
    fs::last_write_time(recovered, fs::file_time_type::clock::now() - std::chrono::hours(1));
    write_text(autosave_path(recovered), "{}");
    const fs::path newer = r.dir.path() / "Newer.kesto";
    // One above the highest format the expected message names, so the file is recognised as a
    // project and refused for its version.
    write_text(newer, R"({"format":"orvella-project","version":5})");
    const fs::path damaged = r.dir.path() / "Damaged.kesto";
    write_text(damaged, "this is not a project");

    App app = r.make();
    const Document* before = app.document().get();

    app.request(OpenRequest::open(recovered, true));
    // The project is not opened yet: the offer waits for a decision and remembers that a new tab
    // was wanted, while the tab count stays at one.
    ASSERT_TRUE(app.recovery_offer());
    EXPECT_EQ(app.recovery_offer()->file, autosave_path(recovered));
    EXPECT_EQ(app.recovery_offer()->project, recovered);
    EXPECT_TRUE(app.recovery_in_new_tab());
    EXPECT_EQ(app.tab_count(), 1u);

    app.request(OpenRequest::open(newer, false));
    EXPECT_EQ(app.error_message(), "Cannot open " + newer.string() +
                                       ": project saved by a newer Orvella (format 5, this version reads up to 4)");
    // Cleared so that the next check cannot be met by the message about the newer file.
    app.clear_error_message();
    app.request(OpenRequest::open(damaged, false));
    ASSERT_TRUE(app.error_message());
    EXPECT_TRUE(app.error_message()->starts_with("Cannot open " + damaged.string() + ": not an Orvella project: "))
        << *app.error_message();
    // Neither the waiting offer nor the two refusals may touch the document that was open.
    EXPECT_EQ(app.document().get(), before);

    // One file, one tab, whatever path names it.
    ThreeTabs t;
    const fs::path folder = t.a.parent_path();
    fs::create_directory_symlink(folder, t.r.dir.path() / "link");
    // Three spellings of A's path: a doubled slash, a detour through the parent folder, and a
    // symbolic link to the folder. Comparing path text alone would not match them all.
    const fs::path forms[] = {
        folder.string() + "//" + t.a.filename().string(),
        folder / ".." / folder.filename() / "A.kesto",
        t.r.dir.path() / "link" / "A.kesto",
    };
    for (const fs::path& form : forms) {
        SCOPED_TRACE(form);
        // Moves away from A before each form; otherwise the result of the previous round would
        // satisfy the check.
        t.app.select_tab(2);
        t.app.open_or_focus(form, false);
        EXPECT_EQ(t.app.active_tab(), 0u);
        EXPECT_EQ(t.app.tab_count(), 3u);
        EXPECT_EQ(*t.app.document()->path, t.a);
    }
}

TEST(ProjectRequests, ChosenProjectFilesOpenFromTheirDialogs) {
    ThreeTabs t;
    const fs::path other = t.r.project_file("Other");
    // The action only opens the dialog. Its answer is addressed by the dialog's key, and the tab
    // appears when the file dialogs are polled.
    t.app.run_action(t.ui, Action::OpenProjectInTab);
    t.r.dialogs->answer("open-project-tab", other);
    t.app.poll_file_dialogs();
    ASSERT_EQ(t.app.tab_count(), 4u);
    EXPECT_EQ(*t.app.document()->path, other);

    // Already open: its tab comes forward, nothing opens twice.
    t.app.run_action(t.ui, Action::OpenProject);
    t.r.dialogs->answer("open-project", t.b);
    t.app.poll_file_dialogs();
    EXPECT_EQ(t.app.tab_count(), 4u);
    // B is still at place 1, because the tab added above went in to the right of C.
    EXPECT_EQ(t.app.active_tab(), 1u);
}

TEST(ProjectRequests, CloseTabPicksTheNextTabOrThePreviousForTheLast) {
    {
        AppRig r;
        App app = r.make(r.opened(r.project_file("Only")));
        app.request(OpenRequest::close_tab());
        // The strip never becomes empty: closing the only tab puts a fresh untitled project in its
        // place.
        EXPECT_EQ(app.tab_count(), 1u);
        EXPECT_TRUE(is_fresh_untitled(app));
    }
    ThreeTabs t;
    t.app.select_tab(1);
    t.app.request(OpenRequest::close_tab());
    EXPECT_FALSE(fs::exists(autosave_path(t.b)));
    ASSERT_EQ(t.app.tab_count(), 2u);
    // The index stays 1 while the document changes: with B gone, C moves into its place. C is then
    // the last tab, so closing it falls back to A on its left.
    EXPECT_EQ(t.app.active_tab(), 1u);
    EXPECT_EQ(*t.app.document()->path, t.c);
    t.app.request(OpenRequest::close_tab());
    ASSERT_EQ(t.app.tab_count(), 1u);
    EXPECT_EQ(*t.app.document()->path, t.a);
}

TEST(ProjectRequests, RecentKeepsTheTenNewestOnce) {
    AppRig r;
    App app = r.make();
    std::vector<fs::path> files;
    // Eleven files for ten places: P10 ends up in front, P1 at the back, and P0 drops out.
    for (int i = 0; i < 11; ++i) {
        files.push_back(r.project_file("P" + std::to_string(i)));
        app.request(OpenRequest::open(files.back(), false));
    }
    ASSERT_EQ(app.recent().size(), 10u);
    EXPECT_EQ(app.recent().front(), files[10]);
    EXPECT_EQ(app.recent().back(), files[1]);
    // A copy, because reopening the file reorders the list. Its position 2 holds P8, which should
    // move to the front and not appear twice.
    const fs::path third = app.recent()[2];
    app.request(OpenRequest::open(third, false));
    ASSERT_EQ(app.recent().size(), 10u);
    EXPECT_EQ(app.recent().front(), third);
    EXPECT_EQ(std::count(app.recent().begin(), app.recent().end(), third), 1);
    // Eleven opens and one reopen: the list is reported even when it only changes order, and
    // starting untitled reports nothing.
    ASSERT_EQ(r.recent_calls.size(), 12u);
    EXPECT_EQ(r.recent_calls.back(), app.recent());
}

TEST(ProjectRequests, SaveAsWaitsForOneDialogAndAFailedSaveStopsAQuit) {
    AppRig r;
    App app = r.make();
    EXPECT_EQ(app.save_as(true), SaveOutcome::Pending);
    // The second call finds the dialog still waiting and joins it, so one dialog is recorded for
    // two calls.
    EXPECT_EQ(app.save_as(false), SaveOutcome::Pending);
    EXPECT_EQ(r.dialogs->opened.size(), 1u);

    // A file where the project's folder should be makes the save fail, even
    // for root.
    AppRig f;
    const fs::path blocker = f.dir.path() / "blocker";
    write_text(blocker, "x");
    Document doc = f.untitled();
    doc.path = blocker / "Song.kesto";
    touch(doc);
    App failing = f.make(std::move(doc));
    const Document* before = failing.document().get();
    failing.quit();
    failing.answer_unsaved(UnsavedChoice::Save);
    ASSERT_TRUE(failing.error_message());
    EXPECT_TRUE(failing.error_message()->starts_with("Cannot save: ")) << *failing.error_message();
    EXPECT_EQ(failing.document().get(), before);
    EXPECT_TRUE(failing.document()->unsaved());
    // A failed save drops the quit instead of leaving it parked, and the document keeps its
    // unsaved mark, so the user can try again without losing work.
    EXPECT_FALSE(failing.pending_request());
    EXPECT_FALSE(failing.quitting());
    EXPECT_FALSE(failing.quit_confirmed());
}

// A "Versions" that was a file made every save fail with "Not a directory
// (os error 20)", naming no folder, and the project stayed unsaved. The save
// is made; the notice names the folder that could not keep the version.
TEST(ProjectRequests, ASaveThatCannotKeepAVersionIsMadeAndSaysWhere) {
    AppRig r;
    const fs::path file = r.dir.path() / "Song.kesto";
    // The file must exist beforehand: without an earlier save there would be no previous version
    // to keep.
    ASSERT_TRUE(save_project_file(Project::create("Song", 48000), file));
    write_text(r.dir.path() / "Versions", "a file in the way");
    Document doc = r.untitled();
    doc.path = file;
    touch(doc);
    App app = r.make(std::move(doc));
    EXPECT_EQ(app.save_as(false), SaveOutcome::Saved);
    EXPECT_FALSE(app.error_message());
    EXPECT_FALSE(app.document()->unsaved());
    // The save counts as made, so the problem is reported as a notice on the document and not as
    // the App's error message.
    ASSERT_FALSE(app.document()->notices.empty());
    EXPECT_EQ(app.document()->notices.back().text, "Saved, but the previous version could not be kept in " +
                                                  (r.dir.path() / "Versions").string() +
                                                  ": Not a directory (os error 20)");
}

TEST(ProjectRequests, SetDocumentStartsTheViewAfreshAndHandsTheEngineOver) {
    AppRig r;
    App app = r.make();
    auto& view = app.view();
    // Everything set here differs from a new view's values, so a field that was not reset would
    // show up below.
    view.timeline.selected_clips = { 4, 5 };
    view.timeline.scroll_samples = 120.0;
    view.timeline.scroll_y = 30.0;
    view.timeline.range = TimeRange{ {}, 10, 20 };
    view.timeline_notes.active_clip = 9;
    view.roll_notes.selection = { 1 };
    view.roll_notes.open_clips = { 3 };
    view.roll_notes.note_cache = NoteCache{};
    view.roll_notes.clipboard = { Note{} };
    view.roll_notes.focused = true;
    // Making the App may already have handed the engine over, so the test counts from here.
    const int takeovers = r.rig.engine->takeovers;

    app.set_document(r.opened(r.project_file("Next")));
    EXPECT_EQ(r.rig.engine->takeovers, takeovers + 1);
    EXPECT_TRUE(app.view().timeline.selected_clips.empty());
    EXPECT_EQ(app.view().timeline.scroll_samples, 0.0);
    EXPECT_EQ(app.view().timeline.scroll_y, 0.0);
    EXPECT_FALSE(app.view().timeline.range);
    EXPECT_EQ(app.view().timeline.document, app.document());
    EXPECT_FALSE(app.view().timeline_notes.active_clip);
    EXPECT_TRUE(app.view().roll_notes.selection.empty());
    // The note editors start on nothing but keep their clipboard.
    EXPECT_TRUE(app.view().roll_notes.open_clips.empty());
    EXPECT_FALSE(app.view().roll_notes.note_cache);
    EXPECT_FALSE(app.view().roll_notes.focused);
    EXPECT_EQ(app.view().roll_notes.clipboard.size(), 1u);
    EXPECT_EQ(app.view().roll_notes.document, app.document());
    EXPECT_EQ(app.view().timeline_notes.document, app.document());
    ASSERT_FALSE(r.audio->handed.empty());
    // The audio side must hold the new document as well; the last one handed over is compared by
    // address.
    EXPECT_EQ(r.audio->handed.back(), app.document().get());
    EXPECT_EQ(app.recent().front(), *app.document()->path);
}

TEST(ProjectRequests, TheStartUpDocumentHasNoFolders) {
    const Document d = Document::new_untitled(Rig{}.env());
    EXPECT_EQ(d.project().name, "Untitled");
    EXPECT_EQ(d.project().sample_rate, 48000u);
    // Made directly from a plain Rig's environment, it has no recovery folder and no untitled
    // path. The AppRig's untitled documents do have one, and other tests dereference it.
    EXPECT_FALSE(d.untitled_path());
    EXPECT_FALSE(d.folders.recovery);
}

} // namespace
} // namespace orvella::ui::test
