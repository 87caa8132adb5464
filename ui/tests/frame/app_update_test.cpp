// The update check through the real App in a window on a private X server,
// against a local HTTPS site: consent and the daily schedule, the question,
// and the update window for each kind of installation.
#include "support/local_site.hpp"
#include "support/fake_environment.hpp"
#include "support/window_rig.hpp"

#include "windows/update_window/update_state.hpp"
#include "windows/update_window/update_window.hpp"

#include <fstream>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/** A run whose probe and environment the test decides. */
struct UpdateRig {
    // Declared first so that it is destroyed last: members go in reverse order, and the app inside
    // t must be gone before the server it talks to.
    LocalSite site{};
    // These three keep the packaging variables of the machine running the tests out of the app's
    // view. A test that wants one sets it after the rig is built, as the Flatpak case does.
    ScopedEnv no_flatpak{ "FLATPAK_ID", std::nullopt };
    ScopedEnv no_snap{ "SNAP", std::nullopt };
    ScopedEnv no_appimage{ "APPIMAGE", std::nullopt };
    // Filled by the open_address callback from the constructor, in the order the app asks, so a
    // test can check both the address and how often it was opened.
    std::vector<std::string> opened{};
    // An optional because the window must not be built with the other members: the constructor
    // first sets the install paths and the server's answer, then emplaces it.
    std::optional<WindowRig> t{};

    // Consent has three states: unset means the question has not been answered, false that it was
    // refused, true that the check may run. The second argument is the UTC day of the last check,
    // the third the kind of installation the app is to believe it is.
    explicit UpdateRig(std::optional<bool> consent, std::optional<std::string> checked = std::nullopt,
                       std::optional<Installation> forced = std::nullopt) {
        // These paths are set through a free function and not through the window, so they have to
        // be in place before the app is built and cleared again afterwards.
        InstallPaths paths;
        paths.forced = forced;
        set_install_paths(paths);
        // The default answer offers a version above the running 0.2.0. Tests that need another
        // answer replace it after construction and before they ask for their first frame.
        site.server.answer("/releases/latest.json", { 200, site.release_json("0.3.0") });
        t.emplace(editors::Vec2{ 1000, 640 }, [&](AppRig& r) {
            // The inner lambda is stored in the AppRig, so it copies consent and checked instead
            // of referring to the constructor's arguments. It also keeps this, as does the address
            // callback, so the rig must stay where it was built.
            r.adjust = [this, consent, checked](AppStart& start) {
                start.prefs.check_updates = consent;
                start.prefs.updates_checked = checked;
                start.open_address = [this](const std::string& a) { opened.push_back(a); };
            };
        });
    }
    // Puts the default paths back, or the next test would inherit this rig's kind of installation.
    // The body runs before the members are destroyed, so the app still exists at this point.
    ~UpdateRig() { set_install_paths({}); }

    WindowRig& w() { return *t; }
    /** Frames until the check's answer came (or a few seconds passed). */
    void until_answered() {
        // The receiver is tested before the first frame, so a call made before the check has begun
        // returns at once; callers draw frames first. The limit is 300 rounds of 10 ms, 3 seconds
        // plus drawing time, and reaching it is not reported, so callers check the result
        // themselves.
        for (int i = 0; i < 300 && w().app->update_state().receiver; ++i) {
            w().frame();
            std::this_thread::sleep_for(10ms);
        }
    }
    /** Shows the window for a release found on the site. */
    void open_window(std::string version = "0.3.0") {
        App& app = *w().app;
        // Writes by hand the state a successful check leaves, so that tests with consent refused
        // can reach the window without a request. The third field is the release's own page, which
        // the installation kind Other opens.
        app.update_state().available = Release{ version, "2026-12-01", site.server.address() + "/releases/v" };
        app.status().newer_version = version;
        app.status().update_window_open = true;
        w().frame(2);
    }
};

TEST(AppUpdate, NoRequestWithoutConsentOrUnderASandbox) {
    // An unanswered question has to keep the app as silent as a refusal does, so both run through
    // the same check.
    for (std::optional<bool> consent : { std::optional<bool>{}, std::optional<bool>{ false } }) {
        UpdateRig u(consent);
        if (!u.w().ready())
            GTEST_SKIP() << u.w().error;
        // Unset consent raises the question; Escape answers it "no".
        u.w().frame(5);
        EXPECT_EQ(u.site.server.all_requests(), 0);
    }
    UpdateRig u(true);
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    // Comes after the rig because the rig's own member takes the same variable away. Being
    // declared later, it also leaves scope first, so the two undo their changes in the right
    // order.
    ScopedEnv flatpak("FLATPAK_ID", "");
    u.w().frame(5);
    EXPECT_EQ(u.site.server.all_requests(), 0);
    EXPECT_FALSE(u.w().app->update_state().check_started) << "the probe runs again on later frames";
}

