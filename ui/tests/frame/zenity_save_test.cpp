// The save dialog as the user meets it: zenity on a private X server with a
// window manager, answered by keys pressed through xdotool.
#include "support/app_rig.hpp"

#include "orvella/ui/dialogs/zenity_dialogs.hpp"
#include "orvella/testing/working_folder.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::AppRig;

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t end = rest.find(':');
        if (::access((fs::path(std::string(rest.substr(0, end))) / program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

/** xdotool with these arguments, to its end.  */
void xdotool(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string program = "xdotool";
    argv.push_back(program.data());
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        ;
}

/** On a thread of its own: waits for the dialog titled "Save project",
    brings it forward and runs xdotool once per list of `presses`. They go
    in runs of their own: chained behind the search they would be sent to
    the window as events that the toolkit ignores. */
std::thread answer_save_dialog(std::vector<std::vector<std::string>> presses) {
    return std::thread([presses = std::move(presses)] {
        xdotool({ "search", "--sync", "--onlyvisible", "--name", "^Save project$", "windowactivate", "--sync" });
        std::this_thread::sleep_for(500ms); // the dialog takes keys once it has drawn
        for (const auto& press : presses)
            xdotool(press);
    });
}

/** Polls the App's dialogs frame by frame until the save dialog is gone. */
bool poll_until_answered(App& app, FileDialogs& dialogs) {
    const auto until = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < until) {
        app.poll_file_dialogs();
        if (!dialogs.waiting("save-project") && dialogs.open_dialog_count() == 0)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(ZenitySaveDialog, TheProjectIsSavedWhereTheUserAnswered) {
    if (!on_path("zenity") || !on_path("xdotool"))
        GTEST_SKIP() << "zenity or xdotool is not installed (scripts/install-deps)";
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    editors::testing::WindowManager wm;
    if (!wm.running())
        GTEST_SKIP() << "openbox is not installed";
    setenv("NO_AT_BRIDGE", "1", 1);

    AppRig r;
    auto dialogs = std::make_shared<FileDialogService>(
        FileDialogService::Options{ std::make_shared<ZenityDialogs>(), 200ms, {} });
    r.adjust = [&](AppStart& start) { start.file_dialogs = dialogs; };
    // A name no shell could pass unquoted, and one an option parser would
    // take for an option.
    const std::string odd = "-my \"odd\" 'song'";
    Document doc = r.untitled();
    doc.history.edit("Rename", std::nullopt, [&](Project& p) { p.name = odd; });
    App app = r.make(std::move(doc));
    editors::Ui ui;
    const fs::path folder = r.dir.path() / "desk";
    fs::create_directories(folder);
    // The dialog's own starting place.
    const orvella::testing::WorkingFolder in(folder);

    // The proposed name, taken as it is.
    app.run_action(ui, Action::SaveAs);
    std::thread keys = answer_save_dialog({ { "key", "Return" } });
    ASSERT_TRUE(poll_until_answered(app, *dialogs));
    keys.join();
    const fs::path first = folder / odd / (odd + ".kesto");
    ASSERT_TRUE(app.document()->path);
    EXPECT_EQ(*app.document()->path, first);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(app.document()->unsaved());
    EXPECT_EQ(app.error_message(), std::nullopt);

    // A name typed over it.
    const std::string typed = "-take \"two\" it's";
    app.run_action(ui, Action::SaveAs);
    keys = answer_save_dialog({ { "key", "ctrl+a" }, { "type", "--delay", "40", "--", typed }, { "key", "Return" } });
    ASSERT_TRUE(poll_until_answered(app, *dialogs));
    keys.join();
    const fs::path second = folder / typed / (typed + ".kesto");
    EXPECT_EQ(*app.document()->path, second);
    EXPECT_TRUE(fs::exists(second));

    // Escape: nothing chosen, nothing saved.
    app.run_action(ui, Action::SaveAs);
    keys = answer_save_dialog({ { "key", "Escape" } });
    ASSERT_TRUE(poll_until_answered(app, *dialogs));
    keys.join();
    EXPECT_EQ(*app.document()->path, second);
    EXPECT_EQ(dialogs->slot_count(), 0u);
}

} // namespace
} // namespace orvella::ui
