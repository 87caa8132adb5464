#pragma once
/** Autosave: while a project is open its unsaved state is written every 30
    seconds to "{project file name}.autosave" beside the project file, so
    that work survives a crash; when a project is opened, a newer autosave is
    offered for recovery.

    The open document owns one AutosaveState and calls autosave_tick once per
    frame. The write is synchronous, through write_file_atomically, so a crash
    during it leaves the previous autosave intact. The clock is a parameter so
    that callers and tests decide what "now" is. Everything runs on the
    interface thread.  [ui] */

#include "orvella/core/history.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace orvella {

struct AutosaveState {
    using Clock = std::chrono::steady_clock;

    /** The change counter of the History that the autosave file holds. */
    std::uint64_t last_count = 1;
    /** The shortest time between two attempts. */
    Clock::duration interval = std::chrono::seconds(30);
    /** When the last attempt was made. */
    Clock::time_point last_attempt{};

    /** The state of a new document: idle for a project that starts saved
        (counter 1, the history's first), due at the first chance for one
        that starts modified (restored from an autosave).  [ui] */
    static AutosaveState create(bool starts_modified, Clock::time_point now = Clock::now());
};

/** The autosave file of a project file: the same folder, the name with
    ".autosave" appended (song.kesto.autosave); a path without a plain last
    name ("..", the root) gets ".autosave" as a new last component.  [any] */
std::filesystem::path autosave_path(const std::filesystem::path& project_file);

/** Writes the history's project to `target` when it changed since the last
    write and at least `interval` passed since the last attempt. None when
    nothing was due; otherwise the outcome. The attempt time is taken before
    writing, so a failure is retried only after another interval.  [ui] */
std::optional<Status<ProjectFileError>> autosave_tick(AutosaveState& state, const History& history,
                                                      const std::filesystem::path& target,
                                                      AutosaveState::Clock::time_point now);
std::optional<Status<ProjectFileError>> autosave_tick(AutosaveState& state, const History& history,
                                                      const std::filesystem::path& target);
/** Writes the history's project to `target` at once when it changed since
    the last write, whatever the interval: for work that could be lost
    before the next tick. None when nothing changed.  [ui] */
std::optional<Status<ProjectFileError>> autosave_now(AutosaveState& state, const History& history,
                                                     const std::filesystem::path& target);

/** The autosave file of a project file when it should be offered for
    recovery: it exists and the project file is missing or strictly older.  [ui] */
std::optional<std::filesystem::path>
autosave_newer_than_project(const std::filesystem::path& project_file);

/** The ".kesto" files of a folder, newest modification first (equal times in
    folder order); empty when the folder cannot be read.  [ui] */
std::vector<std::filesystem::path> project_files_newest_first(const std::filesystem::path& folder);

/** Deletes an autosave file. A missing file is fine; another failure is
    logged as a warning under the target "orvella_core::autosave" ("cannot
    remove autosave {path}: {error}") and not reported to the caller.  [ui] */
void remove_autosave(const std::filesystem::path& autosave_file);

} // namespace orvella
