#pragma once
/** Saving a project: the new text replaces the project file atomically, and
    the file's previous bytes are kept twice first, as "{name}.bak" beside it
    and, unless the newest kept version already holds them, as the next
    numbered version "{stem} v{n}.kesto" in the "Versions" folder beside it,
    of which the 30 newest remain. The stem is the file name without ".kesto"
    for a .kesto project and the whole file name for any other, and versions
    are matched to their project by its exact bytes, so projects whose names
    only look alike never share or prune one history.

    Everything blocks on the file system and runs on the caller's thread (the
    interface thread); nothing guards against two writers of one file.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

/** How many versions a save leaves in the Versions folder. */
inline constexpr std::size_t k_max_project_versions = 30;

/** One kept earlier save. */
struct VersionEntry {
    std::uint32_t number = 0;
    std::filesystem::path path{};
    friend bool operator==(const VersionEntry&, const VersionEntry&) = default;
};

/** The backup beside a project file: its name with ".bak" appended.  [any] */
std::filesystem::path backup_path(const std::filesystem::path& project_file);

/** The Versions folder beside a project file (in the current folder when the
    path names no folder).  [any] */
std::filesystem::path versions_folder(const std::filesystem::path& project_file);

/** The kept versions of a project file, highest number first; empty when the
    Versions folder is missing or unreadable. Only "{stem} v{n}.kesto" counts
    (the stem as for saving, compared byte for byte),
    n a decimal u32 (a leading "+" allowed).  [ui] */
std::vector<VersionEntry> list_project_versions(const std::filesystem::path& project_file);

/** A version a save could not write: the folder meant to take it and why. */
struct VersionNotKept {
    std::filesystem::path folder{};
    ProjectFileError error{};
    friend bool operator==(const VersionNotKept&, const VersionNotKept&) = default;
};

/** A source whose file a save left where it is: one that did not load as
    audio, or names no regular file (a folder, device, pipe, or a file gone),
    is never copied into the project, and its path keeps naming it. */
struct MediaLeftOut {
    std::uint64_t source = 0;
    std::filesystem::path file{};
    /** Why, as the loader or the file system said it. */
    std::string why{};
    friend bool operator==(const MediaLeftOut&, const MediaLeftOut&) = default;
};

/** What a save that succeeded could not do, for the caller to tell. */
struct SaveReport {
    /** Set when the old file differed from the newest version and could not
        be kept as a new one; it is still in the backup. */
    std::optional<VersionNotKept> version_not_kept{};
    /** The sources left where they are, in source order. */
    std::vector<MediaLeftOut> media_left_out{};
    friend bool operator==(const SaveReport&, const SaveReport&) = default;
};

/** Writes the project to `target`: backup, then a new version when the old
    file differs from the newest one, then the new text. A failed backup or
    project write stops the save, leaving what earlier steps wrote; Format
    when the project cannot be written as text (a path that is not UTF-8), Io
    for file failures. A version that cannot be written never stops it: the
    save goes on without it (and without pruning) and says so in the report.
    The newest version is compared by size before any byte, and then read a
    piece at a time, so a kept version of any size is no burden.  [ui] */
Result<SaveReport, ProjectFileError> save_project_file(const Project& project,
                                                       const std::filesystem::path& target);

} // namespace orvella
