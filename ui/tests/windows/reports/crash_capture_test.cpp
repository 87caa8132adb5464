// The crash hook in child processes the tests start (the hook belongs to
// the whole process, so it is never installed in the test program itself),
// and the end of the log a report quotes.
#include "orvella/ui/windows/crash_capture.hpp"

#include "support/temp_folder.hpp"

#include <orvella/core/folders.hpp>
#include <orvella/core/log.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <exception>
#include <functional>
#include <regex>
#include <stdexcept>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

struct ChildEnd {
    bool aborted = false;
    std::string err{};
};

/** Runs `body` in a child process with standard error in a file. */
ChildEnd run_child(const fs::path& folder, const std::function<void()>& body) {
    const fs::path err = folder / "stderr.txt";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return { WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT, read_text(err) };
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

[[noreturn]] void throw_on_thread(const char* name, std::function<void()> raise) {
    std::thread([name, raise] {
        if (name)
            log::set_current_thread_name(name);
        raise();
    }).join();
    ::_exit(0);
}

struct Failure {
    const char* name;
    std::function<void()> fail;
    std::string thread;
    std::string panic;
    /** A pattern for the "At: " line. */
    std::string at;
    /** What the standard report still prints. */
    std::string standard;
};

TEST(CrashCapture, EachFailureLeavesOneReportOfTheFixedLayout) {
    const std::vector<Failure> cases = {
        { "terminate on the main thread", [] { std::terminate(); }, "main", "(no message)", "unknown",
          "terminate called without an active exception" },
        { "exception on a named thread",
          [] { throw_on_thread("orvella-worker-0", [] { throw std::runtime_error("the disk is full"); }); },
          "orvella-worker-0", "the disk is full", "unknown", "what():  the disk is full" },
        { "non-text exception on an unnamed thread", [] { throw_on_thread(nullptr, [] { throw 42; }); }, "unnamed",
          "(no message)", "unknown", "terminate called after throwing an instance of 'int'" },
        { "failed internal check",
          [] { internal_check(false, "the tempo map is empty"); }, "main", "the tempo map is empty",
          ".*crash_capture_test\\.cpp:[0-9]+:[0-9]+", "internal check failed" },
        { "abort, as a failed assert ends", [] { std::abort(); }, "main", "(no message)", "unknown", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir("orvella-crash-");
        const fs::path crashes = dir.path / "config" / "orvella" / "crashes";
        const fs::path log = dir.path / "orvella.log";
        write_file(log, "first line\nlast line\n");
        const auto before = std::time(nullptr);
        const ChildEnd end = run_child(dir.path, [&] {
            // The main thread unnamed: it still reads "main".
            install_panic_hook(log, crashes);
            c.fail();
        });
        const auto after = std::time(nullptr);
        EXPECT_TRUE(end.aborted);
        EXPECT_NE(end.err.find(c.standard), std::string::npos) << end.err;
        const auto files = files_in(crashes);
        ASSERT_EQ(files.size(), 1u);
        const std::string name = files[0].filename().string();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(name, m, std::regex("crash-([0-9]+)\\.txt")));
        const long secs = std::stol(m[1]);
        EXPECT_GE(secs, before);
        EXPECT_LE(secs, after);
        const std::string text = read_text(files[0]);
        const std::regex layout("Orvella 0\\.2\\.0 \\(official build\\)\nSystem: linux x86_64\nDate: ([0-9]+) \\(Unix "
                                "time\\)\nThread: " +
                                c.thread + "\nPanic: " + std::regex_replace(c.panic, std::regex("[()]"), "\\$&") +
                                "\nAt: " + c.at + "\n\nBacktrace:\n(.+\n)+\nLog:\nfirst line\nlast line\n");
        EXPECT_TRUE(std::regex_match(text, m, layout)) << text;
    }
}

TEST(CrashCapture, AFailureInsideTheHookWritesNoSecondFileAndStillReportsIt) {
    TempFolder dir("orvella-crash-");
    const fs::path crashes = dir.path / "crashes";
    const ChildEnd end = run_child(dir.path, [&] {
        install_panic_hook(std::nullopt, crashes);
        set_crash_writing_probe([] { internal_check(false, "failed while writing"); });
        std::terminate();
    });
    EXPECT_TRUE(end.aborted);
    EXPECT_NE(end.err.find("internal check failed"), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("failed while writing"), std::string::npos) << end.err;
    EXPECT_EQ(files_in(crashes).size(), 1u);
}

TEST(CrashCapture, WithoutALogTheReportEndsAtItsHeadingAndWithoutAFolderNothingIsWritten) {
    TempFolder dir("orvella-crash-");
    const fs::path crashes = dir.path / "crashes";
    run_child(dir.path, [&] {
        install_panic_hook(std::nullopt, crashes);
        std::terminate();
    });
    const auto files = files_in(crashes);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(read_text(files[0]).ends_with("\n\nLog:\n"));

    TempFolder bare("orvella-crash-bare-");
    const ChildEnd end = run_child(bare.path, [] {
        install_panic_hook(std::nullopt, std::nullopt);
        std::terminate();
    });
    EXPECT_TRUE(end.aborted);
    EXPECT_NE(end.err.find("terminate called"), std::string::npos);
    EXPECT_EQ(files_in(bare.path), std::vector<fs::path>{ bare.path / "stderr.txt" });
}

TEST(CrashCapture, TheFolderIsTheProfilesConfigurationOne) {
    TempFolder dir("orvella-crash-");
    run_child(dir.path, [&] {
        set_profile_folder(dir.path / "profile");
        install_panic_hook(std::nullopt);
        std::terminate();
    });
    EXPECT_EQ(files_in(dir.path / "profile" / "config" / "orvella" / "crashes").size(), 1u);
}

TEST(LogTail, KeepsTheLastStretchFromItsFirstWholeLine) {
    const std::string k(k_log_tail_bytes - 10, 'k');
    struct Case {
        const char* name;
        std::string bytes;
        std::string tail;
    };
    const std::vector<Case> cases = {
        { "at most 48 KiB: whole, partial first line too", "partial\n" + std::string(k_log_tail_bytes - 8, 'a'),
          "partial\n" + std::string(k_log_tail_bytes - 8, 'a') },
        { "one byte more: up to the first line break dropped", "a" + std::string("cut\n") + k + "\nlast\n",
          k + "\nlast\n" },
        { "no line break in the stretch: all of it", std::string(k_log_tail_bytes + 1, 'x'),
          std::string(k_log_tail_bytes, 'x') },
        { "ill-formed UTF-8", "ok \xFF\xC3 end\n", "ok \xEF\xBF\xBD\xEF\xBF\xBD end\n" },
        { "ill-formed only in the dropped line", "\xFF" + std::string("cut\n") + k + "\nlast\n", k + "\nlast\n" },
        { "ill-formed after the dropped line", "a" + std::string("cut\n") + k.substr(1) + "\n\xFFlast\n",
          k.substr(1) + "\n\xEF\xBF\xBDlast\n" },
        { "empty", "", "" },
    };
    TempFolder dir("orvella-tail-");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.path / "log", c.bytes);
        EXPECT_EQ(log_tail_of(dir.path / "log").text(), c.tail);
    }
    EXPECT_EQ(log_tail_of(dir.path / "missing").text(), "");
    for (std::size_t longer : { 1u, 4u, 5u })
        EXPECT_EQ(cases[longer].bytes.size(), k_log_tail_bytes + 1);
}

TEST(CrashReports, ReadingAndRemovingEachFileOnItsOwn) {
    TempFolder dir("orvella-reports-");
    write_file(dir.path / "a.txt", "text of a");
    write_file(dir.path / "bad.txt", "not \xFF text");
    fs::create_directories(dir.path / "folder.txt");
    EXPECT_EQ(read_crash_report(dir.path / "a.txt"), "text of a");
    EXPECT_EQ(read_crash_report(dir.path / "bad.txt"), std::nullopt);
    EXPECT_EQ(read_crash_report(dir.path / "folder.txt"), std::nullopt);
    EXPECT_EQ(read_crash_report(dir.path / "missing.txt"), std::nullopt);
    remove_crash_reports({ dir.path / "missing.txt", dir.path / "a.txt" });
    EXPECT_FALSE(fs::exists(dir.path / "a.txt")) << "a failed deletion stops nothing";
    EXPECT_EQ(report_header(), "Orvella 0.2.0 (official build)\nSystem: linux x86_64\n");
}

} // namespace
} // namespace orvella::ui::test
