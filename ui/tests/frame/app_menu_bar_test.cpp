/*
 * Drives the menu bar of a real window by pointer and checks the outcome in the app's state and in
 * the recorded painting. A test builds its own WindowRig, in two cases with a callback that sets
 * the start values or the audio fake, and skips when the rig is not ready. Clicks find their
 * target by painted text, so a menu has to be open and drawn before one of its rows can be chosen.
 */
#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// Opens File › Open recent in the window.
void open_recent(WindowRig& t) {
    // A failed ASSERT leaves this helper alone, not the test that called it; the caller's next
    // click on a row then fails as well.
    ASSERT_TRUE(t.click_text("File"));
    const auto at = WindowRig::painted(t.record(), "Open recent");
    ASSERT_TRUE(at);
    t.pointer(at->center());
    t.frame(30); // the submenu opens after a short hover
}

TEST(AppMenuBar, ARecentProjectOpenInAnotherTabIsSelectedAndAMissingOneReportsTheErrorAndStaysListed) {
    // Declared before the rig, because the adjust callback reaches them by reference.
    fs::path a, b, missing;
    WindowRig t({ 1000, 640 }, [&](AppRig& r) {
        a = r.project_file("Alpha");
        b = r.project_file("Beta");
        // Just a path, with no file made for it, so opening it has to fail.
        missing = r.dir.path() / "Gone.kesto";
        r.adjust = [&](AppStart& start) { start.recent = { missing, b, a }; };
    });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.app->add_tab(t.r.opened(b));
    // Alpha is added last and becomes current, so choosing Beta has to change the tab.
    t.app->add_tab(t.r.opened(a));
    t.frame(2);
    ASSERT_EQ(*t.app->document()->path, a);
    const std::size_t tabs = t.app->tab_count();

    open_recent(t);
    ASSERT_TRUE(t.click_text(b.string()));
    EXPECT_EQ(t.app->tab_count(), tabs) << "nothing opens twice";
    EXPECT_EQ(*t.app->document()->path, b);

    const std::vector<fs::path> listed = t.app->recent();
    open_recent(t);
    ASSERT_TRUE(t.click_text(missing.string()));
    ASSERT_TRUE(t.app->error_message());
    EXPECT_TRUE(t.app->error_message()->starts_with("Cannot open " + missing.string())) << *t.app->error_message();
    EXPECT_EQ(*t.app->document()->path, b);
    EXPECT_EQ(t.app->recent(), listed) << "the list is not changed";
}

TEST(AppMenuBar, TheAudioStateReadsTheHostsStreamOrFailureAndOpensTheAudioPage) {
    struct Case {
        const char* what;
        std::optional<StreamInfo> stream;
        std::optional<std::string> failure;
        const char* text;
    };
    // The time shown is the buffer over the rate: 256 / 48000 s is 5.33 ms, printed as 5.3.
    const Case cases[] = {
        { "running", StreamInfo{ 48000, 256, 2, 2, "Dummy" }, {}, "Dummy · 48000 Hz · 5.3 ms" },
        { "failed", std::nullopt, "the audio stream could not open",
          "No audio device: choose one in Preferences \u203A Audio" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRig t({ 1000, 640 }, [&](AppRig& r) {
            r.audio->running = c.stream;
            r.audio->failure = c.failure;
        });
        if (!t.ready())
            GTEST_SKIP() << t.error;
        t.frame(2);
        ASSERT_TRUE(t.click_text(c.text));
        EXPECT_TRUE(t.app->preferences().open);
        EXPECT_EQ(t.app->preferences().page, PreferencesPage::Audio);
    }
}

TEST(AppMenuBar, ARowChosenInAMenuRunsOnlyOnceTheWholeWindowIsDrawn) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    const std::size_t tracks = t.app->document()->project().tracks.size();
    ASSERT_TRUE(t.click_text("Track"));
    const auto add = WindowRig::painted(t.record(), "Add");
    ASSERT_TRUE(add);
    t.pointer(add->center());
    t.frame(30); // the submenu opens after a short hover
    const auto row = WindowRig::painted(t.record(), "Add audio track");
    ASSERT_TRUE(row);
    t.pointer(row->center());
    t.frame();
    t.pointer(row->center(), true);
    t.frame();
    // The release is queued without a frame() of its own; the recording taken next draws the frame
    // that handles it.
    t.pointer(row->center(), false);
    // The frame of the release: the row is chosen in the bar, the panes
    // below it are drawn before the new track exists.
    const editors::PaintRecording chosen = t.record();
    const auto& now = t.app->document()->project().tracks;
    ASSERT_EQ(now.size(), tracks + 1) << "the row ran at the end of the frame";
    const std::string name = now.back()->name;
    // The project already holds the track while the recorded frame lacks its name, which proves
    // that the action ran after the drawing.
    EXPECT_EQ(painted_text(chosen, name), nullptr) << name;
    EXPECT_TRUE(t.paints(name)) << "shown from the next frame on";
}

} // namespace
} // namespace orvella::ui::test
