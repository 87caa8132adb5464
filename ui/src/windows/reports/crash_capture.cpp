#include "orvella/ui/windows/crash_capture.hpp"

#include "dialogs/site_address.hpp"
#include "orvella/ui/menus/menu_bar.hpp"

#include <orvella/core/folders.hpp>
#include <orvella/core/signal_safe.hpp>
#include <orvella/core/text.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <memory>
#include <string_view>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_build_word = "official";
constexpr int k_backtrace_frames = 128;

// Everything the hook reads is fixed before it is installed, in plain
// arrays, so that writing a report needs no allocation.
struct HookPaths {
    char log[PATH_MAX]{};
    bool has_log = false;
    char crashes[PATH_MAX]{};
    bool has_crashes = false;
};
HookPaths g_paths;
std::atomic<bool> g_installed{ false };
std::atomic<bool> g_writing{ false };
// Set once a report of a failure that ends the process was handled, so the
// abort that follows it is not reported a second time.
std::atomic<bool> g_ending{ false };
std::atomic<void (*)()> g_probe{ nullptr };
std::terminate_handler g_previous_terminate = nullptr;
struct sigaction g_previous_abort {};
char g_tail[k_log_tail_bytes];
void* g_frames[k_backtrace_frames];

// The faults a bad pointer, a bad instruction or a division by zero end the
// program with; each keeps the action it had before, run after the report.
constexpr int k_fatal_signals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL };
struct sigaction g_previous_fatal[std::size(k_fatal_signals)]{};
// A stack overflow leaves no stack to run the handler on: the main thread
// gets this one, unless something (a sanitizer) gave it one already.
constexpr std::size_t k_signal_stack_bytes = 64 * 1024;
alignas(16) char g_signal_stack[k_signal_stack_bytes];

