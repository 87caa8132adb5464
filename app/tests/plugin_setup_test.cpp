/*
 * Checks the paths derived from one profile folder, the plug-in switches, and the path of the
 * running program. The profile can be set once per process, so the path and plug-in checks share a
 * single test that sets it first and then calls prepare_plugins and reads plugin_loading for each
 * case.
 */
#include "app_paths.hpp"
#include "plugin_setup.hpp"
#include "orvella/core/folders.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// One test sets the process-wide profile: every path below then follows it.
TEST(StartUpPaths, FollowTheProfileAndPluginSetUpFollowsItsSwitches) {
    // Asserted, so nothing below runs against another profile if this fails.
    ASSERT_TRUE(set_profile_folder("/p"));
    EXPECT_FALSE(set_profile_folder("/q")) << "the profile is set once";

    EXPECT_EQ(preferences_path(), fs::path("/p/config/orvella/preferences.toml"));
    EXPECT_EQ(log_file_path(), fs::path("/p/state/orvella/orvella.log"));
    EXPECT_EQ(plugin_database_path(), fs::path("/p/cache/orvella/plugins.json"));
    EXPECT_EQ(untitled_peaks_folder(), fs::path("/p/cache/orvella/peaks"));
    EXPECT_EQ(recovery_folder(), fs::path("/p/data/orvella/recovery"));
    EXPECT_EQ(recordings_folder(), fs::path("/p/data/orvella/recordings"));
    EXPECT_EQ(plugin_marker_folder(), fs::path("/p/data/orvella"));

    struct Case {
        bool sandbox, disable_plugins, command_line_switch;
        bool host_set, allowed;
    };
    const Case cases[] = {
        { true, false, false, true, true },
        { false, false, false, false, true },
        { false, true, false, false, false },
        { true, false, true, true, false }, // the window switch wins over the preferences
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.sandbox << c.disable_plugins << c.command_line_switch);
        // Each call must replace the state the last one left: the first case sets a sandbox host
        // and the second, in the same process, expects none.
        const auto database = prepare_plugins(c.sandbox, c.disable_plugins, c.command_line_switch);
        EXPECT_EQ(database, plugins::Database{}) << "nothing was scanned under the profile";
        const auto loading = plugin_loading();
        EXPECT_EQ(loading.sandbox_host.has_value(), c.host_set);
        if (c.host_set) {
            // The sandbox host is this same executable, so the expected path is read at run time.
            EXPECT_EQ(loading.sandbox_host, current_exe());
        }
        EXPECT_EQ(loading.third_party_allowed, c.allowed);
    }
}

TEST(StartUpPaths, CurrentExeIsThisTestProgram) {
    const auto exe = current_exe();
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->filename(), "orvella_app_tests");
    EXPECT_TRUE(fs::exists(*exe));
}

} // namespace
} // namespace orvella::app
