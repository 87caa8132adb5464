// The library pane's toolbar over scripted dialogs: one dialog of each kind
// at a time, what an import's answer does to the error and notice lines,
// the cached list and the rescan flag, and the folder dialog's answer.

#include "effect_windows/rig/capture_toolbar.hpp"

#include "support/app_rig.hpp"
#include "support/capture_files.hpp"
#include "support/painted_text.hpp"
#include "support/scoped_env.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/editors_testing/harness.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// Member order matters: `config` must exist before `env` reads its path, and it is destroyed after
// `env`, so the variable never outlives the directory it names.
struct ToolbarRig {
    testing::TempDir config{};
    test::ScopedEnv env{ "XDG_CONFIG_HOME", config.path().string() };
    editors::testing::Harness harness{ { 900, 200 } };
    test::ScriptedDialogs dialogs{};
    std::string search{};
    std::optional<std::string> error_line{};
    std::optional<std::string> status_line{};
    bool rescan = false;

    // Clears the rescan flag before each toolbar call, so after a frame it tells what that frame
    // alone asked for. The body captures `this`, so the rig has to outlive it.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            rescan = false;
            capture_toolbar(ui, { search, error_line, status_line, rescan, &dialogs });
        };
    }
    // Finds the label in a fresh recording, then gives the pointer one frame over it before
    // clicking. `at` points into `rec`, which must stay alive until the last use. A missing label
    // ends only this helper, not the calling test.
    void click(std::string_view label) {
        const editors::PaintRecording rec = harness.record(body());
        const editors::Shape* at = test::painted_text(rec, label);
        ASSERT_NE(at, nullptr) << label;
        harness.move_to(at->rect.center());
        harness.frame(body());
        harness.click(at->rect.center());
        harness.frames_until_idle(body());
    }
    // One frame that takes the answers given since the last one.
    void answer_frame() { harness.frame(body()); }
    // Title and file name differ on purpose: the notice shows the title "A", while the file keeps
    // its name under Imported/A/a.nam. The temporary stream closes at the end of its statement, so
    // the file is complete on return.
    fs::path capture(const std::string& name, const std::string& title) {
        const fs::path p = config.path() / "chosen" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << test::small_capture(R"("name": ")" + title + R"(", "gear_type": "amp")");
        return p;
    }
};

TEST(CaptureToolbar, OneDialogAtATimeAndAnImportClearsTheErrorDropsTheListAndRescans) {
    ToolbarRig t;
    t.click("Add captures…");
    // The first dialog has no answer yet, so the second click must open nothing; one launch is
    // expected from two clicks.
    t.click("Add captures…");
    EXPECT_EQ(t.dialogs.opened, std::vector<std::string>{ "nam-captures" });
    ASSERT_EQ(t.dialogs.launches.size(), 1u);
    EXPECT_EQ(t.dialogs.launches[0].kind, FileDialogKind::NamCaptures);

    // A list cached first, so that dropping it shows.
    std::shared_ptr<const CaptureLibrary> list;
    // The list may be null at first, so it is polled up to 200 times, 10 ms apart: about two
    // seconds before the check below gives up.
    for (int i = 0; i < 200 && !list; ++i) {
        list = capture_library({}, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(list);
    // Set by hand so that the import has something to clear.
    t.error_line = "an older failure";
    t.dialogs.answer_many("nam-captures", { t.capture("a.nam", "A"), t.capture("b.nam", "B") });
    t.answer_frame();
    EXPECT_FALSE(t.error_line);
    EXPECT_EQ(t.status_line, "Added: A (Amps), B (Amps). Right-click a card to rename it or change its category.");
    EXPECT_TRUE(t.rescan);
    // `list` still owns the old library, so a null here means the cache let go of it, not that the
    // object died.
    EXPECT_EQ(capture_library({}, false), nullptr) << "the cached list is dropped";
    EXPECT_TRUE(fs::exists(t.config.path() / "orvella/nam/Imported/A/a.nam"));

    // A refused import says why, leaves the notice as it was and asks nothing.
    t.click("Add captures…");
    // The "chosen" folder exists already, made by capture() for the files above.
    const fs::path text = t.config.path() / "chosen/text.nam";
    std::ofstream(text) << "no capture";
    t.dialogs.answer_many("nam-captures", { text });
    t.answer_frame();
    ASSERT_TRUE(t.error_line);
    EXPECT_TRUE(t.error_line->starts_with("Not a capture: " + text.string() + ": ")) << *t.error_line;
    const std::string refused = *t.error_line;
    EXPECT_EQ(t.status_line, "Added: A (Amps), B (Amps). Right-click a card to rename it or change its category.");
    EXPECT_FALSE(t.rescan);

    // A cancelled dialog does nothing.
    t.click("Add captures…");
    // An empty answer stands for cancelling. The error from the refused import must survive it,
    // hence the copy in `refused`.
    t.dialogs.answer_many("nam-captures", {});
    t.answer_frame();
    EXPECT_EQ(t.error_line, refused);
    EXPECT_FALSE(t.rescan);
}

TEST(CaptureToolbar, AFolderListedAlreadyStillRescansAndRescanAsksAScan) {
    ToolbarRig t;
    t.click("Add folder…");
    ASSERT_EQ(t.dialogs.launches.size(), 1u);
    EXPECT_EQ(t.dialogs.launches[0].kind, FileDialogKind::NamFolder);
    const fs::path library = t.config.path() / "orvella/nam";
    // The answer has a trailing slash and the expected entry has none. One entry in the result
    // shows that both spellings count as the same folder, and the rescan is asked for even so.
    t.dialogs.answer("nam-folder", fs::path(library.string() + "/"));
    t.answer_frame();
    EXPECT_TRUE(t.rescan);
    EXPECT_EQ(read_capture_folders(CapturePlaces::from_process()), std::vector<fs::path>{ library });

    // A frame without a new answer lowers the flag again, so the later true can only come from the
    // button.
    t.answer_frame();
    EXPECT_FALSE(t.rescan);
    const editors::PaintRecording rec = t.harness.record(t.body());
    const editors::Shape* rescan = test::painted_text(rec, "Rescan");
    ASSERT_NE(rescan, nullptr);
    t.harness.move_to(rescan->rect.center());
    t.harness.frame(t.body());
    // click() isn't used here: it runs frames until idle, and each one clears the flag, so a
    // request lasting one frame could be lost. Stepping by hand lets the check read the frame
    // right after the release.
    t.harness.press(rescan->rect.center());
    t.harness.frame(t.body());
    t.harness.release(rescan->rect.center());
    t.harness.frame(t.body());
    EXPECT_TRUE(t.rescan);
}

} // namespace
} // namespace orvella::ui