bool copy_path(char (&out)[PATH_MAX], const fs::path& path) {
    const std::string& text = path.native();
    if (text.empty() || text.size() >= PATH_MAX)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

void write_all(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void write_text(int fd, std::string_view text) noexcept { write_all(fd, text.data(), text.size()); }

// The digits of `value` in `base` (10 or 16) into `buffer` (at least 21
// bytes); the text written.
std::string_view digits_of(std::uint64_t value, unsigned base, char* buffer) noexcept {
    char* end = buffer + 21;
    char* at = end;
    do {
        *--at = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    return { at, static_cast<std::size_t>(end - at) };
}

std::string_view decimal(std::uint64_t value, char* buffer) noexcept { return digits_of(value, 10, buffer); }

std::uint64_t unix_seconds() noexcept {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(now.tv_sec);
}

// Reads the log's last 48 KiB into `buffer` (k_log_tail_bytes long) and
// gives the bytes the tail keeps, always a stretch of `buffer`. Only system
// calls, so the abort handler can use it.
std::string_view read_log_end(const char* path, char* buffer) noexcept {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return { buffer, 0 };
    // The size the file's metadata holds; a seek to the end is the cheapest
    // question for it (0 for what cannot seek, as its metadata says too).
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const std::uint64_t size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    const std::uint64_t start = size > k_log_tail_bytes ? size - k_log_tail_bytes : 0;
    std::size_t got = 0;
    while (got < k_log_tail_bytes) {
        // [streams] the tail of the log, a bounded range.
        const ssize_t n = ::pread(fd, buffer + got, k_log_tail_bytes - got, static_cast<off_t>(start + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::string_view bytes(buffer, got);
    if (size > k_log_tail_bytes) {
        // Start at a whole line; a stretch without one stays whole.
        if (const std::size_t line = bytes.find('\n'); line != std::string_view::npos)
            bytes.remove_prefix(line + 1);
    }
    return bytes;
}

// The bytes as UTF-8, each ill-formed subpart written as U+FFFD.
void write_decoded(int fd, std::string_view bytes) noexcept {
    std::size_t run = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t bad = 0;
        const std::size_t n = utf8_sequence_length(bytes, at, bad);
        if (n != 0) {
            at += n;
            continue;
        }
        write_text(fd, bytes.substr(run, at - run));
        write_text(fd, k_utf8_replacement);
        at += bad;
        run = at;
    }
    write_text(fd, bytes.substr(run));
}

// mkdir -p with only system calls, in a copy of the path.
bool make_folders(const char* path) noexcept {
    char copy[PATH_MAX];
    std::memcpy(copy, path, std::strlen(path) + 1);
    for (char* at = copy + 1;; ++at) {
        const bool end = *at == '\0';
        if (*at == '/' || end) {
            const char kept = *at;
            *at = '\0';
            if (::mkdir(copy, 0777) != 0 && errno != EEXIST)
                return false;
            *at = kept;
        }
        if (end)
            break;
    }
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void write_report_text(int fd, const char* message, const char* location) noexcept {
    char digits[21];
    write_text(fd, "Orvella ");
    write_text(fd, k_program_version);
    write_text(fd, " (");
    write_text(fd, k_build_word);
    write_text(fd, " build)\nSystem: ");
    write_text(fd, k_build_system);
    write_text(fd, " ");
    write_text(fd, k_build_processor);
    write_text(fd, "\nDate: ");
    write_text(fd, decimal(unix_seconds(), digits));
    write_text(fd, " (Unix time)\nThread: ");
    const char* name = log::given_thread_name();
    write_text(fd, name ? name : ::gettid() == ::getpid() ? "main" : "unnamed");
    write_text(fd, "\nPanic: ");
    write_text(fd, message);
    write_text(fd, "\nAt: ");
    write_text(fd, location);
    write_text(fd, "\n\nBacktrace:\n");
    const int frames = ::backtrace(g_frames, k_backtrace_frames);
    // One line per frame, each ending in a line break.
    ::backtrace_symbols_fd(g_frames, frames, fd);
    write_text(fd, frames > 0 ? "\nLog:\n" : "\n\nLog:\n");
    if (auto probe = g_probe.load())
        probe();
    if (g_paths.has_log)
        write_decoded(fd, read_log_end(g_paths.log, g_tail));
}

// The hook's own part; the caller runs the failure handling in force after it.
void write_crash_report(const char* message, const char* location) noexcept {
    if (g_writing.exchange(true))
        return;
    if (g_paths.has_crashes && make_folders(g_paths.crashes)) {
        char name[PATH_MAX + 32];
        char digits[21];
        const std::size_t folder = std::strlen(g_paths.crashes);
        const std::string_view secs = decimal(unix_seconds(), digits);
        std::memcpy(name, g_paths.crashes, folder);
        std::size_t at = folder;
        for (std::string_view part : { std::string_view("/crash-"), secs, std::string_view(".txt") }) {
            std::memcpy(name + at, part.data(), part.size());
            at += part.size();
        }
        name[at] = '\0';
        // [in place] written from the crash's signal handler, where only plain system calls are safe.
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            write_report_text(fd, message, location);
            ::close(fd);
        }
    }
    g_writing.store(false);
}

void on_terminate() {
    // The exception's text, when it carries one; the standard handler that
    // follows still sees the exception itself.
    std::string text;
    const char* message = "(no message)";
    if (std::exception_ptr failure = std::current_exception()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            text = e.what();
        } catch (const std::string& s) {
            text = s;
        } catch (const char* s) {
            text = s ? s : "";
        } catch (...) {
        }
        if (!text.empty())
            message = text.c_str();
    }
    // C++ says nowhere where an exception left its thread.
    write_crash_report(message, "unknown");
    g_ending.store(true);
    if (g_previous_terminate)
        g_previous_terminate();
    std::abort();
}

void on_abort(int) {
    if (!g_ending.load())
        write_crash_report("(no message)", "unknown");
    ::sigaction(SIGABRT, &g_previous_abort, nullptr);
    ::raise(SIGABRT);
}

struct FaultName {
    const char* name;
    const char* what;
};

FaultName fault_name(int signal) noexcept {
    switch (signal) {
    case SIGSEGV: return { "SIGSEGV", "invalid memory access" };
    case SIGBUS: return { "SIGBUS", "bad memory access" };
    case SIGFPE: return { "SIGFPE", "arithmetic fault" };
    case SIGILL: return { "SIGILL", "illegal instruction" };
    default: return { "signal", "fatal signal" };
    }
}

// "SIGSEGV: invalid memory access at 0x10", or "... sent by process 4242"
// for a signal another process (or this one) sent, in `buffer`.
const char* fault_message(int signal, const siginfo_t* info, char (&buffer)[128]) noexcept {
    const FaultName fault = fault_name(signal);
    std::size_t at = 0;
    const auto append = [&](std::string_view part) {
        const std::size_t n = std::min(part.size(), sizeof buffer - 1 - at);
        std::memcpy(buffer + at, part.data(), n);
        at += n;
    };
    append(fault.name);
    append(": ");
    append(fault.what);
    char digits[21];
    if (info != nullptr && info->si_code <= 0) {
        append(", sent by process ");
        append(decimal(static_cast<std::uint64_t>(info->si_pid > 0 ? info->si_pid : 0), digits));
    } else if (info != nullptr && (signal == SIGSEGV || signal == SIGBUS)) {
        append(" at 0x");
        append(digits_of(reinterpret_cast<std::uintptr_t>(info->si_addr), 16, digits));
    }
    buffer[at] = '\0';
    return buffer;
}

void on_fatal_signal(int signal, siginfo_t* info, void*) {
    // Only the first fatal failure is reported: a fault on another thread
    // meanwhile, or the sanitizer's abort that follows its own report, is
    // not a second crash.
    if (!g_ending.exchange(true)) {
        char message[128];
        write_crash_report(fault_message(signal, info, message), "unknown");
    }
    for (std::size_t i = 0; i < std::size(k_fatal_signals); ++i)
        if (k_fatal_signals[i] == signal)
            ::sigaction(signal, &g_previous_fatal[i], nullptr);
    // A fault the processor raised happens again when the handler returns,
    // now meeting the earlier action with its own context; a sent one is
    // sent again, held until the return.
    if (info == nullptr || info->si_code <= 0)
        ::raise(signal);
}

void give_main_thread_a_signal_stack() noexcept {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;
    stack_t ours{};
    ours.ss_sp = g_signal_stack;
    ours.ss_size = sizeof g_signal_stack;
    ::sigaltstack(&ours, nullptr);
}

} // namespace

std::optional<fs::path> crashes_folder() {
    auto config = config_dir();
    if (!config)
        return std::nullopt;
    return *config / "orvella" / "crashes";
}

std::string report_header() {
    std::string out = "Orvella ";
    out.append(k_program_version).append(" (").append(k_build_word).append(" build)\nSystem: ");
    out.append(k_build_system).append(" ").append(k_build_processor).append("\n");
    return out;
}

void install_panic_hook(std::optional<fs::path> log_file, std::optional<fs::path> crashes) {
    if (g_installed.exchange(true))
        return;
    g_paths.has_log = log_file && copy_path(g_paths.log, *log_file);
    g_paths.has_crashes = crashes && copy_path(g_paths.crashes, *crashes);
    // The first backtrace loads what unwinding needs; later ones allocate nothing.
    ::backtrace(g_frames, k_backtrace_frames);
    g_previous_terminate = std::set_terminate(on_terminate);
    struct sigaction action {};
    action.sa_handler = on_abort;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGABRT, &action, &g_previous_abort);

    give_main_thread_a_signal_stack();
    struct sigaction fault {};
    fault.sa_sigaction = on_fatal_signal;
    fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A fault inside the handler finds every fatal signal held, which the
    // kernel answers with the default action: the handler never runs twice.
    sigemptyset(&fault.sa_mask);
    for (int signal : k_fatal_signals)
        sigaddset(&fault.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(k_fatal_signals); ++i)
        ::sigaction(k_fatal_signals[i], &fault, &g_previous_fatal[i]);
}

void internal_check(bool ok, std::string_view message, CheckPlace where) {
    if (ok)
        return;
    std::string text(message.empty() ? std::string_view("(no message)") : message);
    std::string location = std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
                           std::to_string(where.column());
    if (g_installed.load())
        write_crash_report(text.c_str(), location.c_str());
    g_ending.store(true);
    const std::string standard = "Orvella: internal check failed at " + location + ": " + text + "\n";
    write_text(STDERR_FILENO, standard);
    std::abort();
}

LogTail log_tail() { return g_paths.has_log ? log_tail_of(g_paths.log) : LogTail{}; }

LogTail log_tail_of(const fs::path& file) {
    // The bytes are read into the buffer handed back, not cleared first, and
    // the text starts where the first whole line does: no pass over them but
    // the check.
    auto buffer = std::make_unique_for_overwrite<char[]>(k_log_tail_bytes);
    const std::string_view kept = read_log_end(file.c_str(), buffer.get());
    if (is_valid_utf8(kept)) {
        const auto from = static_cast<std::size_t>(kept.data() - buffer.get());
        return { std::move(buffer), from, kept.size() };
    }
    const std::string repaired = utf8_lossy(kept);
    auto text = std::make_unique_for_overwrite<char[]>(repaired.size());
    std::memcpy(text.get(), repaired.data(), repaired.size());
    return { std::move(text), 0, repaired.size() };
}

namespace {

// Reads up to `size` bytes at `offset` into `out`; false on a read error.
// A file that ended sooner gives what it held.
bool read_at(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        // [streams] a bounded range of a file.
        const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

bool continuation_byte(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start kept up to its last whole line; without a line break, up to
// the last character that is whole.
void keep_whole_lines_of_head(std::string& head) {
    if (const std::size_t line = head.rfind('\n'); line != std::string::npos) {
        head.resize(line + 1);
        return;
    }
    std::size_t lead = head.size();
    while (lead > 0 && continuation_byte(head[lead - 1]))
        --lead;
    if (lead == 0)
        return;
    --lead;
    if (lead + utf8_lead_length(static_cast<unsigned char>(head[lead])) > head.size())
        head.resize(lead);
}

// The end kept from its first whole line, as the log tail it quotes is;
// without a line break, from its first whole character.
void keep_whole_lines_of_tail(std::string& tail) {
    if (const std::size_t line = tail.find('\n'); line != std::string::npos) {
        tail.erase(0, line + 1);
        return;
    }
    std::size_t start = 0;
    while (start < tail.size() && continuation_byte(tail[start]))
        ++start;
    tail.erase(0, start);
}

} // namespace

std::optional<std::string> read_crash_report(const fs::path& file) {
    // Opened without waiting, so that a pipe or a device named like a report
    // is refused rather than read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{ fd };
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string text;
    if (size <= k_report_head_bytes + k_report_tail_bytes) {
        if (!read_at(fd, 0, static_cast<std::size_t>(size), text))
            return std::nullopt;
    } else {
        // Longer than the hook ever writes: its start (the header, the
        // failure, the backtrace) and its end (the log's tail) stand for it.
        std::string tail;
        if (!read_at(fd, 0, k_report_head_bytes, text) ||
            !read_at(fd, size - k_report_tail_bytes, k_report_tail_bytes, tail))
            return std::nullopt;
        keep_whole_lines_of_head(text);
        keep_whole_lines_of_tail(tail);
        char digits[21];
        const std::uint64_t left_out = size - text.size() - tail.size();
        text.append("[").append(decimal(left_out, digits)).append(" bytes left out]\n").append(tail);
    }
    // Sent as a JSON string, so it must be well-formed UTF-8 to be text at all.
    if (!is_valid_utf8(text))
        return std::nullopt;
    return text;
}

void remove_crash_reports(const std::vector<fs::path>& files) noexcept {
    for (const auto& file : files) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

void set_crash_writing_probe(void (*probe)()) noexcept { g_probe.store(probe); }

} // namespace orvella::ui
