/*
 * Asks the caller's `reason` about an existing file's text and, when there is one, logs it and has
 * the file renamed.
 */
#include "captures/set_aside.hpp"

#include "state/state_file.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/log.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvella::ui::captures {

Status<> set_aside_unreadable(const std::filesystem::path& file,
                              const std::function<std::optional<std::string>(const std::string&)>& reason) {
    std::error_code error;
    // No regular file there, or a failed lookup, counts as success.
    if (!std::filesystem::is_regular_file(file, error))
        return k_ok;
    const auto text = read_state_text(file);
    // `reason` sees only text that could be read.
    const std::optional<std::string> why = text ? reason(*text) : std::optional<std::string>("not readable as UTF-8 text");
    if (!why)
        return k_ok;
    std::filesystem::path kept = file;
    // This name serves the log alone; the rename gets the original path.
    kept += ".invalid";
    log::warn("capture-library", "setting aside unreadable " + file.string() + " as " + kept.string() + ": " + *why);
    if (const int error = set_aside_as_invalid(file); error != 0)
        return fail("cannot set aside " + file.string() + ": " + std::strerror(error));
    return k_ok;
}

} // namespace orvella::ui::captures
