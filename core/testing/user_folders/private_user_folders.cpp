// Compiled into the test programs whose code reads and writes the user's own
// folders. Before any test runs, HOME and the XDG folders point into one
// folder of this process, removed at its exit: a test that names no folder
// of its own, a fixture's variable put back, or a worker still running after
// its test, then all land there, never in the configuration of whoever runs
// the tests. A fixture that wants a fresh folder still sets its own.

#include "orvella/testing/temp_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

struct PrivateUserFolders {
    orvella::testing::TempDir root{};

    PrivateUserFolders() {
        constexpr std::pair<const char*, const char*> folders[] = { { "HOME", "home" },
                                                                    { "XDG_CONFIG_HOME", "config" },
                                                                    { "XDG_DATA_HOME", "data" },
                                                                    { "XDG_CACHE_HOME", "cache" },
                                                                    { "XDG_STATE_HOME", "state" } };
        for (const auto& [name, folder] : folders) {
            // Made now: the window manager and servers the tests start change
            // into the home folder and complain when it is missing.
            std::error_code ignored;
            std::filesystem::create_directories(root / folder, ignored);
            ::setenv(name, (root / folder).c_str(), 1);
        }
    }
};

const PrivateUserFolders k_private_user_folders{};

} // namespace
