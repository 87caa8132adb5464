// End-to-end runs of the built program: exit status, both streams, and the files
// a run leaves behind, each in a private home and temporary folder.

#include "orvella/app/command_line.hpp"
#include "orvella/core/version.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using testing::run_orvella;
using Args = std::vector<std::string>;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, just as an empty
// file does, with no exception.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own root with `home` and `tmp` below it, and env() points the program at
// both. Whatever a run writes through HOME or TMPDIR therefore lands under root_, where created()
// finds it and TearDown removes it.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array. If it fails, the
        // fatal assertion skips the test body, but TearDown still runs, with an empty root_ that
        // removes nothing.
        char pattern[] = "/tmp/orvella-program-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(home());
        fs::create_directories(tmp());
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(root_, ec);
    }
    fs::path home() const { return root_ / "home"; }
    fs::path tmp() const { return root_ / "tmp"; }

    /** A clean environment: a private home and temporary folder, plus `extra`. */
    Args env(const Args& extra = {}) const {
        Args e{ "HOME=" + home().string(), "TMPDIR=" + tmp().string() };
        testing::pass_sanitizer_options(e);
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }

    /** Everything below the private folders, to show a run created nothing. */
    std::vector<std::string> created() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            // Relative to root_, because the folder's random name differs from test to test.
            found.push_back(fs::relative(entry.path(), root_).string());
        }
        // Directory iteration has no fixed order; sorting lets the result be compared with a plain
        // list.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path root_;
};

// What SetUp itself makes, in the order created() sorts it. Any further entry, even an empty
// folder, makes the comparison fail.
const std::vector<std::string> k_untouched{ "home", "tmp" };

TEST_F(Program, HelpWritesTheUsageToStandardOutput) {
    // Words after a help request that name no command change nothing: the full usage is printed
    // and the run succeeds. `help render`, in the next test, prints that command's help instead.
    for (const Args& args :
         { Args{ "help" }, Args{ "-h" }, Args{ "--help" }, Args{ "help", "--bogus" }, Args{ "help", "extra" },
           Args{ "-h", "extra" }, Args{ "--help", "extra" } }) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // With logging at trace, the empty standard error below also shows that help logs nothing.
        const auto run = run_orvella(args, env({ "ORVELLA_LOG=trace" }));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, std::string(usage_text()) + "\n");
        EXPECT_EQ(run.err, "");
    }
    // One check after the loop is enough, since the runs share one root: a file left by any of
    // them would still be there.
    EXPECT_EQ(created(), k_untouched);
}

TEST_F(Program, VersionAndTheHelpOfOneCommandGoToStandardOutput) {
    // After a window option as alone: the version, no window, no profile made.
    for (const Args& args : { Args{ "--version" }, Args{ "--profile", (root_ / "profile").string(), "--version" } }) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto version = run_orvella(args, env());
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "Orvella " + std::string(k_version) + "\n");
        EXPECT_EQ(version.err, "");
    }
    EXPECT_EQ(created(), k_untouched);

    const auto render = run_orvella({ "help", "render" }, env());
    EXPECT_EQ(render.status, 0);
    // Compared without an added newline, unlike the usage text: command_help's text is expected
    // exactly as it stands. value() throws, and so fails the test, if `render` has no help.
    EXPECT_EQ(render.out, command_help("render").value());
    EXPECT_EQ(render.err, "");
    EXPECT_EQ(created(), k_untouched);
}

TEST_F(Program, WritingToAPipeWhoseReaderHasGoneDoesNotKillTheProgram) {
    // As in `orvella help | true`: the write fails with EPIPE instead of
    // ending the process by SIGPIPE.
    const int status = testing::run_orvella_into_closed_pipe({ "help" }, env());
    // The helper hands back a wait status, not an exit code, so the W macros have to take it
    // apart. They mean nothing for -1, hence the fatal check first.
    ASSERT_NE(status, -1);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status));
}

