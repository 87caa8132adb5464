/*
 * Checks the refusal of Windows binaries, the program's own path, the sandbox host setting and the
 * switch that turns real-time scheduling off. Two of the tests run a probe program as a child,
 * because they need a process whose file can be replaced or whose environment differs from that of
 * the test itself. They compare what the child prints.
 */
#include "orvella/core/realtime_priority.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include "orvella/testing/temp_dir.hpp"
#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace orvella::plugins {
namespace {

namespace fs = std::filesystem;

// The stream closes on return, so the bytes are on disk before the caller checks the file.
void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

TEST(PluginSettings, WindowsBinariesAreRefusedBeforeLoading) {
    orvella::testing::TempDir dir;
    struct Case {
        std::string name;
        std::optional<std::string> bytes;  // none: no file
        bool refused;
    };
    // A file is refused only if it has at least four bytes and starts with "MZ", so "MZab" is
    // refused and "MZx" is not. An empty or absent file passes this check. The first row gives a
    // length because its text holds a zero byte, and the ELF literal is split so that the E is not
    // read as part of the hex escape.
    const Case cases[] = {
        { "dll", std::string("MZ\x90\x00 rest of the header", 22), true },
        { "four", "MZab", true },
        { "two", "MZ", false },
        { "three", "MZx", false },
        { "elf", "\x7f" "ELF\x02\x01\x01", false },
        { "empty", "", false },
        { "absent", std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        if (c.bytes)
            write_bytes(file, *c.bytes);
        auto status = reject_windows_binary(file);
        EXPECT_EQ(!status, c.refused);
        if (!status) {
            EXPECT_EQ(status.error().message, "this is a Windows plugin, it cannot run on Linux");
        }
    }
}

TEST(PluginSettings, ProgramPathFollowsAReplacedOrRemovedFile) {
    orvella::testing::TempDir dir;
    const fs::path probe = dir / "probe";
    fs::copy_file(ORVELLA_EXE_PROBE, probe);
    {
        // The child waits for the line "go" before it reports, so the file can be swapped while it
        // runs.
        testing::ChildProcess child(probe, {});
        ASSERT_TRUE(child.started());
        // An update installs a new file under the same name while we run.
        fs::copy_file(ORVELLA_EXE_PROBE, dir / "probe.new");
        // A rename puts a new file under the name and leaves the running one without a name. Linux
        // then reports the old path with " (deleted)" added, which must not show while a file
        // exists there.
        fs::rename(dir / "probe.new", probe);
        child.write_line("go");
        EXPECT_EQ(child.read_all(), probe.string() + "\n");
    }
    {
        testing::ChildProcess child(probe, {});
        ASSERT_TRUE(child.started());
        fs::remove(probe);
        child.write_line("go");
        EXPECT_EQ(child.read_all(), probe.string() + " (deleted)\n") << "nothing better exists: the path as reported";
    }
    auto self = current_exe();
    ASSERT_TRUE(self);
    EXPECT_EQ(self->filename(), "orvella_plugins_tests");
}

TEST(PluginSettings, SandboxHostIsACopyOfTheLastSetting) {
    set_sandbox_host(fs::path("/opt/orvella/bin/orvella"));
    EXPECT_EQ(sandbox_host(), fs::path("/opt/orvella/bin/orvella"));
    set_sandbox_host(std::nullopt);
    EXPECT_EQ(sandbox_host(), std::nullopt);
}

// One child process per value: the switch is read once per process.
TEST(RealtimePriority, SwitchIsReadOncePerProcess) {
    struct Case {
        std::optional<std::string> value;  // none: unset
        bool off;
    };
    // Of these values only "0" and no value at all leave real-time scheduling on; an empty string
    // turns it off.
    const Case cases[] = {
        { std::string("0"), false }, { std::nullopt, false }, { std::string("1"), true },
        { std::string(""), true },   { std::string("yes"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : std::string("unset"));
        // The variable is removed explicitly for the unset row, since the child could otherwise
        // inherit one from the test's own environment.
        std::vector<std::string> env, unset;
        if (c.value)
            env.push_back("ORVELLA_NO_REALTIME=" + *c.value);
        else
            unset.push_back("ORVELLA_NO_REALTIME");
        testing::ChildProcess child(ORVELLA_EXE_PROBE, { "realtime" }, env, unset);
        ASSERT_TRUE(child.started());
        std::string out = child.read_all();
        if (c.off) {
            EXPECT_EQ(out, "real-time scheduling is off\nunchanged\n");
        } else {
            // Asked of the system: granted where the user may raise
            // priorities, else the system's own refusal.
            EXPECT_TRUE(out == "granted\nunchanged\n" ||
                        out == "Operation not permitted (os error 1)\nunchanged\n")
                << out;
        }
    }
}

} // namespace
} // namespace orvella::plugins
