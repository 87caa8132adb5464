// The App's document dialogs through the real App in a window on a private
// X server: unsaved changes before a quit or a new project, the recovery of
// an autosave on an injected wall clock, About, Error, and the keys that
// answer none of them.
#include "support/window_rig.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"

#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_save.hpp"

#include <X11/Xlib.h>
// Xlib's macros would shadow names of the test framework and of ours.
#undef None
#undef Bool
#undef Status

#include <cmath>
#include <fstream>
#include <set>
#include <string>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using editors::Vec2;

// The temporary stream closes at the end of the statement, so the text is on disk when the
// function returns. A failed write is not reported here.
void write_text(const fs::path& file, std::string_view text) { std::ofstream(file) << text; }

/** The card of a dialog shown in the last frame. */
editors::Rect card(WindowRig& t, const char* id) {
    // Dear ImGui builds a window's id only from "###" onwards, so the name given here leads to the
    // same id whatever visible title a dialog puts before it.
    const std::string name = std::string("###dialog/") + id;
    ImGuiWindow* w = t.shown(name.c_str());
    // An ASSERT cannot be used in a function that returns a value. A missing card therefore marks
    // the test as failed and yields an empty rectangle, with which the caller goes on.
    EXPECT_NE(w, nullptr) << id;
    if (w == nullptr)
        return {};
    return { w->Pos, { w->Pos.x + w->Size.x, w->Pos.y + w->Size.y } };
}

/** Whether some painted text holds `part`. */
bool paints_part(const editors::PaintRecording& rec, std::string_view part) {
    // The part has to lie within one text shape; a sentence painted as two shapes is not matched
    // across the gap.
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.text.find(part) != std::string::npos)
            return true;
    return false;
}

// Takes the unsaved mark off the title, so "Alpha *" gives "Alpha". The loop removes repeated
// marks too, which means a project name that itself ends in " *" would lose that ending.
std::string name_of(const Document& document) {
    std::string title = document.title();
    while (title.ends_with(" *"))
        title.resize(title.size() - 2);
    return title;
}

// Three tabs of saved projects, each with a change since.
void open_three_unsaved(WindowRig& t) {
    for (const char* name : { "Alpha", "Beta", "Gamma" }) {
        t.app->add_tab(t.r.opened(t.r.project_file(name)));
        // The change goes to the active document, so this relies on add_tab having made the new
        // tab the active one.
        touch(*t.app->document());
    }
    // Three and not four: the tab the App started with does not remain beside the added ones. A
    // failure here ends only this helper, and the calling test runs on.
    ASSERT_EQ(t.app->tab_count(), 3u);
}

TEST(AppDialogs, QuitOverThreeUnsavedTabsEndsAfterThreeDontSaveClicksEachNamingItsTab) {
    WindowRig t;
    // Without a usable window the test is skipped and not failed, with the rig's reason as its
    // message.
    if (!t.ready())
        GTEST_SKIP() << t.error;
    open_three_unsaved(t);
    t.frame(2);
    t.app->quit();
    // A set leaves the order of the prompts open, yet a tab asked about twice would leave fewer
    // than three names.
    std::set<std::string> named;
    for (int prompt = 0; prompt < 3; ++prompt) {
        SCOPED_TRACE(prompt);
        t.frame(2);
        ASSERT_TRUE(t.app->pending_request());
        // The expected name is read from the active document, so the prompt must concern the tab
        // that is in front at that moment.
        const std::string name = name_of(*t.app->document());
        const editors::PaintRecording rec = t.record();
        EXPECT_TRUE(WindowRig::painted(rec, "Save the changes to \"" + name + "\" first?")) << name;
        EXPECT_TRUE(WindowRig::painted(rec, name)) << "the subtitle";
        EXPECT_TRUE(WindowRig::painted(rec, "Without saving, the changes made since the last save are lost."));
        named.insert(name);
        // Checked before each answer: the close may be requested only once the third tab has been
        // dealt with.
        EXPECT_FALSE(t.app->close_requested());
        ASSERT_TRUE(t.click_text("Don't save"));
    }
    EXPECT_EQ(named, (std::set<std::string>{ "Alpha", "Beta", "Gamma" }));
    EXPECT_TRUE(t.app->close_requested());
    EXPECT_FALSE(t.app->pending_request());
}