TEST_F(Program, RefusalsPrintTheMessageAndUsageAndTouchNothing) {
    struct Case {
        Args args;
        std::string message;
    };
    // The fixture makes none of the files named here, so each refusal comes from the words alone.
    // 65536 is one above the highest port, and "argument 2" counts from one after the program's
    // name.
    const Case cases[] = {
        { { "--bogus" }, "unknown option '--bogus'" },
        { { "song.kesto", "-" }, "unknown option '-'" },
        { { "--fresh", "--profile", "p" }, "--fresh and --profile cannot go together" },
        { { "--control", "65536", "--fresh" }, "invalid port '65536'" },
        { { "play", "a.wav", "--rate" }, "missing value for --rate" },
        { { "render", "a.wav" }, "'render' needs --output <FILE>" },
        { { "plugins", "--help" }, "unknown option '--help' for plugins" },
        { { "a.wav", "\xff\xfe" }, "argument 2 is not valid UTF-8 text" },
        // A word that is neither a command nor a file is refused before a
        // window, a device or an import starts.
        { { "bogus" }, "unknown command 'bogus'; did you mean 'tone'?" },
        { { "rendr", "a.wav", "--output", "o.wav" }, "unknown command 'rendr'; did you mean 'render'?" },
        { { "render", "a.wav", "--output", "o.wav", "--rate", "1" },
          "invalid value '1' for --rate: a rate from 8000 to 768000 Hz" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = run_orvella(c.args, env({ "ORVELLA_LOG=trace" }));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The whole stream is compared: the error line, a blank line, then the usage. As the runs
        // log at trace, a single log record would break it as well.
        EXPECT_EQ(run.err, "error: " + c.message + "\n\n" + std::string(usage_text()) + "\n");
    }
    EXPECT_EQ(created(), k_untouched);
}

TEST_F(Program, DiagnosePrintsTheSixChecksAndSucceeds) {
    const auto run = run_orvella({ "diagnose" }, env({ "NO_COLOR=1" }));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The four labels are padded to seven characters. The level is left open because it depends on
    // the machine; only the names and their order are fixed. The second group ends at the first
    // colon, so "[  ok   ] Locked memory: ..." gives "Locked memory".
    const std::regex line(R"(\[(  ok   |warning| error |unknown)\] ([^:]+): .*)");
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        // A line that is no check must start with eleven spaces. rfind with position 0 can match
        // only at the start, so it works as a prefix test, and a blank line fails it.
        if (std::regex_match(text, match, line))
            names.push_back(match[2]);
        else
            EXPECT_EQ(text.rfind(std::string(11, ' '), 0), 0u) << text; // a hint line
    }
    const std::vector<std::string> expected = { "PipeWire server", "Real-time priority", "Locked memory",
                                                "PipeWire buffer size", "CPU frequency governor",
                                                "Kernel preemption" };
    EXPECT_EQ(names, expected);
}

