#pragma once
/** The program's logging set-up: one filter over two sinks.

    Every record that passes the ORVELLA_LOG filter goes to standard error (coloured
    unless NO_COLOR holds a non-empty value) and, in window mode, to the log file
    "orvella.log" in the state folder, whose previous copy moves to orvella.log.1 at
    start. Each line carries the time (UTC), level, thread name, target and message.
    The log file and the folders made for it are private to the user (0600, 0700).

    Each sink locks around its own writes, so lines from different threads never
    interleave within a line.  [any] */

#include "log_filter.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/result.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::app {

/** A dispatcher over a standard-error-like stream and an optional open log file
    (taken over and closed with the dispatcher).  [any] */
std::unique_ptr<log::LogDispatcher> make_log_dispatcher(LogFilter filter, std::FILE* err,
                                                        bool colour, std::FILE* log_file);

/** Prepares and opens the log file at `path`: makes missing folders (0700), moves
    an existing file to "<name>.1", then creates the file anew (0600). When the
    folder or the file cannot be made, the text "{name}: {reason}" of what
    stands in the way (a folder, pipe or socket under the name, a folder that
    cannot be made), for the caller to say.  [ui] */
Result<std::FILE*, std::string> open_log_file(const std::filesystem::path& path);

/** "The log is off this run: {why}", said once on standard error and in
    the window's notices when the log file cannot be opened.  [any] */
std::string log_off_text(std::string_view why);

/** Why the window's log file did not open at init_logging (none when it
    opened, or outside window mode).  [any] */
const std::optional<std::string>& log_file_off();

/** Whether NO_COLOR's raw value (null when unset) turns colours off: only a
    non-empty UTF-8 value does. */
bool colour_wanted(const char* no_color);

/** Installs the process-wide logging once, before the chosen mode runs: filter
    from ORVELLA_LOG, standard error always, the log file only in window mode.
    Returns the log file's path when it opened (after logging "log file: {}");
    when it could not, says log_off_text once on `err` and keeps the reason
    for the window (log_file_off).
    [ui] (program entry, after the profile folder is fixed) */
std::optional<std::filesystem::path> init_logging(bool window_mode, std::FILE* err = stderr);

} // namespace orvella::app