TEST(AppDialogs, ThePromptNamesTheProjectWithoutItsTrailingUnsavedMarksOnly) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    // "Mix *final" with a change has the title "Mix *final *".
    t.app->document()->history.edit("Rename", std::nullopt, [](Project& p) { p.name = "Mix *final"; });
    // Taking one " *" off the end leaves "Mix *final", which no longer ends in a mark, so the star
    // inside the name has to survive in the prompt.
    ASSERT_EQ(t.app->document()->title(), "Mix *final *");
    t.app->run_action(t.ui(), Action::NewProject);
    t.frame(2);
    const editors::PaintRecording rec = t.record();
    EXPECT_TRUE(WindowRig::painted(rec, "Save the changes to \"Mix *final\" first?"));
    EXPECT_TRUE(WindowRig::painted(rec, "Mix *final")) << "the subtitle";
}

TEST(AppDialogs, EscapeTheCloseButtonOrTheBackdropCancelAndTheNextQuitRemembersTheTabsAgain) {
    enum class Close { Escape, Button, Backdrop };
    for (const Close how : { Close::Escape, Close::Button, Close::Backdrop }) {
        SCOPED_TRACE(static_cast<int>(how));
        // Each way of closing gets its own App, so the counts below start afresh and no earlier
        // cancel can affect them.
        WindowRig t;
        if (!t.ready())
            GTEST_SKIP() << t.error;
        open_three_unsaved(t);
        t.frame(2);
        // Taken as a base because the UI state may have been saved before the quit; only the
        // growth from here on is compared.
        const std::size_t remembered = t.r.saved_ui.size();
        t.app->quit();
        t.frame(2);
        ASSERT_TRUE(t.app->pending_request());
        EXPECT_EQ(t.r.saved_ui.size(), remembered + 1) << "the tabs are remembered once per quit";
        // The card's place is read while it is on screen, since the clicks below are aimed
        // relative to it.
        const editors::Rect c = card(t, "unsaved");
        switch (how) {
        case Close::Escape:
            t.key(editors::Key::Escape);
            t.frame(3);
            break;
        // The close button is hit 24 points in from the card's right edge and 27 below its top, so
        // a change to the header's layout has to be followed here.
        case Close::Button: t.click({ c.max.x - 24, c.min.y + 27 }); break;
        // Five points from the window's left edge, level with the middle of the card, lies beside
        // the card and so on the backdrop.
        case Close::Backdrop: t.click({ 5, c.center().y }); break;
        }
        EXPECT_FALSE(t.app->pending_request());
        EXPECT_FALSE(t.app->quitting());
        EXPECT_EQ(t.app->tab_count(), 3u) << "the tabs stay";
        EXPECT_FALSE(t.app->close_requested());
        EXPECT_EQ(t.shown("###dialog/unsaved"), nullptr);
        // No frame runs between this call and the check, so the tabs have to be remembered within
        // quit() itself.
        t.app->quit();
        EXPECT_EQ(t.r.saved_ui.size(), remembered + 2) << "the next Quit remembers them again";
    }
}

// Behind a modal card the whole window is dimmed once, evenly: every pixel
// outside the card and its shadow is the one shown before the card, darkened
// by the backdrop's alpha, from the left edge to the right.
TEST(AppDialogs, TheBackdropOfAModalDimsTheWholeWindowEvenly) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    open_three_unsaved(t);
    // The pointer away from the window: no hover differs between the pictures.
    editors::InputEvent gone;
    // Sent before the first picture so that both pictures are taken under the same conditions.
    gone.kind = editors::InputEvent::Kind::PointerGone;
    t.push(gone);
    t.frame(4);
    GLFWwindow* handle = t.session->window().handle();
    const std::vector<std::uint8_t> before = editors::testing::shown_pixels(handle, 1000, 640);
    // Three bytes for each of 1000 by 640 pixels, 1,920,000 in all. The loops below index without
    // bounds checks and depend on this size and on the equal size of the second picture.
    ASSERT_EQ(before.size(), 1000u * 640u * 3u);
    t.app->quit();
    t.frame(4);
    ASSERT_TRUE(t.app->pending_request());
    const editors::Rect c = card(t, "unsaved");
    const std::vector<std::uint8_t> dimmed = editors::testing::shown_pixels(handle, 1000, 640);
    ASSERT_EQ(dimmed.size(), before.size());
    // The share of each channel that remains under a black backdrop. With an alpha of 51 it would
    // be 0.8, and a channel of 200 would have to become about 160.
    const float keep = 1.0f - static_cast<float>(k_dialog_backdrop.a) / 255.0f;
    // The card's shadow reaches 28 points out and 10 down.
    const editors::Rect shadowed{ { c.min.x - 40.0f, c.min.y - 40.0f }, { c.max.x + 40.0f, c.max.y + 50.0f } };
    int off = 0;
    std::string first;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1000; ++x) {
            // The margin is wider than the shadow: 40 points against 28 at the sides, and 50
            // against 28 + 10 = 38 below.
            if (shadowed.contains({ static_cast<float>(x), static_cast<float>(y) }))
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                // Rows follow one another without padding, three channels to a pixel: x 5, y 2,
                // channel 1 is byte (2 * 1000 + 5) * 3 + 1 = 6016.
                const std::size_t i = (static_cast<std::size_t>(y) * 1000 + static_cast<std::size_t>(x)) * 3 + ch;
                // Two steps of 255 are allowed for rounding in the blend.
                if (std::abs(static_cast<float>(dimmed[i]) - static_cast<float>(before[i]) * keep) > 2.0f) {
                    // Only the first differing pixel is described, while off goes on counting, so
                    // one message stands for the whole picture.
                    if (off++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(before[i]) +
                                " became " + std::to_string(dimmed[i]);
                    // Leaves the channel loop only, so a pixel that differs in several channels
                    // counts once.
                    break;
                }
            }
        }
    EXPECT_EQ(off, 0) << "first at " << first;
}

