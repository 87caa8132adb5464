/*
 * Checks the log dispatcher, which writes each record as one line to a console stream and, if
 * given one, a log file, and open_log_file, which prepares that file. Opening moves an earlier log
 * aside to orvella.log.1, creates missing folders and returns either an open stream or the reason
 * there is none. The dispatcher closes the log file it was given when it is destroyed, so a test
 * resets it before reading the file back. The console stream stays with the test, which reads and
 * closes it.
 */
#include "logging.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so it shows up as
// a mismatch in the caller's comparison.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat reports on the name itself, so a symbolic link is not followed. The mask keeps the
// permission, set-id and sticky bits and drops the file type.
mode_t mode_of(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
}

class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvella-logging-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST(LogDispatcher, WritesOneLineWithTimeLevelThreadTargetAndMessage) {
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    auto dispatcher = make_log_dispatcher(LogFilter::parse("info,orvella::loud=trace").value(), err,
                                          false, nullptr);
    // The thread name belongs to the thread that sets it, so each line must show its own writer.
    // Joining before the second write fixes the order of the lines.
    std::thread worker([&] {
        log::set_current_thread_name("media-loader-1");
        dispatcher->write(log::Level::Warn, "orvella::media", "cannot decode x.wav");
    });
    worker.join();
    log::set_current_thread_name("main");
    dispatcher->write(log::Level::Info, "orvella::logging", "log file: /x");

    const std::string text = testing::read_whole(err);
    std::fclose(err);
    // The level is padded to five characters, which is why two spaces precede WARN and INFO.
    // regex_match must consume the whole text, so an extra line would fail too.
    const std::regex line(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  WARN media-loader-1 orvella::media: cannot decode x\.wav\n)"
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO main orvella::logging: log file: /x\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    EXPECT_TRUE(dispatcher->enabled(log::Level::Trace, "orvella::loud"));
    EXPECT_FALSE(dispatcher->enabled(log::Level::Debug, "orvella::quiet"));
}

TEST_F(LogFolder, ColoursOnlyTheConsoleAndSendsEachRecordToBothSinks) {
    for (bool colour : { true, false }) {
        SCOPED_TRACE(colour);
        std::FILE* err = std::tmpfile();
        // Each round has its own file name, so the second does not rotate the first one's log.
        const fs::path path = root_ / (colour ? "c.log" : "n.log");
        auto dispatcher =
            make_log_dispatcher(LogFilter::default_filter(), err, colour, *open_log_file(path));
        dispatcher->write(log::Level::Error, "orvella::x", "boom");
        dispatcher.reset(); // closes the file
        const std::string console = testing::read_whole(err);
        std::fclose(err);
        // An escape sequence must be present exactly when colour was asked for; the file must have
        // none in either round.
        EXPECT_EQ(console.find("\x1b[") != std::string::npos, colour) << console;
        const std::string file = read_file(path);
        EXPECT_EQ(file.find('\x1b'), std::string::npos) << file;
        EXPECT_NE(file.find("ERROR"), std::string::npos);
        EXPECT_NE(file.find("orvella::x: boom\n"), std::string::npos);
    }
}

// The value's meaning is not read, so "0" turns colour off just as "1" does. An empty value, or
// one that is not valid text, counts as unset.
TEST(LogDispatcher, NoColorNeedsANonEmptyTextValue) {
    EXPECT_TRUE(colour_wanted(nullptr));
    EXPECT_TRUE(colour_wanted(""));
    EXPECT_TRUE(colour_wanted("\xff"));
    EXPECT_FALSE(colour_wanted("1"));
    EXPECT_FALSE(colour_wanted("0"));
}

