// The crash hook in child processes the tests start (the hook belongs to
// the whole process, so it is never installed in the test program itself),
// each way a failure reaches it, faults included; the end of the log a
// report quotes; and the crash files read back, however long.
#include "orvella/ui/windows/crash_capture.hpp"

#include "support/address_sanitizer.hpp"
#include "support/temp_folder.hpp"

#include <orvella/core/folders.hpp>
#include <orvella/core/log.hpp>
#include <orvella/testing/sparse_file.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <regex>
#include <stdexcept>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using orvella::testing::make_sparse;

// `aborted` is derived from `signal`: it is true only when the child ended by SIGABRT, and a child
// that exits leaves 0 and false. run_child fills the fields by position, so their order matters.
struct ChildEnd {
    bool aborted = false;
    std::string err{};
    /** The signal that ended the child; 0 when it exited. */
    int signal = 0;
};

/** Runs `body` in a child process with standard error in a file and no
    core file left behind. */
ChildEnd run_child(const fs::path& folder, const std::function<void()>& body) {
    const fs::path err = folder / "stderr.txt";
    // fork copies whatever stdio still holds unwritten, so output pending here could otherwise
    // come out once from each process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The redirection comes before `body`, so what the hook and the C++ runtime print while
        // the child dies lands in the file. The file sits directly in `folder`, so a listing of
        // that folder shows it too.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        const rlimit no_core{ 0, 0 };
        ::setrlimit(RLIMIT_CORE, &no_core);
        // Most bodies never return. One that does ends at _exit, which runs no destructors or exit
        // handlers and keeps the child from carrying on with the parent's remaining tests.
        body();
        ::_exit(0);
    }
    // Waiting comes before reading: only once the child has ended is its standard error complete.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WTERMSIG means something only for a child ended by a signal, so an exit is mapped to 0 here.
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return { signal == SIGABRT, read_text(err), signal };
}

// The entries directly in `folder`, subfolders included as entries. A folder that doesn't exist
// gives an empty list rather than an exception, so a test can count reports where none was
// written. Directory order is unspecified, hence the sort.
std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces any earlier content. The stream is a temporary, closed at the end of the statement, so
// the bytes are in the file before the caller goes on.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An exception that leaves a thread's function calls std::terminate on that very thread, so the
// hook runs there and sees its name, or none when `name` is null. `raise` has to throw: if it
// returned, the child would exit with 0 and the check for an abort would fail.
[[noreturn]] void throw_on_thread(const char* name, std::function<void()> raise) {
    std::thread([name, raise] {
        if (name)
            log::set_current_thread_name(name);
        raise();
    }).join();
    ::_exit(0);
}

/** Seconds since 1970 by the clock the report is stamped with. time()
    reads the kernel's coarse clock instead, which lags it by up to a tick:
    a report written just after a second began could then seem to come
    from after the child ended. */
long realtime_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds, rounded down like the report's own stamp, so the bounds are inclusive:
    // started at 100.9, stamped at 101.0 and ended at 101.2 compares as 100 <= 101 <= 101.
    return static_cast<long>(now.tv_sec);
}

// One way to fail and what the report must say of it. `panic` is plain text whose parentheses are
// escaped when the layout is built, while `thread` and `at` go into the pattern as they are.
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
    // The failed check expects this file's own name in its "At: " line, followed by line and
    // column; the others have no place to give. The abort row's empty `standard` is found in any
    // output, so that row asks nothing of standard error.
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
        // Nothing here creates this folder or its parents, so the report can only appear if the
        // hook makes the whole path.
        const fs::path crashes = dir.path / "config" / "orvella" / "crashes";
        const fs::path log = dir.path / "orvella.log";
        write_file(log, "first line\nlast line\n");
        const long before = realtime_seconds();
        const ChildEnd end = run_child(dir.path, [&] {
            // The main thread unnamed: it still reads "main".
            install_panic_hook(log, crashes);
            c.fail();
        });
        const long after = realtime_seconds();
        EXPECT_TRUE(end.aborted);
        EXPECT_NE(end.err.find(c.standard), std::string::npos) << end.err;
        const auto files = files_in(crashes);
        ASSERT_EQ(files.size(), 1u);
        // Kept in a variable because the match results point into the string, and m[1] is read
        // after the match.
        const std::string name = files[0].filename().string();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(name, m, std::regex("crash-([0-9]+)\\.txt")));
        const long secs = std::stol(m[1]);
        EXPECT_GE(secs, before);
        EXPECT_LE(secs, after);
        const std::string text = read_text(files[0]);
        // The replacement puts a backslash before each parenthesis, turning "(no message)" into
        // "\(no message\)". A dot doesn't match a line break, so each field stays on its line and
        // the backtrace needs at least one line that isn't empty. The match covers the whole text,
        // so nothing may follow the log.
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
        // The probe fails during the writing of the report that std::terminate set off. Both texts
        // of this second failure must still reach standard error, while the folder keeps a single
        // file.
        set_crash_writing_probe([] { internal_check(false, "failed while writing"); });
        std::terminate();
    });
    EXPECT_TRUE(end.aborted);
    EXPECT_NE(end.err.find("internal check failed"), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("failed while writing"), std::string::npos) << end.err;
    EXPECT_EQ(files_in(crashes).size(), 1u);
}

