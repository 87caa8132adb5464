#pragma once
/** Starting the desktop's helpers: another program with one argument, and
    the web browser on an address. No shell sees the argument, and the
    program is never waited for: a thread of its own reaps it.  [ui] */

#include <functional>
#include <optional>
#include <string>

namespace orvella::ui {

/** Starts `program` (looked up in PATH) with `argument` as its only
    argument and its standard streams on /dev/null; the error's text when
    it cannot start.  [any] */
std::optional<std::string> start_program(const char* program, const std::string& argument);

/** Opens `address` in the desktop's web browser (xdg-open); the error's
    text when the opener cannot start.  [ui] */
std::optional<std::string> open_in_browser(const std::string& address);

/** Hands every address `open_in_browser` gets to `opener` instead (a
    test's scripted browser); none goes back to the desktop's.  [any] */
void override_browser_opener(std::function<void(const std::string&)> opener);

} // namespace orvella::ui