TEST_F(LogFolder, LogFileRotatesOnceAndIsPrivate) {
    const fs::path path = root_ / "state" / "orvella" / "orvella.log";
    // The second opening moves "first" to orvella.log.1. The third moves "second" over it, so
    // "first" is gone and no orvella.log.2 appears.
    for (const char* run : { "first\n", "second\n", "third\n" }) {
        auto file = open_log_file(path);
        ASSERT_TRUE(file) << file.error();
        std::fputs(run, *file);
        std::fclose(*file);
    }
    EXPECT_EQ(read_file(path), "third\n");
    EXPECT_EQ(read_file(root_ / "state" / "orvella" / "orvella.log.1"), "second\n");
    EXPECT_FALSE(fs::exists(root_ / "state" / "orvella" / "orvella.log.2"));
    // The file is readable and writable by its owner alone, and both folders that had to be
    // created are closed to others, not just the innermost.
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(mode_of(root_ / "state"), 0700u);
    EXPECT_EQ(mode_of(root_ / "state" / "orvella"), 0700u);
}

TEST_F(LogFolder, PlantedLinkIsMovedAsideNotWrittenThrough) {
    const fs::path target = root_ / "victim.txt";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the log is opened.
    std::ofstream(target) << "keep";
    fs::create_directories(root_ / "orvella");
    fs::create_symlink(target, root_ / "orvella" / "orvella.log");
    auto file = open_log_file(root_ / "orvella" / "orvella.log");
    ASSERT_TRUE(file) << file.error();
    std::fputs("log\n", *file);
    std::fclose(*file);
    EXPECT_EQ(read_file(target), "keep");
    // Renaming moves the link itself and leaves its target alone, so the log line goes to a new
    // regular file.
    EXPECT_TRUE(fs::is_symlink(root_ / "orvella" / "orvella.log.1"));
    EXPECT_FALSE(fs::is_symlink(root_ / "orvella" / "orvella.log"));
}

TEST_F(LogFolder, UnmakeableFolderGivesNoFileAndSaysWhichFolder) {
    // A regular file stands where a parent folder is needed, so creating the folder below it
    // fails. The error names that folder and not the log file.
    std::ofstream(root_ / "file") << "x";
    auto file = open_log_file(root_ / "file" / "orvella" / "orvella.log");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), (root_ / "file" / "orvella").string() + ": Not a directory");
}

// A folder, pipe or socket under the log's name, with a folder in the way
// of the rename to orvella.log.1: no log this run, and the reason names the
// log file and what stands there.
TEST_F(LogFolder, WhatIsNoFileUnderTheLogsNameIsNamedWithWhatItIs) {
    const std::string not_regular = "not a regular file (a folder, device, pipe or socket)";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::string why;
    };
    const Case cases[] = {
        { "a folder", [](const fs::path& name) { fs::create_directory(name); }, "Is a directory" },
        { "a pipe", [](const fs::path& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, not_regular },
        { "a socket",
          [](const fs::path& name) {
              // Binding creates the name in the file system, and it remains after the descriptor
              // is closed.
              const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
              ASSERT_GE(fd, 0);
              sockaddr_un address{};
              address.sun_family = AF_UNIX;
              // The path must be strictly shorter than the array, so that the zeroed address keeps
              // a terminating null after the copy.
              ASSERT_LT(name.native().size(), sizeof address.sun_path);
              std::copy(name.native().begin(), name.native().end(), address.sun_path);
              ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
              ::close(fd);
          },
          not_regular },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root_ / c.what;
        fs::create_directories(folder / "orvella.log.1");
        // The folder in the way must not be empty: a rename can replace an empty folder with
        // another folder, and then the first case would succeed in moving aside.
        std::ofstream(folder / "orvella.log.1" / "kept") << "kept";
        const fs::path name = folder / "orvella.log";
        // A failed ASSERT inside the callable returns from that callable only; this loop would go
        // on.
        c.plant(name);
        auto file = open_log_file(name);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error(), name.string() + ": " + c.why);
        EXPECT_EQ(log_off_text(file.error()), "The log is off this run: " + name.string() + ": " + c.why);
    }
}

} // namespace
} // namespace orvella::app