TEST(AppUpdate, OneRequestAUtcDayTodayRecordedEvenWhenTheCheckFails) {
    {
        // The braces end this rig before the second one is built. Otherwise its destructor would
        // clear the process-wide install paths while the second app is running.
        UpdateRig u(true);
        if (!u.w().ready())
            GTEST_SKIP() << u.w().error;
        // The body still describes a newer release, so a notice would mean that the status 404 had
        // been ignored.
        u.site.server.answer("/releases/latest.json", { 404, u.site.release_json("0.3.0") });
        u.w().frame(2);
        u.until_answered();
        // Several frames have passed by now, and a failed check must not be tried again on each of
        // them.
        EXPECT_EQ(u.site.server.requests("/releases/latest.json"), 1);
        // An assertion that stops the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(u.w().r.saved_ui.empty());
        EXPECT_EQ(u.w().r.saved_ui.back().updates_checked, utc_date_today());
        EXPECT_FALSE(u.w().app->status().newer_version);
    }
    // A second run on the same day asks nothing.
    UpdateRig again(true, utc_date_today());
    again.w().frame(5);
    EXPECT_EQ(again.site.server.all_requests(), 0);
}

TEST(AppUpdate, ANewerReleaseShowsItsNoticeAndAnOlderOneNothing) {
    // One version above the running 0.2.0, one equal to it and one below: a notice needs a
    // strictly newer release, not just a different one.
    for (const char* version : { "0.3.0", "0.2.0", "0.1.9" }) {
        SCOPED_TRACE(version);
        UpdateRig u(true);
        if (!u.w().ready())
            GTEST_SKIP() << u.w().error;
        u.site.server.answer("/releases/latest.json", { 200, u.site.release_json(version) });
        u.w().frame(2);
        u.until_answered();
        u.w().frame(2);
        const bool newer = std::string_view(version) == "0.3.0";
        // The status area's notice reads "Version {version} available".
        EXPECT_EQ(u.w().app->status().newer_version, newer ? std::optional<std::string>("0.3.0") : std::nullopt);
        // The status notice and the stored release must agree, since the update window is opened
        // from the first and filled from the second.
        EXPECT_EQ(u.w().app->update_state().available.has_value(), newer);
    }
}

TEST(AppUpdate, TheQuestionWaitsForTheSetupAndStoresItsAnswer) {
    {
        UpdateRig u(std::nullopt);
        if (!u.w().ready())
            GTEST_SKIP() << u.w().error;
        // Either argument alone holds the question back; it is painted once both are false. The
        // three calls go through one flag, then the other, then neither.
        u.w().app->set_setup_window(false, true);
        EXPECT_FALSE(u.w().paints("New versions"));
        u.w().app->set_setup_window(true, false);
        EXPECT_FALSE(u.w().paints("New versions"));
        u.w().app->set_setup_window(false, false);
        EXPECT_TRUE(u.w().paints("New versions"));
        u.w().key(editors::Key::Escape);
        u.w().frame(3);
        // The answer is stored as false, not left unset, which is what separates a refusal from a
        // question still open.
        EXPECT_EQ(u.w().app->prefs().check_updates, false);
        ASSERT_FALSE(u.w().r.saved_ui.empty());
        EXPECT_EQ(u.w().r.saved_ui.back().check_updates, false);
    }
    {
        UpdateRig u(std::nullopt);
        u.w().frame(2);
        // In a window 1000 by 640 this point is 3 points from the left edge at half height, well
        // beside the question in the middle.
        u.w().click({ 3, 320 }); // the backdrop
        EXPECT_EQ(u.w().app->prefs().check_updates, false);
    }
    UpdateRig u(std::nullopt);
    u.w().frame(2);
    // Consent given while the app runs has to start the check in the same run, without a restart.
    ASSERT_TRUE(u.w().click_text("Check once a day"));
    EXPECT_EQ(u.w().app->prefs().check_updates, true);
    u.until_answered();
    EXPECT_EQ(u.site.server.requests("/releases/latest.json"), 1) << "the check starts on the next frame";
    EXPECT_FALSE(u.w().paints("New versions"));
}