// Another program destroys the main window while three tabs hold unsaved
// changes: no dialog can ask about them, so each tab's autosave is written
// at once, offered for recovery at the next start, and the program ends.
TEST(AppDialogs, AMainWindowDestroyedFromOutsideKeepsEveryUnsavedTabInItsAutosave) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    std::vector<fs::path> files;
    for (const char* name : { "Alpha", "Beta", "Gamma" }) {
        // The paths are kept apart from the documents because the autosaves are looked up by
        // project file once the window has gone.
        files.push_back(t.r.project_file(name));
        t.app->add_tab(t.r.opened(files.back()));
        touch(*t.app->document());
    }
    t.frame(2);
    // Rules out an autosave written earlier on the usual schedule; whatever is found below must
    // come from the loss of the window.
    for (const fs::path& file : files)
        ASSERT_FALSE(autosave_newer_than_project(file)) << "no autosave was due yet: " << file;

    // A second connection to the same display plays the other program, so the App's own connection
    // learns of the loss from the server and not from a call it made.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, t.session->window().host_window_id());
    // Requests are buffered on the client's side. XSync waits until the server has handled the
    // destroy, so the frames that follow meet a window that is already gone.
    XSync(other, False);
    XCloseDisplay(other);
    t.frame(3);

    EXPECT_TRUE(t.session->window().gone());
    EXPECT_TRUE(t.session->window().close_requested()) << "the program ends";
    EXPECT_FALSE(t.app->pending_request()) << "no dialog behind a window that is gone";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const auto kept = autosave_newer_than_project(file);
        ASSERT_TRUE(kept) << "offered for recovery";
        std::ifstream in(*kept);
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An autosave that merely exists is not enough: the key shows that the change made by
        // touch was written with it.
        EXPECT_NE(text.find("\"groups_off\""), std::string::npos) << "with the change";
    }
}

TEST(AppDialogs, SaveClickedInTheFrameEscapeIsPressedSaves) {
    fs::path file;
    // The lambda fills file while the rig is being built, so file has to be declared before the
    // rig.
    WindowRig t({ 1000, 640 }, [&](AppRig& r) { file = r.project_file("Song"); });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.app->add_tab(t.r.opened(file));
    touch(*t.app->document());
    t.frame(2);
    // The document has a change, so New is held back as a pending request until the prompt is
    // answered.
    t.app->run_action(t.ui(), Action::NewProject);
    t.frame(2);
    ASSERT_TRUE(t.app->pending_request());
    const auto save = WindowRig::painted(t.record(), "Save");
    ASSERT_TRUE(save);
    t.pointer(save->center());
    // The press gets frames of its own. The button then already counts as held when the release
    // arrives together with Escape.
    t.pointer(save->center(), true);
    t.frame(2);
    // The release that completes the click and Escape come in one frame.
    t.pointer(save->center(), false);
    editors::InputEvent escape;
    escape.kind = editors::InputEvent::Kind::Key;
    escape.key = editors::Key::Escape;
    escape.pressed = true;
    // No frame runs between the release and this push, so both events wait for the same one. The
    // click must win: had Escape cancelled first, the request would be dropped and the file left
    // unchanged.
    t.push(escape);
    t.frame(3);
    EXPECT_FALSE(t.app->pending_request());
    EXPECT_FALSE(t.app->document()->path) << "the New request went on after the save";
    // Read back from disk, so the check does not depend on the document that was open.
    const Document saved = t.r.opened(file);
    EXPECT_TRUE(saved.project().groups_off) << "the change reached the file";
}

