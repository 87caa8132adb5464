// Compiled into the test programs whose code reads and writes the user's own
// folders. Before any test runs, HOME and the XDG folders point into one
// folder of this process, removed at its exit: a test that names no folder
// of its own, a fixture's variable put back, or a worker still running after
// its test, then all land there, never in the configuration of whoever runs
// the tests. A fixture that wants a fresh folder still sets its own.

#include "orvella/testing/temp_dir.hpp"

#include <cstdlib>

namespace {

struct PrivateUserFolders {
    orvella::testing::TempDir root{};

    PrivateUserFolders() {
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    }
};

const PrivateUserFolders k_private_user_folders{};

} // namespace