TEST(AppUpdate, ThePackageKindsGiveACommandOrALink) {
    {
        // Consent is refused so that no check interferes; open_window supplies the release.
        UpdateRig u(false, std::nullopt, Installation{ InstallKind::Deb, true });
        if (!u.w().ready())
            GTEST_SKIP() << u.w().error;
        u.open_window();
        // One recording serves all the checks below, so they describe the same frame and not five
        // different ones.
        const editors::PaintRecording rec = u.w().record();
        EXPECT_TRUE(WindowRig::painted(rec, "Version 0.3.0 available"));
        EXPECT_TRUE(WindowRig::painted(rec, "sudo apt update && sudo apt upgrade"));
        EXPECT_TRUE(WindowRig::painted(rec, "Close"));
        // With a command to run by hand there is nothing to postpone or fetch, so the single way
        // out is Close.
        EXPECT_FALSE(WindowRig::painted(rec, "Later"));
        EXPECT_FALSE(WindowRig::painted(rec, "Download"));
        ASSERT_TRUE(u.w().click_text("Copy"));
        EXPECT_STREQ(ImGui::GetClipboardText(), "sudo apt update && sudo apt upgrade");
        EXPECT_TRUE(u.w().app->status().update_window_open) << "Copy leaves the window open";
        ASSERT_TRUE(u.w().click_text("Close"));
        EXPECT_FALSE(u.w().app->status().update_window_open);
        EXPECT_TRUE(u.w().app->update_state().available) << "the notice stays";
    }
    // For each kind of installation, the label of the button and the path it opens, which the test
    // appends to the site's address.
    struct Case {
        Installation install;
        const char* button;
        std::string link;
    };
    // Rpm and AppImage open a fixed path for their package. Other opens the page named in the
    // release itself, the address plus /releases/v that open_window put there.
    for (const Case& c : { Case{ { InstallKind::Rpm, false }, "Download", "/get/rpm" },
                           Case{ { InstallKind::AppImage, false }, "Download", "/get/appimage" },
                           Case{ { InstallKind::Other, false }, "Open the download page", "/releases/v" } }) {
        SCOPED_TRACE(c.link);
        UpdateRig u(false, std::nullopt, c.install);
        u.open_window();
        ASSERT_TRUE(u.w().click_text(c.button));
        // Stops the test on failure because element 0 is read next, and also shows that one click
        // opens one address.
        ASSERT_EQ(u.opened.size(), 1u);
        EXPECT_EQ(u.opened[0], u.site.server.address() + c.link);
        EXPECT_TRUE(u.w().app->status().update_window_open);
        EXPECT_TRUE(u.w().paints("Later"));
    }
}

/** An `xdg-open` on PATH that writes its arguments, one a line. */
struct RecordingOpener {
    // The order of the members matters: log is built from bin, and on destruction PATH is restored
    // before the folder it points to is removed.
    orvella::testing::TempDir bin{};
    fs::path log = bin.path() / "opened.txt";
    std::optional<ScopedEnv> path{};
    RecordingOpener() {
        const fs::path script = bin.path() / "xdg-open";
        // The script writes to a temporary name and then renames it. The log therefore appears
        // complete, which wait_for_log needs because it looks just for the file's existence.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log.string()
                              << ".tmp'\nmv '" << log.string() << ".tmp' '" << log.string() << "'\n";
        // Without the execute permission the search along PATH would pass over the script.
        fs::permissions(script, fs::perms::owner_all);
        const char* old = std::getenv("PATH");
        // Placed in front, so this script is found before an xdg-open of the machine. The old
        // value has to stay behind it because the script itself calls mv; with PATH unset, the
        // usual two folders stand in.
        path.emplace("PATH", bin.path().string() + ":" + (old ? old : "/usr/bin:/bin"));
    }
    std::string wait_for_log() {
        // The script runs in a process of its own and may finish after the click has returned, so
        // this waits up to 500 times 10 ms, 5 seconds.
        for (int i = 0; i < 500 && !fs::exists(log); ++i)
            std::this_thread::sleep_for(10ms);
        return file_bytes(log);
    }
};