// The faults themselves, as a bad pointer or a broken instruction raise
// them; the sanitizers' own checks would stop the two arithmetic and
// pointer cases first, so those are made where no check looks.
__attribute__((no_sanitize("undefined"))) int divide(int a, int b) {
    // The volatile copies keep the compiler from working out divide(1, 0) beforehand or dropping
    // it, so the processor really performs the division and raises SIGFPE.
    volatile int numerator = a;
    volatile int denominator = b;
    return numerator / denominator;
}

void write_to_a_page_that_forbids_it() {
    // The page is mapped but allows no access, so the write raises SIGSEGV at an address that
    // isn't null. The test of a fault inside the handler uses this function as its probe as well.
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

void read_past_the_end_of_a_mapped_file(const fs::path& folder) {
    const fs::path file = folder / "empty";
    // The file is empty, yet a page of it can be mapped. Touching a page that lies wholly past the
    // file's end raises SIGBUS, not SIGSEGV.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    void* mapped = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    (void)*static_cast<volatile char*>(mapped);
}

TEST(CrashCapture, EachFatalSignalLeavesOneReportAndStillEndsTheProgramByIt) {
    // `signal` is both what `raise` sets off and what must end the child. `raise` gets the test's
    // folder, which only the mapped file needs.
    struct Fault {
        const char* name;
        int signal;
        std::function<void(const fs::path&)> raise;
        /** A pattern for the "Panic: " line. */
        std::string panic;
    };
    // The two SIGSEGV rows differ in what comes with the signal: a real fault carries the address
    // touched, one sent by kill carries the sender's process id, and the "Panic: " line must tell
    // them apart.
    const std::vector<Fault> cases = {
        { "a write through a bad pointer", SIGSEGV, [](const fs::path&) { write_to_a_page_that_forbids_it(); },
          "SIGSEGV: invalid memory access at 0x[0-9a-f]+" },
        { "a read past a mapped file's end", SIGBUS, read_past_the_end_of_a_mapped_file,
          "SIGBUS: bad memory access at 0x[0-9a-f]+" },
        { "an integer division by zero", SIGFPE, [](const fs::path&) { std::printf("%d", divide(1, 0)); },
          "SIGFPE: arithmetic fault" },
        { "an illegal instruction", SIGILL, [](const fs::path&) { __builtin_trap(); }, "SIGILL: illegal instruction" },
        { "kill -SEGV from another process", SIGSEGV, [](const fs::path&) { ::kill(::getpid(), SIGSEGV); },
          "SIGSEGV: invalid memory access, sent by process [0-9]+" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir("orvella-crash-signal-");
        const fs::path crashes = dir.path / "crashes";
        const fs::path log = dir.path / "orvella.log";
        write_file(log, "first line\nlast line\n");
        const ChildEnd end = run_child(dir.path, [&] {
            install_panic_hook(log, crashes);
            c.raise(dir.path);
        });
#ifdef ORVELLA_UNDER_ASAN
        // The sanitizer's own handler, the one in force before, reports the
        // fault and aborts.
        EXPECT_TRUE(end.signal == c.signal || end.signal == SIGABRT) << end.signal;
#else
        EXPECT_EQ(end.signal, c.signal) << "the action in force before still ends the program";
#endif
        const auto files = files_in(crashes);
        ASSERT_EQ(files.size(), 1u) << end.err;
        const std::string text = read_text(files[0]);
        // `panic` is already a pattern here and goes in unescaped. Every row fails on the child's
        // main thread, and a signal gives no source position, so "Thread: " and "At: " are the
        // same throughout.
        const std::regex layout("Orvella 0\\.2\\.0 \\(official build\\)\nSystem: linux x86_64\nDate: [0-9]+ \\(Unix "
                                "time\\)\nThread: main\nPanic: " +
                                c.panic + "\nAt: unknown\n\nBacktrace:\n(.+\n)+\nLog:\nfirst line\nlast line\n");
        EXPECT_TRUE(std::regex_match(text, layout)) << text;
        // A report this short comes back byte for byte, with nothing left out.
        EXPECT_EQ(read_crash_report(files[0]), text);
    }
}

TEST(CrashCapture, AFaultInsideTheSignalHandlerEndsTheProgramWithoutASecondReport) {
    TempFolder dir("orvella-crash-signal-");
    const fs::path crashes = dir.path / "crashes";
    const ChildEnd end = run_child(dir.path, [&] {
        install_panic_hook(std::nullopt, crashes);
        // The second fault is a SIGSEGV raised while the SIGILL is still being reported.
        set_crash_writing_probe(write_to_a_page_that_forbids_it);
        __builtin_trap();
    });
    // Which of the two signals ends the child is left open; it must only not exit normally. The
    // one report has to name the first, SIGILL.
    EXPECT_NE(end.signal, 0);
    ASSERT_EQ(files_in(crashes).size(), 1u);
    EXPECT_NE(read_text(files_in(crashes)[0]).find("Panic: SIGILL: illegal instruction\n"), std::string::npos);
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
    // The line break that ends the backtrace, the blank line, the heading, and then nothing.
    EXPECT_TRUE(read_text(files[0]).ends_with("\n\nLog:\n"));

    // A folder of its own, so that the report written above doesn't count.
    TempFolder bare("orvella-crash-bare-");
    const ChildEnd end = run_child(bare.path, [] {
        install_panic_hook(std::nullopt, std::nullopt);
        std::terminate();
    });
    EXPECT_TRUE(end.aborted);
    EXPECT_NE(end.err.find("terminate called"), std::string::npos);
    // The one entry is the file run_child makes for standard error. The listing includes folders,
    // so even an empty crash folder would show up here.
    EXPECT_EQ(files_in(bare.path), std::vector<fs::path>{ bare.path / "stderr.txt" });
}

TEST(CrashCapture, TheFolderIsTheProfilesConfigurationOne) {
    TempFolder dir("orvella-crash-");
    // The profile is changed in the child alone, so the test program keeps its own. The hook is
    // given no folder and has to derive it from the profile.
    run_child(dir.path, [&] {
        set_profile_folder(dir.path / "profile");
        install_panic_hook(std::nullopt);
        std::terminate();
    });
    EXPECT_EQ(files_in(dir.path / "profile" / "config" / "orvella" / "crashes").size(), 1u);
}

TEST(LogTail, KeepsTheLastStretchFromItsFirstWholeLine) {
    // Sized so that "a", "cut\n", this and "\nlast\n" come to 1 + 4 + (limit - 10) + 6 = limit + 1
    // bytes. The last stretch then starts right at "cut\n", and that line is what gets dropped.
    const std::string k(k_log_tail_bytes - 10, 'k');
    struct Case {
        const char* name;
        std::string bytes;
        std::string tail;
    };
    // The first row is exactly the limit, 8 + (limit - 8), so nothing is cut. Each ill-formed byte
    // becomes its own three-byte U+FFFD; \xC3 counts as one because a space follows where its
    // second byte should be. In the row with \xFF first, that byte lies before the stretch and
    // leaves no replacement. "cut\n" is a separate literal there, since a "c" right after \xFF
    // would be read as another hex digit.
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
    // Guards the sums above: these rows test the cut only while they are exactly one byte too
    // long. The numbers are positions in `cases`, so a row added or moved has to be followed here.
    for (std::size_t longer : { 1u, 4u, 5u })
        EXPECT_EQ(cases[longer].bytes.size(), k_log_tail_bytes + 1);
}

TEST(CrashReports, ReadingAndRemovingEachFileOnItsOwn) {
    TempFolder dir("orvella-reports-");
    write_file(dir.path / "a.txt", "text of a");
    // Unlike the log's tail, which replaces ill-formed bytes, a report with even one is refused as
    // a whole.
    write_file(dir.path / "bad.txt", "not \xFF text");
    fs::create_directories(dir.path / "folder.txt");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo((dir.path / "pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(read_crash_report(dir.path / "a.txt"), "text of a");
    EXPECT_EQ(read_crash_report(dir.path / "bad.txt"), std::nullopt);
    EXPECT_EQ(read_crash_report(dir.path / "folder.txt"), std::nullopt);
    EXPECT_EQ(read_crash_report(dir.path / "pipe.txt"), std::nullopt) << "refused, not waited on";
    EXPECT_EQ(read_crash_report(dir.path / "missing.txt"), std::nullopt);
    // The missing file comes first on purpose: the one after it must still be removed.
    remove_crash_reports({ dir.path / "missing.txt", dir.path / "a.txt" });
    EXPECT_FALSE(fs::exists(dir.path / "a.txt")) << "a failed deletion stops nothing";
    EXPECT_EQ(report_header(), "Orvella 0.2.0 (official build)\nSystem: linux x86_64\n");
}

TEST(CrashReports, AFileLongerThanAReportIsReadOnlyAtItsStartAndEnd) {
    // The longest file that is returned whole; one byte more and the middle is cut.
    constexpr std::size_t both = k_report_head_bytes + k_report_tail_bytes;
    const auto left_out = [](std::uint64_t n) { return "[" + std::to_string(n) + " bytes left out]\n"; };
    // Its start up to the last whole line, its end from the first one, as
    // the log's tail is cut.
    const auto start_and_end = [&](const std::string& bytes) {
        // Looks back from the last byte of the head's stretch and keeps the line break found. It
        // needs a break there: without one, npos + 1 is 0 and the head would be empty, which is
        // why the text without line breaks has its expected parts worked out separately.
        const std::string head = bytes.substr(0, bytes.rfind('\n', k_report_head_bytes - 1) + 1);
        const std::string tail = bytes.substr(bytes.find('\n', bytes.size() - k_report_tail_bytes) + 1);
        // The number left out also covers the partial lines dropped on both sides, so head, number
        // and tail add up to the file's size.
        return head + left_out(bytes.size() - head.size() - tail.size()) + tail;
    };
    // Numbered lines, so a cut in the wrong place changes the text. It has to stay longer than
    // `both` + 1 bytes, which the rows below take from it.
    const std::string lines = [] {
        std::string out;
        for (int i = 0; out.size() < 300000; ++i)
            out += "line " + std::to_string(i) + "\n";
        return out;
    }();
    const std::string header = "Orvella 0.2.0 (official build)\nPanic: the disk is full\n";
    constexpr std::uint64_t gigabyte = std::uint64_t{ 1 } << 30;
    // Two-byte characters and no line break: the cuts fall between whole
    // ones (the head's last byte here starts a character).
    std::string accents = "x";
    // One "x" and then pairs put every character's first byte at an odd offset. With both limits
    // even, the text ends at `both` + 1 bytes, the head gives up its last byte as half a
    // character, and the tail starts on a whole one. Left out are (both + 1) - (head - 1) - tail =
    // 2 bytes, a single character.
    while (accents.size() < both + 1)
        accents += "\xC3\xA9";
    const std::string accents_head = accents.substr(0, k_report_head_bytes - 1);
    const std::string accents_tail = accents.substr(accents.size() - k_report_tail_bytes);
    // An empty `text` means the file must be refused. An ASSERT inside `write` leaves only that
    // lambda, so the loop still goes on to read the file.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        std::optional<std::string> text;
    };
    // In the gigabyte row the hole reads as zeros without a line break, so the head ends after
    // `header` and the tail begins after "cut\n"; the 15 is the length of "Log:\nlast line\n". In
    // the last row the break before "bad" ends the dropped part, so the ill-formed byte lies in
    // the text kept and the whole report is refused.
    const std::vector<Case> cases = {
        { "as long as a report can be: whole, a partial last line too",
          [&](const fs::path& p) { write_file(p, lines.substr(0, both)); }, lines.substr(0, both) },
        { "one byte longer", [&](const fs::path& p) { write_file(p, lines.substr(0, both + 1)); },
          start_and_end(lines.substr(0, both + 1)) },
        { "300 kB of lines", [&](const fs::path& p) { write_file(p, lines); }, start_and_end(lines) },
        { "a gigabyte, all of it a hole but its first lines and its log",
          [&](const fs::path& p) { ASSERT_TRUE(make_sparse(p, gigabyte, header, "cut\nLog:\nlast line\n")); },
          header + left_out(gigabyte - header.size() - 15) + "Log:\nlast line\n" },
        { "no line break", [&](const fs::path& p) { write_file(p, accents); },
          accents_head + left_out(accents.size() - accents_head.size() - accents_tail.size()) + accents_tail },
        { "ill-formed in its end", [&](const fs::path& p) { ASSERT_TRUE(make_sparse(p, 1 << 20, header, "\nbad \xFF\n")); },
          std::nullopt },
    };
    TempFolder dir("orvella-reports-");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path / "crash-1.txt";
        c.write(file);
        const auto text = read_crash_report(file);
        EXPECT_EQ(text.has_value(), c.text.has_value());
        if (text && c.text) {
            // Compared inside EXPECT_TRUE so that a mismatch prints two sizes rather than two very
            // long texts.
            EXPECT_TRUE(*text == *c.text) << text->size() << " bytes read, " << c.text->size() << " expected";
            // The line that stands for the gap takes 18 bytes besides its digits; the gigabyte's
            // ten digits make 28, within the 32 allowed.
            EXPECT_LE(text->size(), both + 32);
        }
    }
}

} // namespace
} // namespace orvella::ui::test
