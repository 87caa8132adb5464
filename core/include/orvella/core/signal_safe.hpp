#pragma once
/** What a failure handler may ask of the core: nothing here allocates,
    locks or throws, so a crash hook running on a failing thread, or inside
    a signal handler, can call it.  [any] */

#include <cstddef>
#include <string_view>

namespace orvella {

/** U+FFFD, what stands for an ill-formed subpart, in UTF-8. */
inline constexpr std::string_view k_utf8_replacement = "\xEF\xBF\xBD";

/** The length of the well-formed UTF-8 sequence starting at `at` (< size),
    or 0 with `bad` set to the length of the maximal ill-formed subpart
    there (the subparts `utf8_lossy` replaces).  [any] */
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at, std::size_t& bad) noexcept;

namespace log {

/** The name given with `set_current_thread_name`, or null when the calling
    thread was given none (its system name, inherited from the process,
    does not count).  [any] */
const char* given_thread_name() noexcept;

} // namespace log

} // namespace orvella
