/*
 * Builds the program's log output and installs it for the process. init_logging reads the filter,
 * in window mode opens the log file, and hands both to a Dispatcher that it installs and keeps
 * until the process ends. A record is tested with enabled(), then write() wraps it in one spdlog
 * message and passes it to the console sink and, when there is one, the file sink, on the calling
 * thread. A file that will not open leaves the console working, and its reason stays in g_log_off
 * for log_file_off().
 */
#include "logging.hpp"

#include "app_paths.hpp"
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/text.hpp"

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/base_sink.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvella::app {

namespace fs = std::filesystem;

namespace {

// The Z is literal text, true only because make_line_formatter asks for UTC. The marks %^ and %$
// bound the coloured part, here the level word; the console sink turns them into colour codes,
// while FileSink ignores them and so stays plain.
constexpr const char* k_line_pattern = "%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %& %n: %v";

spdlog::level::level_enum to_spdlog(log::Level level) {
    switch (level) {
    case log::Level::Error:
        return spdlog::level::err;
    case log::Level::Warn:
        return spdlog::level::warn;
    case log::Level::Info:
        return spdlog::level::info;
    case log::Level::Debug:
        return spdlog::level::debug;
    case log::Level::Trace:
        return spdlog::level::trace;
    }
    // Reached only by a value outside the enum, which is then logged as info.
    return spdlog::level::info;
}

/** The level as a right-aligned upper-case word. */
class LevelFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        // The words are five characters wide, with a leading space for WARN and INFO, so the
        // columns after them line up. TRACE also stands for a level the switch does not name.
        std::string_view word = "TRACE";
        switch (msg.level) {
        case spdlog::level::critical:
        case spdlog::level::err:
            word = "ERROR";
            break;
        case spdlog::level::warn:
            word = " WARN";
            break;
        case spdlog::level::info:
            word = " INFO";
            break;
        case spdlog::level::debug:
            word = "DEBUG";
            break;
        default:
            break;
        }
        dest.append(word.data(), word.data() + word.size());
    }
    // spdlog copies a custom flag through clone() when it copies the pattern formatter that holds
    // it; the flag has no state to carry over.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelFlag>();
    }
};

/** The writing thread's name; sinks format on the thread that logs. */
class ThreadNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg&, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        const std::string name = log::current_thread_name();
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<ThreadNameFlag>();
    }
};

std::unique_ptr<spdlog::formatter> make_line_formatter() {
    auto formatter =
        std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, "\n");
    // The flags must be added before set_pattern, which compiles the pattern and looks up '*' and
    // '&' at that moment.
    formatter->add_flag<LevelFlag>('*').add_flag<ThreadNameFlag>('&').set_pattern(k_line_pattern);
    return formatter;
}

/** Writes plain lines to a file it owns, flushed per record so a crash keeps them. */
class FileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    // The sink is the file's one owner, so the stream must not be closed elsewhere; copying is
    // deleted because a second owner would close it twice.
    ~FileSink() override { std::fclose(file_); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

protected:
    // base_sink calls this with its mutex held, which guards both formatter_ and file_. Calling
    // the sink's public log() from here would deadlock. The line is formatted in memory first and
    // then written in one piece.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
    void flush_() override { std::fflush(file_); }

private:
    std::FILE* file_;
};

using ColourSink = spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex>;

class Dispatcher final : public log::LogDispatcher {
public:
    // Takes over log_file, which may be null for console output alone; err is borrowed and must
    // outlive the dispatcher. The colour flag decides by itself: with always or never, spdlog does
    // not ask whether err is a terminal.
    Dispatcher(LogFilter filter, std::FILE* err, bool colour, std::FILE* log_file)
        : filter_(std::move(filter)) {
        auto console = std::make_shared<ColourSink>(err, colour ? spdlog::color_mode::always
                                                                : spdlog::color_mode::never);
        console->set_color(spdlog::level::err, console->red_bold);
        console->set_color(spdlog::level::warn, console->yellow_bold);
        console->set_color(spdlog::level::info, console->green);
        console->set_color(spdlog::level::debug, console->blue);
        console->set_color(spdlog::level::trace, console->magenta);
        sinks_.push_back(std::move(console));
        if (log_file != nullptr) {
            sinks_.push_back(std::make_shared<FileSink>(log_file));
        }
        // A sink owns its formatter and uses it under its own lock, so the two sinks must not
        // share one.
        for (auto& sink : sinks_) {
            sink->set_formatter(make_line_formatter());
        }
    }

    // The filter is applied here and not in write(), so a caller has to ask this first; a record
    // given straight to write() is printed whatever the filter says.
    bool enabled(log::Level level, std::string_view target) const noexcept override {
        return filter_.enabled(level, target);
    }

