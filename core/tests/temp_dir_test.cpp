#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (!v.starts_with("TMPDIR=") && !v.starts_with("ORVELLA_TEST_PROGRAM_FOLDER="))
            variables.push_back(v);
    }
    variables.push_back("TMPDIR=" + here.path().string());
    variables.push_back(std::string(k_child) + "=1");
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe", filter = "--gtest_filter=TempDirChild.EndsWithoutUnwinding";
    char* argv[] = { program.data(), filter.data(), nullptr };
    const std::string log = (logs / "child.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << std::strerror(spawned);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(names_in(here.path()), std::set<std::string>{}) << output;
}

} // namespace
} // namespace orvella::testing
