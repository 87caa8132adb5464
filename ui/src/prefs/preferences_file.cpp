/*
 * Loads preferences from an optional path, falling back to defaults, and saves them atomically.
 * Both sides share set_aside_: load sets it when the file is too large, not UTF-8 or not parsable,
 * and the next save then sets that file aside before writing the new one. load therefore has to
 * run before save for an unreadable file to be kept.
 */
#include "orvella/ui/prefs/preferences_file.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/prefs/preferences_text.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

// Thousands of times what the settings take; more is no preferences file.
constexpr std::uint64_t k_max_preferences_bytes = std::uint64_t{ 4 } << 20;

} // namespace

Preferences PreferencesFile::load() {
    if (!path_)
        return Preferences{};
    auto bytes = read_whole_file(*path_, k_max_preferences_bytes);
    if (!bytes.ok()) {
        // Too large to read is no reason to lose the file: kept aside too.
        if (bytes.error().os_error == EFBIG) {
            log::warn(k_prefs_log_target,
                      "ignoring invalid preferences " + path_->string() + ": " + bytes.error().display());
            set_aside_ = true;
        }
        // Other read errors give defaults without a log line and leave set_aside_ unchanged.
        return Preferences{};
    }
    if (!is_valid_utf8(*bytes)) {
        set_aside_ = true;
        return Preferences{};
    }
    PreferencesRead read = read_preferences(*bytes);
    for (const auto& problem : read.problems)
        log::warn(k_prefs_log_target,
                  "ignoring invalid preferences " + path_->string() + ": " + problem);
    set_aside_ = read.unparsable;
    return std::move(read.preferences);
}

bool PreferencesFile::save(const Preferences& preferences) {
    if (!path_)
        return false;
    const auto failed = [&](const std::string& error) {
        log::warn(k_prefs_log_target, "cannot save preferences to " + path_->string() + ": " + error);
        return false;
    };
    auto text = write_preferences(preferences);
    if (!text.ok())
        return failed(text.error().message);
    // If setting aside fails, the save stops before writing and the flag stays set, so the old
    // file is not overwritten and the next save tries again.
    if (set_aside_) {
        if (const int error = set_aside_as_invalid(*path_); error != 0)
            return failed(ProjectFileError::io(error).display());
        set_aside_ = false;
    }
    auto written = write_file_atomically(*path_, *text);
    if (!written.ok())
        return failed(written.error().display());
    return true;
}

} // namespace orvella::ui