TEST_F(Program, MeasurePresetsRunsAsAToolMode) {
    const auto run = run_orvella({ "measure-presets", "--dump", "nothing" }, env({ "NO_COLOR=1" }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{}\n");
    EXPECT_EQ(run.err, "");
    // Tool modes log to standard error only: no log file, no folders.
    EXPECT_EQ(created(), k_untouched);
}

// Three starts share one profile, and each moves the last log aside. After the second,
// orvella.log.1 holds the first run's log; after the third it holds the second's, and the first's
// is gone.
TEST_F(Program, WindowModeKeepsTheLogsOfTwoRunsInTheProfile) {
    const fs::path profile = root_ / "profile";
    const fs::path log = profile / "state" / "orvella" / "orvella.log";
    const fs::path previous = profile / "state" / "orvella" / "orvella.log.1";
    const Args args{ "--profile", profile.string() };

    // warn hides the info records from both sinks.
    auto first = run_orvella(
        args, env({ "ORVELLA_LOG=warn", "XDG_STATE_HOME=" + (root_ / "xdg").string() }));
    EXPECT_EQ(first.status, 1);
    // No display here: the start goes as far as the window, which cannot open.
    EXPECT_NE(first.err.find("error: cannot start the window system"), std::string::npos) << first.err;
    // Read now, because the next start renames this file; the copy is compared with orvella.log.1
    // later.
    const std::string first_log = read_file(log);
    EXPECT_EQ(first_log.find(" INFO "), std::string::npos) << first_log;

    // A misspelt level spoils the whole filter: the default shows info.
    auto second =
        run_orvella(args, env({ "ORVELLA_LOG=debug,orvella::engine=loud", "NO_COLOR=1" }));
    EXPECT_EQ(second.status, 1);
    // One pattern serves both standard error and the file, so the record must read the same in
    // each. It is searched for, not matched whole, since other records stand around it.
    const std::regex file_line(R"(\S+Z  INFO main orvella::logging: log file: )" + log.string() +
                               "\n");
    EXPECT_TRUE(std::regex_search(second.err, file_line)) << second.err;
    EXPECT_EQ(second.err.find('\x1b'), std::string::npos);
    const std::string second_log = read_file(log);
    EXPECT_TRUE(std::regex_search(second_log, file_line)) << second_log;
    EXPECT_NE(second_log.find("Orvella starting version=0.2.0"), std::string::npos);
    EXPECT_EQ(read_file(previous), first_log);

    auto third = run_orvella(args, env({ "NO_COLOR=" }));
    EXPECT_NE(third.err.find("\x1b["), std::string::npos) << "an empty NO_COLOR keeps colours";
    EXPECT_EQ(read_file(previous), second_log);
    std::size_t files = 0;
    // Counts every entry, so a third generation such as orvella.log.2 would show up here.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(log.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 2u) << "only two runs are kept";
    // The first run did set XDG_STATE_HOME to this folder, so its absence shows that --profile
    // won.
    EXPECT_FALSE(fs::exists(root_ / "xdg")) << "a profile replaces the XDG folders";
}

TEST_F(Program, WithoutAProfileOnlyAbsoluteXdgVariablesCount) {
    run_orvella({}, env({ "XDG_STATE_HOME=" + (root_ / "state").string() }));
    EXPECT_TRUE(fs::exists(root_ / "state" / "orvella" / "orvella.log"));

    // A relative value is passed over, and the log goes to the default place below HOME. The exit
    // status is ignored in both runs; only where the log lands matters.
    run_orvella({}, env({ "XDG_STATE_HOME=relative/state" }));
    EXPECT_TRUE(fs::exists(home() / ".local" / "state" / "orvella" / "orvella.log"));
}

TEST_F(Program, FreshStartUsesAPrivateThrowAwayProfile) {
    const auto run = run_orvella({ "--fresh" }, env());
    EXPECT_EQ(run.status, 1);
    // The captured digits name this run's own folder, which the checks below need to find it.
    const std::regex notice("Fresh start: settings kept in " + (tmp() / "orvella").string() +
                            R"(/(\d+)/fresh and thrown away at the next start\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.err, match, notice)) << run.err;
    EXPECT_EQ(match.position(0), 0) << "the notice comes before any log record";
    const fs::path scratch = tmp() / "orvella" / match[1].str();
    struct stat info {};
    ASSERT_EQ(::stat(scratch.c_str(), &info), 0);
    // st_mode also carries the file type, so the mask keeps the permission bits alone: access for
    // the owner and nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(scratch / "fresh" / "state" / "orvella" / "orvella.log"));
    EXPECT_FALSE(fs::exists(home() / ".local")) << "the user's own folders are not touched";

    // The next start clears the folder of the run that has ended.
    run_orvella({ "--fresh" }, env());
    // The whole numbered folder must go, not just the `fresh` profile inside it.
    EXPECT_FALSE(fs::exists(scratch));
}

TEST_F(Program, FreshStartRefusesAPlantedScratchFolder) {
    fs::create_directories(root_ / "elsewhere");
    // The link stands where the program would make its scratch folder, and its target exists, so
    // following it would work and leave traces in `elsewhere`.
    fs::create_directory_symlink(root_ / "elsewhere", tmp() / "orvella");
    const auto run = run_orvella({ "--fresh" }, env());
    EXPECT_EQ(run.status, 1);
    // The entire stream again: neither the fresh start notice nor the usage text accompanies this
    // error.
    EXPECT_EQ(run.err, "error: cannot make a fresh profile: " + (tmp() / "orvella").string() +
                           " is a symbolic link\n");
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
}

} // namespace
} // namespace orvella::app
