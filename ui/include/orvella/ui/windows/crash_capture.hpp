#pragma once
/** The crash files of the windowed program: a hook that writes one plain
    text report per failure into the crashes folder before the standard
    failure handling runs, the end of the log it quotes, and the reading and
    removal of the files left by earlier runs (the frame lists them).

    Failures reach the hook four ways: `std::terminate` (an uncaught
    exception, on any thread), a failed `internal_check`, an abort (a
    failed `assert`), and the faults that end a program on a bad pointer,
    a bad instruction or an arithmetic error (SIGSEGV, SIGBUS, SIGFPE,
    SIGILL), after which the action in force before ends the program as it
    would have. The writing itself only does what a signal handler may: it
    allocates nothing and takes no lock, and one atomic flag lets at most
    one thread write at a time.  [any] */

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>
#include <version>

namespace orvella::ui {

#if defined(__cpp_lib_source_location)
using CheckPlace = std::source_location;
#else
/** The same as std::source_location, for a library that offers it only
    to compilers with its builtin (clang 14 with libstdc++ 12). */
struct CheckPlace {
    static constexpr CheckPlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                        unsigned column = __builtin_COLUMN()) noexcept {
        CheckPlace place;
        place.file_ = file;
        place.line_ = line;
        place.column_ = column;
        return place;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
    unsigned column_ = 0;
};
#endif

/** Bytes of the log's end that a report quotes (48 KiB). */
inline constexpr std::size_t k_log_tail_bytes = 49152;

/** "crashes" in the product folder "orvella" of the configuration folder;
    none without one. Not created here.  [any] */
std::optional<std::filesystem::path> crashes_folder();

/** "Orvella 0.2.0 (official build)\nSystem: linux x86_64\n".  [any] */
std::string report_header();

/** Installs the hook once for the rest of the process: the log path is
    kept (the first one given stays), and the failure handling in force runs
    after each report. `crashes` is where the files go; none writes no file.
    Program entry, window mode only, before the preferences are read.  [any] */
void install_panic_hook(std::optional<std::filesystem::path> log_file,
                        std::optional<std::filesystem::path> crashes = crashes_folder());

/** A check of our own that ends the program when `ok` is false: the report
    names `where` (file:line:col) and `message`, then the standard report
    goes to standard error and the program aborts.  [any] */
void internal_check(bool ok, std::string_view message, CheckPlace where = CheckPlace::current());

/** The end of a log as read: the text lives in the one buffer the bytes
    were read into (from the first whole line on), so that nothing is copied
    or cleared to hand it over; only a text whose ill-formed bytes were
    replaced is a copy. Move-only; the text lasts as long as the
    record.  [any] */
class LogTail {
public:
    LogTail() = default;
    std::string_view text() const noexcept { return { bytes_.get() + from_, size_ }; }

private:
    friend LogTail log_tail_of(const std::filesystem::path& file);
    LogTail(std::unique_ptr<char[]> bytes, std::size_t from, std::size_t size) noexcept
        : bytes_(std::move(bytes)), from_(from), size_(size) {}

    std::unique_ptr<char[]> bytes_;
    std::size_t from_ = 0;
    std::size_t size_ = 0;
};

/** The last 48 KiB of the log file the hook was given, from its first whole
    line on when the file is longer, ill-formed UTF-8 replaced by U+FFFD;
    empty for any problem.  [any] */
LogTail log_tail();
/** The same of any file.  [any] */
LogTail log_tail_of(const std::filesystem::path& file);

/** Bytes of a crash file's start kept when the file is longer than a
    report the hook writes can be: more than its header, its failure and a
    backtrace of every frame take. */
inline constexpr std::size_t k_report_head_bytes = 64 * 1024;
/** Bytes of its end kept then: the log's tail at its longest, every byte
    of it ill-formed and written as U+FFFD. */
inline constexpr std::size_t k_report_tail_bytes = 3 * k_log_tail_bytes;

/** A crash file as text: whole when it is no longer than the two parts
    above together, else its start up to its last whole line, the line
    "[{n} bytes left out]" and its end from its first whole line, so that
    no file reads more than those bytes. None when it is not a regular
    file, cannot be read or is not well-formed UTF-8.  [any] */
std::optional<std::string> read_crash_report(const std::filesystem::path& file);
/** Deletes each file on its own; a failed deletion is left for the next
    run.  [any] */
void remove_crash_reports(const std::vector<std::filesystem::path>& files) noexcept;

/** For tests: a step run while a report is half written, so that a failure
    inside the hook can be staged; none removes it.  [any] */
void set_crash_writing_probe(void (*probe)()) noexcept;

} // namespace orvella::ui
