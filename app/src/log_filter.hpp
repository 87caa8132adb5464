#pragma once
/** Which log records pass, from the ORVELLA_LOG directives.

    Directives are separated by ","; each is a bare level (error, warn, info,
    debug, trace, off; any case) or a target prefix with an optional "=" and level
    ("orvella::rt=trace"; a target alone means trace). The longest matching target
    prefix decides a record; a record no target matches uses the bare level, or
    error when no bare level was given. One invalid directive makes the whole text
    invalid, and the program then uses the default filter instead.
    Plain value; `enabled` is safe on any thread.  [any] */

#include "orvella/core/log.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::app {

/** How many levels pass: Off lets none through, Trace all five. */
enum class LevelFilter : unsigned char { Off, Error, Warn, Info, Debug, Trace };

class LogFilter {
public:
    /** The filter of a directive text, or none when any directive is invalid. */
    static std::optional<LogFilter> parse(std::string_view text);

    /** info for everything, error for the window's clipboard bridge. */
    static LogFilter default_filter();

    /** The filter for the raw value of ORVELLA_LOG: unset (null), not UTF-8 text,
        without any directive, or invalid in any directive gives the default filter,
        silently. */
    static LogFilter from_environment(const char* value);

    bool enabled(log::Level level, std::string_view target) const noexcept;

    /** The level that decides records of `target`. */
    LevelFilter level_for(std::string_view target) const noexcept;

private:
    struct Directive {
        std::string target;
        LevelFilter level;
    };
    std::optional<LevelFilter> bare_;
    std::vector<Directive> targets_; // longest target first
};

/** The target under which the window's clipboard bridge logs. */
inline constexpr std::string_view k_clipboard_log_target = "orvella::ui::clipboard";

} // namespace orvella::app
