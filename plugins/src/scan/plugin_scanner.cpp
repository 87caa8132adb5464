/*
 * Examines plug-in files in child processes, so that a plug-in that crashes or hangs does not take
 * the host with it. start_plugin_scan runs run_plugin_scan on a detached thread; that asks the
 * database which files need a look, hands each to scan_in_child, records the outcome and saves.
 * The caller watches through the shared ScanProgress, whose counters are atomic and whose file
 * name is guarded by a mutex, and collects the database through ScanHandle. The longer
 * run_plugin_scan takes the lister and the examiner as functions, so it does not itself depend on
 * processes.
 */
#include "orvella/plugins/plugin_scanner.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "orvella/plugins/plugin_discovery.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvella::plugins {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_log_target = "orvella_plugins::scan";
constexpr std::size_t k_output_limit = std::size_t{ 16 } << 20;
constexpr std::size_t k_error_tail = std::size_t{ 64 } << 10;
constexpr auto k_child_poll = std::chrono::milliseconds(20);

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

/** What one pipe reader gave: the text (empty when not UTF-8) and whether
    the limit was passed. */
struct PipeText {
    std::string text;
    bool overflowed = false;
};

/** Reads the pipe to its end on a thread of its own, keeping either the
    first `limit` bytes (the rest marks an overflow) or the last `limit`
    bytes. The thread owns the descriptor, so a reader left behind after a
    time-out ends by itself once the pipe closes. */
std::future<PipeText> read_pipe_text(int fd, std::size_t limit, bool keep_tail) {
    std::promise<PipeText> promise;
    auto future = promise.get_future();
    // Detached, with a future that comes from a promise: dropping that future does not wait for
    // the thread, so scan_in_child can return on a time-out at once.
    std::thread([fd, limit, keep_tail, promise = std::move(promise)]() mutable {
        PipeText out;
        std::string& bytes = out.text;
        char buffer[65536];
        for (;;) {
            // [streams] the scanner child's output pipe.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (keep_tail) {
                bytes.append(buffer, static_cast<std::size_t>(n));
                // Cutting at twice the limit instead of at each read saves moving bytes: with 64
                // KiB, nothing is cut until 128 KiB are passed, then 64 KiB remain.
                if (bytes.size() > 2 * limit)
                    bytes.erase(0, bytes.size() - limit);
            } else if (!out.overflowed) {
                // With room for 100 bytes and 150 read, 100 are kept and the overflow is set.
                // Reading still goes on to the end, since a child writing to a full pipe would
                // block.
                const std::size_t room = limit - bytes.size();
                bytes.append(buffer, std::min(room, static_cast<std::size_t>(n)));
                out.overflowed = static_cast<std::size_t>(n) > room;
            }
        }
        ::close(fd);
        if (keep_tail && bytes.size() > limit) {
            bytes.erase(0, bytes.size() - limit);
            // The cut may fall inside a character.
            std::size_t skip = 0;
            while (skip < bytes.size() && skip < 3 && (static_cast<unsigned char>(bytes[skip]) & 0xC0) == 0x80)
                ++skip;
            bytes.erase(0, skip);
        }
        if (!is_valid_utf8(bytes))
            bytes.clear();
        promise.set_value(std::move(out));
    }).detach();
    return future;
}

/** The last line that is not blank, trimmed, without the "error: " the
    program entry writes before a mode's failure (what is kept is the text
    for the user); empty when there is none. */
std::string last_error_line(std::string_view text) {
    constexpr std::string_view k_entry_prefix = "error: ";
    while (!text.empty()) {
        // For "error: no entry\n\n" the line breaks at 16 and 15 each leave a blank line and
        // shorten the text; the third turn returns "no entry".
        const std::size_t start = text.rfind('\n', text.size() - 1);
        const std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
        if (std::string_view kept = trim_blanks(line); !kept.empty()) {
            if (kept.starts_with(k_entry_prefix) && !trim_blanks(kept.substr(k_entry_prefix.size())).empty())
                kept = trim_blanks(kept.substr(k_entry_prefix.size()));
            return std::string(kept);
        }
        if (start == std::string_view::npos)
            break;
        text = text.substr(0, start);
    }
    return {};
}

std::string status_text(int status) {
    if (WIFEXITED(status))
        return "exit status: " + std::to_string(WEXITSTATUS(status));
    // waitpid without WUNTRACED reports ended children, so one that did not exit was killed by a
    // signal. On Linux a status of 139 is 11 plus the core bit 128: "signal: 11 (SIGSEGV) (core
    // dumped)".
    const int number = WTERMSIG(status);
    std::string text = "signal: " + std::to_string(number);
    if (const char* name = sigabbrev_np(number))
        text += std::string(" (SIG") + name + ")";
    if (WCOREDUMP(status))
        text += " (core dumped)";
    return text;
}

/** Two pipes whose ends the parent keeps close on exec. */
struct Pipes {
    int out[2] = { -1, -1 };
    int err[2] = { -1, -1 };
    // -1 marks an end that was closed or handed on, so each return from scan_in_child closes just
    // what is left.
    ~Pipes() {
        for (int fd : { out[0], out[1], err[0], err[1] })
            if (fd >= 0)
                ::close(fd);
    }
};

} // namespace

