// The Plugins page: the session's switch and its status lines, the scan's
// count, buttons and failed files, and the additional folders with their
// one folder dialog.
#include "windows/preferences/plugins_page.hpp"

#include "support/app_rig.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::testing::Harness;
using std::filesystem::path;

// The return value says whether the list grew. A trailing slash counts for nothing on either side
// of the comparison, and a rejected folder leaves the stored spelling alone: "/home/me/plugins/"
// keeps its slash after "/home/me/plugins" is offered.
TEST(PluginFolders, AFolderListedAlreadyIsNotAddedAgain) {
    std::vector<path> folders{ "/home/me/plugins/", "/opt/clap" };
    EXPECT_FALSE(add_plugin_folder(folders, "/home/me/plugins"));
    EXPECT_FALSE(add_plugin_folder(folders, "/opt/clap/"));
    EXPECT_TRUE(add_plugin_folder(folders, "/usr/lib/vst3"));
    EXPECT_EQ(folders, (std::vector<path>{ "/home/me/plugins/", "/opt/clap", "/usr/lib/vst3" }));
    // The root is nothing but a separator, the edge case for a comparison that overlooks trailing
    // ones. "/opt/clap2" begins with "/opt/clap", so a shared prefix must not pass for equality.
    EXPECT_TRUE(same_folder("/", "/"));
    EXPECT_FALSE(same_folder("/opt/clap", "/opt/clap2"));
}

plugins::FileEntry failed(const char* text) {
    plugins::FileEntry entry;
    entry.result = fail(text);
    return entry;
}

// `body` captures `this`, so a copied or moved rig would go on drawing the one it came from; the
// tests build each rig in place.
struct PageRig {
    Harness h{ { 1000, 900 } };
    UiPrefs prefs = UiPrefs::defaults();
    PluginsPageInputs in{};
    PreferencesReport report{};
    bool changed = false;
    test::ScriptedDialogs dialogs;
    Harness::Body body = [this](editors::Ui& ui) {
        // The report starts empty in each frame, so a scan request lasts only for the frame that
        // made it. `changed` is not reset here: once set it stays true until a test clears it.
        report = {};
        ImGui::SetCursorScreenPos({ 10, 10 });
        ImGui::PushTextWrapPos(980.0f);
        third_party_plugins_section(ui, prefs, in, changed);
        plugin_scan_section(ui, in, report);
        plugin_folders_section(ui, prefs, in, changed, report);
        ImGui::PopTextWrapPos();
    };
    /** Whether a frame shows `text`: painted by the page, or drawn by a
        toolkit widget (the check boxes' labels). */
    bool shows(std::string_view text) {
        // Runs the body once, and a second time only when the recording lacks the text, so
        // `report` may belong to either frame afterwards.
        return test::painted_text(h.record(body), text) != nullptr || !test::drawn_text(h.frame(body), text).empty();
    }
    /** Clicks the first place `text` is drawn; false when it is not. */
    bool click(std::string_view text) {
        const auto places = test::drawn_text(h.frame(body), text);
        if (places.empty())
            return false;
        // `places` holds the top left corners of the text; the small offset moves the pointer onto
        // its first letter.
        h.click({ places[0].x + 3.0f, places[0].y + 5.0f });
        // The widgets take the click in these frames. A scan request may already be wiped by the
        // last of them, which is why `clicked` exists beside this method.
        h.frames_until_idle(body);
        return true;
    }
    /** The report of the frame that takes a click at `text`. */
    PreferencesReport clicked(std::string_view text) {
        const auto places = test::drawn_text(h.frame(body), text);
        EXPECT_FALSE(places.empty()) << text;
        // ASSERT macros need a void function, so the failure is noted by EXPECT and the method
        // leaves by hand before `places[0]` is read.
        if (places.empty())
            return {};
        h.click({ places[0].x + 3.0f, places[0].y + 5.0f });
        PreferencesReport seen;
        // The click is answered in one of the next few frames, and the frame after that empties
        // the report. The copy in `seen` outlives it; with no request it stays empty.
        for (int i = 0; i < 4; ++i) {
            h.frame(body);
            if (report.scan_request)
                seen = report;
        }
        return seen;
    }
};

