#include "orvella/testing/temp_dir.hpp"

#include "orvella/testing/child_program.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace orvella::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_child = "ORVELLA_TEMP_DIR_CHILD";

// Run inside the program the test below starts, never on its own: a death
// test's child that makes a folder and ends without unwinding, and a forked
// child that makes one and exits, its statics' destructors running, while
// its parent goes on.
TEST(TempDirChild, EndsWithoutUnwinding) {
    if (std::getenv(k_child) == nullptr)
        GTEST_SKIP() << "started by TempDir.NothingOutlivesItsProgram";
    const TempDir parent;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const TempDir dir;
            std::ofstream(dir / "take.wav") << "left behind";
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const TempDir dir;
        std::ofstream(dir / "take.wav") << "left behind";
        std::exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(fs::is_directory(parent.path())) << "a forked child's exit took its parent's folder";
    const TempDir after;
    EXPECT_TRUE(fs::is_directory(after.path()));
}

// The program run with its temporary folder pointed at a folder of this
// test: once it has ended, whatever its tests and their children made is
// gone from there.
TEST(TempDir, NothingOutlivesItsProgram) {
    const TempDir here, logs;
    const fs::path log = logs / "child.log";
    const int status = run_program_logged(
        { "/proc/self/exe", "--gtest_filter=TempDirChild.EndsWithoutUnwinding" },
        environment_with({ "TMPDIR=" + here.path().string(), std::string(k_child) + "=1" },
                         { "ORVELLA_TEST_PROGRAM_FOLDER" }),
        log);
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(status, 0) << output;
    ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(names_in(here.path()), std::set<std::string>{}) << output;
}

} // namespace
} // namespace orvella::testing