/** A project file an hour old and a newer autosave of it written at `written`. */
fs::path project_with_autosave(AppRig& r, std::string name, std::chrono::system_clock::time_point written) {
    const fs::path file = r.project_file(std::move(name));
    // The times are set explicitly because an autosave is offered only when newer than its
    // project. With written at 12:00 the project is dated 11:00. from_sys converts to the clock
    // that file times use.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(written - 1h));
    const fs::path autosave = autosave_path(file);
    // The different name, "Recovered", lets a test tell from the opened document which of the two
    // files was read.
    EXPECT_TRUE(save_project_file(Project::create("Recovered", 48000), autosave));
    // Has to follow the save, which would otherwise leave the current time on the file.
    fs::last_write_time(autosave, std::chrono::file_clock::from_sys(written));
    return file;
}

TEST(AppDialogs, TheRecoveryPromptNamesTheProjectTellsItsAgeByTheClockAndClosingKeepsBothFiles) {
    // Cut to whole seconds so that no fraction can tip the age across the step from 59 s to 1 min.
    const auto written = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) - 10min;
    auto now = std::make_shared<std::chrono::system_clock::time_point>(written + 59s);
    fs::path file;
    WindowRig t({ 1000, 640 }, [&](AppRig& r) {
        file = project_with_autosave(r, "my.song", written);
        // Both lambdas hold the shared time point, so the test can move the App's wall clock after
        // the App has started.
        r.adjust = [now](AppStart& start) { start.wall_clock = [now] { return *now; }; };
    });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    const Document* before = t.app->document().get();
    t.app->request(OpenRequest::open(file, false));
    // The offer stands as soon as request returns; the frames after it only draw the dialog.
    ASSERT_TRUE(t.app->recovery_offer());
    t.frame(2);
    editors::PaintRecording rec = t.record();
    EXPECT_TRUE(paints_part(rec, "Orvella has an autosave of \"my.song\""));
    EXPECT_TRUE(WindowRig::painted(rec, "Autosaved"));
    EXPECT_TRUE(WindowRig::painted(rec, "59 s ago"));
    // The age is read again every frame.
    *now += 1s;
    // One more second makes 60, the point at which the text changes from seconds to minutes. No
    // new request was made, so the text cannot have been fixed when the offer was.
    EXPECT_TRUE(t.paints("1 min ago"));

    t.key(editors::Key::Escape);
    t.frame(3);
    EXPECT_FALSE(t.app->recovery_offer());
    EXPECT_EQ(t.shown("###dialog/recovery"), nullptr);
    // Compares the document's identity and not its content, so even an equal document opened in
    // its place would fail.
    EXPECT_EQ(t.app->document().get(), before) << "nothing opened";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(autosave_path(file)));
    t.app->request(OpenRequest::open(file, false));
    EXPECT_TRUE(t.app->recovery_offer()) << "a later open offers again";
}

/** An untitled project's file left in the recovery folder, offered at
    start; `text` is its content (none: a project named "Sketch"). */
fs::path offer_leftover(AppRig& r, std::optional<std::string_view> text = std::nullopt) {
    const fs::path leftover = r.dir.path() / "recovery" / "untitled-1-1.kesto";
    // The folder must exist before either branch can write into it.
    fs::create_directories(leftover.parent_path());
    // Given text is written as it stands, which lets a test leave a file that the project loader
    // refuses.
    if (text)
        write_text(leftover, *text);
    else
        EXPECT_TRUE(save_project_file(Project::create("Sketch", 48000), leftover));
    // This assigns rig.adjust whole, so a test that needs further changes to the start cannot set
    // adjust separately without losing the offer.
    r.adjust = [leftover](AppStart& start) { start.recovery = RecoveryOffer{ leftover, std::nullopt }; };
    return leftover;
}