    void write(log::Level level, std::string_view target,
               std::string_view message) noexcept override {
        // The message takes its time when it is built, so both sinks print the same stamp. It only
        // views target and message, which is enough because the sinks finish with it before
        // write() returns. The target goes in as the logger name, which the pattern prints with
        // %n.
        const spdlog::details::log_msg msg(
            spdlog::source_loc{}, spdlog::string_view_t(target.data(), target.size()),
            to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
        for (auto& sink : sinks_) {
            // A sink that cannot write loses the line; logging never stops the program.
            try {
                sink->log(msg);
            } catch (...) {
            }
        }
    }

private:
    LogFilter filter_;
    std::vector<spdlog::sink_ptr> sinks_;
};

/** mkdir -p with private new levels; folders that exist are left as they are. */
bool make_private_folders(const fs::path& folder) {
    fs::path partial;
    // Grows the path one part at a time: for "a/b" it makes "a", then "a/b". A level that exists
    // reports EEXIST and is passed over, its mode untouched.
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    // EEXIST also comes from a plain file under the name, so the last level is checked to be a
    // directory. stat follows links, so a link to a directory passes.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::unique_ptr<log::LogDispatcher> make_log_dispatcher(LogFilter filter, std::FILE* err,
                                                        bool colour, std::FILE* log_file) {
    return std::make_unique<Dispatcher>(std::move(filter), err, colour, log_file);
}

Result<std::FILE*, std::string> open_log_file(const fs::path& path) {
    const auto refused = [](const fs::path& name, int error) {
        // What create_replacing_file leaves standing: a pipe, device or socket.
        const std::string why = error == EEXIST ? std::string(k_not_a_regular_file) : std::strerror(error);
        return utf8_lossy(name.native()) + ": " + why;
    };
    // A bare file name has no parent and goes into the current folder, with nothing to make.
    if (path.has_parent_path() && !make_private_folders(path.parent_path())) {
        return fail(refused(path.parent_path(), errno != 0 ? errno : ENOTDIR));
    }
    // += adds to the file name, giving "orvella.log.1"; /= would make ".1" an entry below the log.
    // One earlier log is kept, since the rename replaces an older ".1".
    fs::path previous = path;
    previous += ".1";
    // Moves a planted link itself, never its target; failure (no earlier log) is fine.
    // [in place] the log's own turn, in the program's private state folder.
    ::rename(path.c_str(), previous.c_str());
    const int fd = create_replacing_file(path, 0600);
    if (fd < 0) {
        return fail(refused(path, errno));
    }
    // The log is the owner's alone, whatever the umask left of its mode.
    ::fchmod(fd, 0600);
    // On success the stream owns the descriptor, and fclose closes both. On failure the descriptor
    // is still ours to close.
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return fail(refused(path, error));
    }
    return file;
}

std::string log_off_text(std::string_view why) {
    return "The log is off this run: " + std::string(why);
}

namespace {
// Set at most once, by init_logging, and without a lock; other threads should read it only after
// that call has returned.
std::optional<std::string> g_log_off;
} // namespace

const std::optional<std::string>& log_file_off() { return g_log_off; }

bool colour_wanted(const char* no_color) {
    // The null test must come first, as the others read the string. Unset gives true, "1" gives
    // false.
    return no_color == nullptr || no_color[0] == '\0' || !is_valid_utf8(no_color);
}

std::optional<fs::path> init_logging(bool window_mode, std::FILE* err) {
    // Never freed: records may come from threads that outlive main's objects.
    static log::LogDispatcher* installed = nullptr;
    // A repeated call changes nothing and returns no path, even if the first call opened a log
    // file.
    if (installed != nullptr) {
        return std::nullopt;
    }
    LogFilter filter = LogFilter::from_environment(std::getenv("ORVELLA_LOG"));
    std::optional<fs::path> opened;
    std::FILE* file = nullptr;
    if (window_mode) {
        if (auto path = log_file_path()) {
            auto made = open_log_file(*path);
            if (made) {
                file = *made;
                opened = *path;
            } else {
                // file stays null here, so the dispatcher is built with the console alone. When
                // log_file_path() yields no path, neither a file nor a reason is set.
                g_log_off = std::move(made).error();
            }
        }
    }
    // release() gives the dispatcher to the static pointer for the life of the process. FileSink's
    // destructor therefore does not run at exit, and the flush after each record is what gets the
    // lines out.
    installed =
        make_log_dispatcher(std::move(filter), stderr, colour_wanted(std::getenv("NO_COLOR")), file)
            .release();
    // Must come before the first record below, which goes through the installed dispatcher.
    log::install_dispatcher(*installed);
    if (opened) {
        log::info("orvella::logging", "log file: " + opened->string());
    }
    // Whatever the filter lets through: a run without its log says so.
    if (g_log_off) {
        const std::string line = log_off_text(*g_log_off) + "\n";
        std::fwrite(line.data(), 1, line.size(), err);
        std::fflush(err);
    }
    return opened;
}

} // namespace orvella::app
