#pragma once
/** The program-wide log front: levelled records with a target, usually the module
    path ("orvella::logging").

    Any library may write records; none of them knows where the records go. The
    program installs one `LogDispatcher` at start (filter and sinks, see the app's
    logging set-up); before that, and in test programs that install none, records
    are dropped. Check `log_enabled` before building an expensive message.

    Never log from [audio] code: writing a record formats text and takes a lock.
    Everything else here is safe on any thread.  [any] */

#include <string>
#include <string_view>

namespace orvella::log {

/** Most severe first, so a filter level lets through every level at or above it. */
enum class Level : unsigned char { Error, Warn, Info, Debug, Trace };

/** The installed receiver of records: decides what passes and writes it. */
class LogDispatcher {
public:
    virtual ~LogDispatcher() = default;
    /** Whether a record of this level and target would be written.  [any] */
    virtual bool enabled(Level level, std::string_view target) const noexcept = 0;
    /** Writes a record that passed `enabled`; never fails.  [any] */
    virtual void write(Level level, std::string_view target, std::string_view message) noexcept = 0;
};

/** Installs the process-wide dispatcher, which must live until the process ends.
    Only the first call counts; later ones return false.  [ui] (program entry) */
bool install_dispatcher(LogDispatcher& dispatcher);

bool log_enabled(Level level, std::string_view target) noexcept;
void log_record(Level level, std::string_view target, std::string_view message) noexcept;

inline void error(std::string_view target, std::string_view message) noexcept {
    log_record(Level::Error, target, message);
}
inline void warn(std::string_view target, std::string_view message) noexcept {
    log_record(Level::Warn, target, message);
}
inline void info(std::string_view target, std::string_view message) noexcept {
    log_record(Level::Info, target, message);
}
inline void debug(std::string_view target, std::string_view message) noexcept {
    log_record(Level::Debug, target, message);
}
inline void trace(std::string_view target, std::string_view message) noexcept {
    log_record(Level::Trace, target, message);
}

/** Names the calling thread for log lines and, cut to 15 bytes, in the system's
    thread list (except the main thread, whose system name stays the program's).
    Call first thing in every thread the program starts.  [any] */
void set_current_thread_name(std::string_view name);

/** The name given with `set_current_thread_name`, else the system's name of the
    thread.  [any] */
std::string current_thread_name();

} // namespace orvella::log