TEST(AppDialogs, RecoverOfAnUntitledAutosaveTiesTheDocumentToIt) {
    fs::path leftover;
    WindowRig t({ 1000, 640 }, [&](AppRig& r) { leftover = offer_leftover(r); });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    EXPECT_TRUE(paints_part(t.record(), "an autosave of an untitled project with"));
    ASSERT_TRUE(t.click_text("Recover"));
    EXPECT_FALSE(t.app->recovery_offer());
    ASSERT_TRUE(t.app->document());
    EXPECT_FALSE(t.app->document()->path);
    // The recovered document has no path of its own and is still untitled, but it goes on with the
    // very file it came from. That is why the leftover must still exist after the recovery.
    EXPECT_EQ(t.app->document()->untitled_path(), leftover);
    EXPECT_EQ(t.app->document()->project().name, "Sketch");
    EXPECT_EQ(t.app->tab_count(), 1u) << "an offer made at start opens in the current tab";
    EXPECT_TRUE(fs::exists(leftover));
}

TEST(AppDialogs, DiscardDeletesTheAutosaveAndOpensTheProjectInTheTabTheRequestAskedFor) {
    const auto written = std::chrono::system_clock::now() - 5min;
    fs::path file;
    WindowRig t({ 1000, 640 }, [&](AppRig& r) { file = project_with_autosave(r, "Song", written); });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    // Takes the place of the start's tab, so there is one tab before the open and the count of two
    // below proves a new one.
    t.app->add_tab(t.r.opened(t.r.project_file("Other")));
    t.frame(2);
    t.app->open_or_focus(file, true);
    ASSERT_TRUE(t.app->recovery_offer());
    // The wish for a new tab has to outlast the dialog, since the project is opened only after the
    // answer.
    EXPECT_TRUE(t.app->recovery_in_new_tab());
    t.frame(2);
    ASSERT_TRUE(t.click_text("Discard"));
    // The autosave must be gone before the project is opened again, or the same request would lead
    // to another offer.
    EXPECT_FALSE(fs::exists(autosave_path(file)));
    EXPECT_FALSE(t.app->recovery_offer()) << "its autosave is gone: no offer follows";
    ASSERT_EQ(t.app->tab_count(), 2u);
    EXPECT_EQ(t.app->document()->path, file);
    // The autosave's project is called "Recovered", so this name can come only from the project
    // file.
    EXPECT_EQ(t.app->document()->project().name, "Song") << "the file, not the autosave";
}

TEST(AppDialogs, AnAutosaveOfANewerFormatCannotBeRecoveredAndStays) {
    fs::path leftover;
    // The text has just a format and a version. Version 5 is above the highest readable one, 4, so
    // the load is refused with the newer-format message.
    WindowRig t({ 1000, 640 },
                [&](AppRig& r) { leftover = offer_leftover(r, R"({"format":"orvella-project","version":5})"); });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    const Document* before = t.app->document().get();
    t.frame(2);
    ASSERT_TRUE(t.click_text("Recover"));
    EXPECT_EQ(t.app->error_message(),
              "Cannot recover: project saved by a newer Orvella (format 5, this version reads up to 4)");
    // A failed recovery must change nothing: the open document stays in place, and the file is
    // kept so that a newer program can still read it.
    EXPECT_EQ(t.app->document().get(), before);
    EXPECT_TRUE(fs::exists(leftover));
    t.frame(2);
    EXPECT_NE(t.shown("###dialog/error"), nullptr);
    EXPECT_EQ(t.shown("###dialog/recovery"), nullptr) << "the offer went before the attempt";
}

TEST(AppDialogs, ASecondErrorReplacesTheFirstAndOneOkClearsIt) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.app->report_save_error(fail(std::string("disk full")));
    t.frame(2);
    EXPECT_TRUE(t.paints("Cannot save: disk full"));
    t.app->report_save_error(fail(std::string("no room left")));
    const editors::PaintRecording rec = t.record();
    // The App holds one message and not a queue, so the second report overwrites the first and a
    // single OK leaves nothing to show.
    EXPECT_TRUE(WindowRig::painted(rec, "Cannot save: no room left"));
    EXPECT_FALSE(WindowRig::painted(rec, "Cannot save: disk full"));
    ASSERT_TRUE(t.click_text("OK"));
    EXPECT_FALSE(t.app->error_message());
    t.frame(2);
    EXPECT_EQ(t.shown("###dialog/error"), nullptr);
}