Result<std::vector<PluginDescriptor>> scan_in_child(const fs::path& program, Format format, const fs::path& path,
                                                    std::chrono::milliseconds timeout) {
    Pipes pipes;
    // Failures that begin with k_scanner_start_failure matter to Database::update: it has such
    // files examined again, while other recorded failures stand as long as the file's time and
    // format stay the same.
    if (::pipe2(pipes.out, O_CLOEXEC) != 0 || ::pipe2(pipes.err, O_CLOEXEC) != 0)
        return fail(std::string(k_scanner_start_failure) + ": " + system_text(errno));

    const std::string word(format_as_str(format));
    std::vector<char*> argv{ const_cast<char*>(program.c_str()), const_cast<char*>("plugin-scan"),
                             const_cast<char*>(word.c_str()), const_cast<char*>(path.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not carry close on exec, so the child keeps 1 and 2 but not the
    // original pipe ends.
    posix_spawn_file_actions_adddup2(&actions, pipes.out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes.err[1], 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number rather than setting errno.
    if (spawned != 0)
        return fail(std::string(k_scanner_start_failure) + ": " + system_text(spawned));
    ::close(std::exchange(pipes.out[1], -1));
    ::close(std::exchange(pipes.err[1], -1));

    std::future<PipeText> out;
    std::future<PipeText> err;
    try {
        // The parent's write ends are closed by now, or the readers would wait for an end that
        // never comes. Both pipes are read at once, since a child stuck on one full pipe would not
        // get on with the other.
        out = read_pipe_text(std::exchange(pipes.out[0], -1), k_output_limit, false);
        err = read_pipe_text(std::exchange(pipes.err[0], -1), k_error_tail, true);
    } catch (const std::system_error& e) {
        // Without readers the child could block on a full pipe: end it.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail("cannot read the scanner's output: " + e.code().message());
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended < 0) {
            if (errno == EINTR)
                continue;
            return fail(system_text(errno));
        }
        if (ended == pid)
            break;
        // Checked after waitpid, so a child that has already ended counts as ended even past the
        // deadline. The wait after the kill collects the child and leaves no zombie.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
            return fail("scanning took more than " + std::to_string(seconds) + " s");
        }
        std::this_thread::sleep_for(k_child_poll);
    }

    const PipeText output = out.get();
    const PipeText errors = err.get();
    // The status comes first, so the output of a failed child is not parsed. Its last error line
    // becomes the message; without one the failure is told as a crash.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line = last_error_line(errors.text);
        if (line.empty())
            return fail("the plugin crashed the scanner (" + status_text(status) + ")");
        return fail(std::move(line));
    }
    // Must come before parsing: the text was cut at the limit, and is empty if the cut split a
    // character.
    if (output.overflowed)
        return fail("invalid scanner output: more than 16 MiB");
    auto plugins = read_plugin_descriptors(output.text);
    if (!plugins)
        return fail("invalid scanner output: " + plugins.error().message);
    return std::move(*plugins);
}

Database run_plugin_scan(const ScanOptions& options, ScanProgress& progress, const CandidateLister& candidates,
                         const FileExaminer& examine) {
    Database database = options.rescan ? Database{} : Database::load(options.database);
    const std::vector<ScanTarget> targets = database.update(candidates);
    progress.files_total.store(targets.size(), std::memory_order_relaxed);
    // The release store makes the total visible to a reader that sees total_known through an
    // acquire load.
    progress.total_known.store(true, std::memory_order_release);

    for (const ScanTarget& target : targets) {
        {
            // Held for the name alone, so a reader does not wait out an examination.
            const std::lock_guard lock(progress.mutex);
            progress.current_file = utf8_lossy(target.path.filename().native());
        }
        // Failures are recorded too, so a broken plug-in is not examined again on each run.
        database.record(target.format, target.path, examine(target.format, target.path));
        progress.files_done.fetch_add(1, std::memory_order_release);
    }

    // Entries that update merely dropped cause no save; the next load and update drop them again.
    // A failed save is logged and the database still returned.
    if (!targets.empty() || options.rescan) {
        if (auto saved = database.save(options.database); !saved)
            log::warn(k_log_target, "cannot save the plugin list to " + utf8_lossy(options.database.native()) + ": " +
                                        saved.error().message);
    }
    return database;
}

Database run_plugin_scan(const ScanOptions& options, ScanProgress& progress) {
    return run_plugin_scan(
        options, progress,
        [&](Format format) { return plugin_candidates(format, options.user_folders); },
        [&](Format format, const fs::path& path) { return scan_in_child(options.program, format, path); });
}

bool ScanHandle::finished() const {
    // A future without a state must not be waited on; zero seconds makes this a poll.
    return result_.valid() && result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Result<Database> ScanHandle::join() {
    if (!result_.valid())
        return fail("the scan crashed");
    try {
        // Blocks until the scan ends and rethrows what escaped it, which becomes a failure here.
        return result_.get();
    } catch (...) {
        return fail("the scan crashed");
    }
}

Result<ScanHandle> start_plugin_scan(ScanOptions options, std::shared_ptr<ScanProgress> progress) {
    // The task stores an exception for the future instead of letting it end the process. It owns
    // the options and shares the progress, so the detached thread does not depend on the caller's
    // lifetime.
    std::packaged_task<Database()> task([options = std::move(options), progress = std::move(progress)] {
        log::set_current_thread_name("plugin scan");
        return run_plugin_scan(options, *progress);
    });
    ScanHandle handle(task.get_future());
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::system_error& e) {
        return fail("cannot start the plugin scan: " + e.code().message());
    }
    return handle;
}

} // namespace orvella::plugins