TEST(PluginsPage, TheSessionSwitchAndItsStatusLines) {
    PageRig r;
    r.in.enabled_this_session = false;
    EXPECT_TRUE(r.shows("Third-party plugins are disabled for this session."));
    // The stored preference is untouched here, so a session that merely runs without plugins asks
    // for no restart.
    EXPECT_FALSE(r.shows("Restart Orvella to apply."));
    // `clicked` also fails when the label is not drawn, so both buttons must stay visible while
    // they are refused.
    EXPECT_FALSE(r.clicked("Scan for new plugins").scan_request) << "no scan while disabled";
    EXPECT_FALSE(r.clicked("Rescan everything").scan_request);

    PageRig e;
    EXPECT_FALSE(e.shows("Third-party plugins are disabled for this session."));
    ASSERT_TRUE(e.click("Disable third-party plugins"));
    EXPECT_TRUE(e.prefs.disable_plugins);
    EXPECT_TRUE(e.changed);
    EXPECT_TRUE(e.shows("Restart Orvella to apply."));
    // Ticking set the preference against the running session; unticking brings the two together
    // again, and the restart line goes.
    ASSERT_TRUE(e.click("Disable third-party plugins"));
    EXPECT_FALSE(e.prefs.disable_plugins);
    EXPECT_FALSE(e.shows("Restart Orvella to apply."));
    EXPECT_EQ(e.clicked("Scan for new plugins").scan_request, PluginScanRequest::ScanNew);
    EXPECT_EQ(e.clicked("Rescan everything").scan_request, PluginScanRequest::RescanAll);
    e.in.scan_progress = 0.5f;
    EXPECT_FALSE(e.clicked("Scan for new plugins").scan_request) << "one scan at a time";
}

TEST(PluginsPage, TheCountAndTheFailedFilesInPathOrder) {
    PageRig r;
    EXPECT_TRUE(r.shows("0 plugin(s) found"));
    EXPECT_FALSE(r.shows("could not be loaded"));

    plugins::Database db;
    plugins::FileEntry two;
    // The count adds up plugins, not files: 2 in a.clap and 1 in z.vst3 make 3. The three failed
    // entries add nothing to it and are counted on their own line.
    two.result = std::vector<plugins::PluginDescriptor>(2);
    plugins::FileEntry one;
    one.result = std::vector<plugins::PluginDescriptor>(1);
    db.files.emplace("/p/a.clap", two);
    db.files.emplace("/p/z.vst3", one);
    db.files.emplace("/p/text.clap", failed("not a shared library"));
    db.files.emplace("/p/cut.so", failed("file too short"));
    db.files.emplace("/p/none.clap", failed("no clap_entry"));
    r.in.database = &db;
    EXPECT_TRUE(r.shows("3 plugin(s) found"));
    EXPECT_TRUE(r.shows("3 file(s) could not be loaded"));
    const char* lines[] = { "/p/cut.so: file too short", "/p/none.clap: no clap_entry",
                            "/p/text.clap: not a shared library" };
    // The shapes found below point into this recording, so it has to outlive the loop.
    const editors::PaintRecording rec = r.h.record(r.body);
    float last = 0.0f;
    for (const char* line : lines) {
        const editors::Shape* at = test::painted_text(rec, line);
        ASSERT_TRUE(at) << line;
        EXPECT_GT(at->rect.min.y, last) << line;
        last = at->rect.min.y;
    }
}

TEST(PluginsPage, FoldersComeFromOneDialogAndRemovingAsksForNoScan) {
    PageRig r;
    r.in.dialogs = &r.dialogs;
    r.prefs.plugin_dirs = { "/home/me/plugins" };
    ASSERT_TRUE(r.click("Add folder"));
    // The first dialog is still unanswered, so this click lands on the button but opens nothing.
    ASSERT_TRUE(r.click("Add folder"));
    EXPECT_EQ(r.dialogs.opened, (std::vector<std::string>{ "plugin-folder" })) << "one dialog waits";

    // Cancelled: nothing changes.
    r.dialogs.answer("plugin-folder", std::nullopt);
    r.h.frame(r.body);
    EXPECT_FALSE(r.changed);
    // Listed already: nothing changes.
    r.dialogs.answer("plugin-folder", path("/home/me/plugins/"));
    r.h.frame(r.body);
    EXPECT_FALSE(r.changed);
    EXPECT_FALSE(r.report.scan_request);
    EXPECT_EQ(r.prefs.plugin_dirs.size(), 1u);
    // A new one: appended, and the next scan looks into it.
    r.dialogs.answer("plugin-folder", path("/usr/lib/vst3"));
    r.h.frame(r.body);
    EXPECT_TRUE(r.changed);
    // Read straight after the frame that took the answer, since another frame would empty the
    // report.
    EXPECT_EQ(r.report.scan_request, PluginScanRequest::ScanNew);
    EXPECT_EQ(r.prefs.plugin_dirs, (std::vector<path>{ "/home/me/plugins", "/usr/lib/vst3" }));

    r.changed = false;
    // Both folders have a "Remove"; the click goes to the first one drawn, so the first folder
    // leaves the list.
    EXPECT_FALSE(r.clicked("Remove").scan_request);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.prefs.plugin_dirs, (std::vector<path>{ "/usr/lib/vst3" }));
}

} // namespace
} // namespace orvella::ui