// Save as into a read-only folder showed its error, and the next click
// beside the box took it away unread. Clicks anywhere outside the card
// leave it; its button, Return and Escape each close it.
TEST(AppDialogs, TheErrorStaysThroughClicksOutsideItAndClosesByItsButtonReturnOrEscape) {
    enum class Close { Button, Return, Escape };
    for (const Close how : { Close::Button, Close::Return, Close::Escape }) {
        SCOPED_TRACE(static_cast<int>(how));
        WindowRig t;
        if (!t.ready())
            GTEST_SKIP() << t.error;
        t.app->report_save_error(fail(std::string("/songs/Mix.orv: Read-only file system (os error 30)")));
        t.frame(2);
        // Measured once before the clicks; the card is expected to stay in place while they are
        // made round it.
        const editors::Rect c = card(t, "error");
        // Beside the card, above it over the menu bar, below it over the
        // mixer, and in a corner of the window.
        for (const Vec2 at : { Vec2{ 5, c.center().y }, Vec2{ c.center().x, 8 }, Vec2{ c.center().x, c.max.y + 40 },
                               Vec2{ 995, 635 } }) {
            t.click(at);
            EXPECT_TRUE(t.app->error_message()) << "a click at " << at.x << "," << at.y;
        }
        t.frame(2);
        // The message surviving is not enough, the card must also still be drawn after the last
        // click.
        ASSERT_NE(t.shown("###dialog/error"), nullptr);
        switch (how) {
        case Close::Button: ASSERT_TRUE(t.click_text("OK")); break;
        case Close::Return:
            t.key(editors::Key::Enter);
            t.frame(3);
            break;
        case Close::Escape:
            t.key(editors::Key::Escape);
            t.frame(3);
            break;
        }
        EXPECT_FALSE(t.app->error_message());
        t.frame(2);
        EXPECT_EQ(t.shown("###dialog/error"), nullptr);
    }
}

TEST(AppDialogs, AboutOpensTheSourcePageThroughTheStartsOpener) {
    // Shared between the test and the start's lambda, so the recorded addresses can be read here
    // however long the App keeps its opener.
    auto opened = std::make_shared<std::vector<std::string>>();
    WindowRig t({ 1000, 640 }, [&](AppRig& r) {
        r.adjust = [opened](AppStart& start) {
            start.open_address = [opened](const std::string& address) { opened->push_back(address); };
        };
    });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.app->run_action(t.ui(), Action::About);
    t.frame(2);
    EXPECT_TRUE(t.paints("0.2.0"));
    ASSERT_TRUE(t.click_text("Source code"));
    ASSERT_EQ(opened->size(), 1u);
    // Only the scheme and the ending are checked, which leaves the host free to change.
    EXPECT_TRUE(opened->front().ends_with("/source"));
    EXPECT_TRUE(opened->front().starts_with("https://"));
    EXPECT_TRUE(t.app->windows().show_about) << "the window stays open";
    ASSERT_TRUE(t.click_text("Close"));
    EXPECT_FALSE(t.app->windows().show_about);
}

// Return closes the Error card on top, as its OK would, and answers none
// of the three beneath.
TEST(AppDialogs, EnterClosesTheErrorOnTopAndAnswersNoneOfTheOtherDialogs) {
    // The recovery offer comes with the start, so it is already standing when the other three
    // dialogs are raised.
    WindowRig t({ 1000, 640 }, [&](AppRig& r) { offer_leftover(r); });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    // Without a change New would have nothing to ask about, and the unsaved dialog would not
    // appear.
    touch(*t.app->document());
    t.app->run_action(t.ui(), Action::NewProject);
    t.app->run_action(t.ui(), Action::About);
    // Reported last, with the other three already asked for, so the Error card lies on top.
    t.app->report_save_error(fail(std::string("disk full")));
    t.frame(2);
    // All four have to be on screen at once, otherwise a dialog that never opened would pass the
    // checks below unanswered.
    for (const char* id : { "unsaved", "recovery", "about", "error" })
        EXPECT_NE(t.shown((std::string("###dialog/") + id).c_str()), nullptr) << id;
    // The first Return closes the Error card. The second finds only the other three dialogs, and
    // none of them may take it as an answer.
    for (int i = 0; i < 2; ++i) {
        t.key(editors::Key::Enter);
        t.frame(3);
    }
    EXPECT_TRUE(t.app->pending_request());
    EXPECT_TRUE(t.app->recovery_offer());
    EXPECT_TRUE(t.app->windows().show_about);
    EXPECT_FALSE(t.app->error_message());
}

} // namespace
} // namespace orvella::ui::test
