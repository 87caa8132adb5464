#pragma once
/** The preferences file on disk: loading once at start and saving the whole
    record after each change.

    Loading never fails: no path, no file, an unreadable file or bytes that are
    not UTF-8 give the defaults silently; a file larger than 4 MB or a text
    that is not TOML gives the defaults with a warning; each bad value is
    reported and costs only its own key. A file whose text could not be used
    at all (too large, not UTF-8, not TOML) is set aside as
    "preferences.toml.invalid" before the first save replaces it, so a slip
    made by hand is never lost. Saving goes through a temporary file and a
    rename; a failure is logged and the next save tries again.

    Problems are logged at level warn with the target "orvella::prefs". One
    object per file; it belongs to the thread that loads and then to the
    interface thread.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"

#include <filesystem>
#include <optional>

namespace orvella::ui {

inline constexpr std::string_view k_prefs_log_target = "orvella::prefs";

class PreferencesFile {
public:
    /** `path`: the file, none when no configuration folder is known (then
        loading gives the defaults and saving writes nothing). */
    explicit PreferencesFile(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

    /** The record in the file, or the defaults; logs "ignoring invalid
        preferences {path}: {error}" for each problem.  [ui] */
    Preferences load();

    /** Writes the whole record, creating the folder. A failure logs "cannot
        save preferences to {path}: {error}" and leaves the file as it was;
        returns whether the file was written.  [ui] */
    bool save(const Preferences& preferences);

    const std::optional<std::filesystem::path>& path() const noexcept { return path_; }

private:
    std::optional<std::filesystem::path> path_;
    bool set_aside_ = false; ///< the loaded text was unusable: keep it before saving
};

} // namespace orvella::ui