TEST(AppUpdate, TheInstallerIsDownloadedCheckedAndOpenedBeforeTheQuit) {
    orvella::testing::TempDir tmp;
    // Sends the download into the test's own folder; the paths expected below start there. The
    // folder is declared first and so outlives both rounds.
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    const std::string file = "installer bytes";
    for (const bool unsaved : { false, true }) {
        SCOPED_TRACE(unsaved);
        UpdateRig u(false, std::nullopt, Installation{ InstallKind::Installer, false });
        if (!u.w().ready())
            GTEST_SKIP() << u.w().error;
        RecordingOpener opener;
        Sha256 d;
        // The digest is taken over the same bytes the server hands out, so the download passes its
        // check.
        d.add(std::as_bytes(std::span(file.data(), file.size())));
        // A line of the usual checksum format: the digest in hex, two spaces, the file name. The
        // name in this line is the one the installer is saved under, since the address it comes
        // from is just /get/windows.
        u.site.server.answer("/get/checksums", { 200, d.hex() + "  orvella-0.3.0-setup.exe\n" });
        u.site.server.answer("/get/windows", { 200, file });
        // Touching the document makes it unsaved, so in this round the quit has to stop at a
        // question.
        if (unsaved)
            touch(*u.w().app->document());
        u.open_window();
        ASSERT_TRUE(u.w().click_text("Download and install"));
        // There is no frame call in this loop: it relies on paints to draw the frames in which the
        // app notices that the download has ended.
        for (int i = 0; i < 300 && !u.w().paints("Downloaded and checked."); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(std::holds_alternative<DownloadDone>(u.w().app->update_state().download));
        ASSERT_TRUE(u.w().click_text("Install now"));
        // The trailing newline comes from the script, which prints one argument a line. The
        // equality thus also proves that the path was the sole argument.
        EXPECT_EQ(opener.wait_for_log(), (tmp.path() / "Orvella-update" / "orvella-0.3.0-setup.exe").string() + "\n");
        EXPECT_FALSE(u.w().app->status().update_window_open);
        // The installer has been started in both rounds. With a clean document the app then asks
        // to close; with an unsaved one the request is kept pending instead.
        EXPECT_EQ(u.w().app->close_requested(), !unsaved);
        EXPECT_EQ(u.w().app->pending_request().has_value(), unsaved) << "the unsaved-changes dialog holds the quit";
    }
}

TEST(AppUpdate, ARefusedDownloadShowsItsMessageAndACancelGoesBackToIdle) {
    orvella::testing::TempDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    UpdateRig u(false, std::nullopt, Installation{ InstallKind::Installer, false });
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    // A SHA-256 digest has 64 hex digits, so 00 matches no file and the download must be refused.
    u.site.server.answer("/get/checksums", { 200, "00  orvella-0.3.0.exe\n" });
    u.site.server.answer("/get/windows", { 200, "bytes" });
    u.open_window();
    ASSERT_TRUE(u.w().click_text("Download and install"));
    const std::string refused = "The download does not match the release: it was not kept";
    for (int i = 0; i < 300 && !u.w().paints(refused); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(u.w().paints("Try again"));
    EXPECT_TRUE(u.w().paints("Download in the browser"));

    // Replaces the quick answer, so that the second attempt runs long enough for its Cancel button
    // to be seen and pressed. The wrong checksum stays in place, so this download could not end as
    // accepted either.
    Answer slow{ 200, std::string(4096, 'q') };
    slow.announce_length = false;
    slow.trickle = 512;
    u.site.server.answer("/get/windows", slow);
    ASSERT_TRUE(u.w().click_text("Try again"));
    for (int i = 0; i < 300 && !u.w().paints("Cancel"); ++i)
        std::this_thread::sleep_for(10ms);
    {
        // No announced length: the bar's fraction is 0, over "0 MB".
        const auto* running = std::get_if<DownloadRunning>(&u.w().app->update_state().download);
        // The pointer leads into the variant that holds the download's state and is valid just
        // while that state is running. The braces end its use before Cancel replaces the state.
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(running->progress->total.load(), 0u);
        EXPECT_EQ(download_fraction(running->progress->received.load(), 0), 0.0f);
    }
    ASSERT_TRUE(u.w().click_text("Cancel"));
    EXPECT_TRUE(std::holds_alternative<DownloadIdle>(u.w().app->update_state().download));
    EXPECT_FALSE(u.w().app->status().update_window_open);
    // The state is idle as soon as Cancel is clicked, while the partial file is written by the
    // download on its own time, so the test waits up to 3 seconds for it.
    for (int i = 0; i < 300 && !fs::exists(tmp.path() / "Orvella-update" / "download.part"); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(tmp.path() / "Orvella-update" / "download.part"));
    u.open_window();
    EXPECT_TRUE(u.w().paints("Download and install")) << "reopened, the idle buttons again";
}

TEST(UpdateWindowText, TheProgressOfAnUnknownLengthIsAnEmptyBar) {
    // A total of 0 means the length is not known; the fraction is then 0 instead of a division by
    // zero.
    EXPECT_EQ(download_fraction(5'000'000, 0), 0.0f);
    // A megabyte is 1,000,000 bytes here, rounded to the nearest: 5,400,000 gives 5, and 1,600,000
    // in the last line gives 2.
    EXPECT_EQ(download_progress_text(5'400'000, 0), "5 / 0 MB");
    EXPECT_EQ(download_fraction(5'000'000, 10'000'000), 0.5f);
    // Twice the announced length would be 2.0; the fraction stops at 1 so the bar cannot run past
    // its end.
    EXPECT_EQ(download_fraction(20'000'000, 10'000'000), 1.0f);
    EXPECT_EQ(download_progress_text(1'600'000, 10'000'000), "2 / 10 MB");
}

} // namespace
} // namespace orvella::ui::test
