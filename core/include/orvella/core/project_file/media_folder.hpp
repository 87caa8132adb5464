#pragma once
/** The project's media folder: "Audio Files" beside the project file.
    Importing brings an audio file into it (or finds it already there) and
    returns the path to store in the project; collecting does that for every
    source when a project is saved under a new path. Names that clash get
    " (2)", " (3)" ... before the extension; a file already there with the
    same bytes is used instead of a new copy. Both block on the file system
    and run on the caller's thread.  [ui] */

#include "orvella/core/file_path.hpp"
#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella {

struct Project;

/** The media folder's name inside the project folder. */
inline constexpr std::string_view k_media_folder = "Audio Files";

/** Copies a regular file (links followed) into the media folder of the
    project file, or finds it there, and returns the path to store: relative
    to the project folder when inside it. "not a file: {}" (Format) for a
    path with no file name or naming no regular file; Io for the rest.
    `copied`, when given, is set to whether this call made a new copy (not
    when the file was there already), so that a caller whose import then
    fails can take back what it added and nothing else. `failed_at`, when
    given, is set on a failure to the path it is about when that is not the
    audio file: the media folder that could not be made or written in, or
    the copy that could not be written (a full disk).  [ui] */
Result<FilePath, ProjectFileError> import_media_file(const std::filesystem::path& project_file,
                                                     const std::filesystem::path& audio_file,
                                                     bool* copied = nullptr,
                                                     std::filesystem::path* failed_at = nullptr);

/** A file of the project that could not be brought into the media folder,
    and why: the user is told which one, so it can be found or relinked.  [any] */
struct MediaCopyFailure {
    std::filesystem::path file{};
    ProjectFileError error{};

    /** "{file}: {error}".  [any] */
    std::string display() const;
};

/** What a collection made: the copies, and the folders it made for them
    (the innermost first), for a save that fails after it to take back. */
struct MadeCopies {
    std::vector<std::filesystem::path> files{};
    std::vector<std::filesystem::path> folders{};
};

/** Removes what a collection made: its copies, then each of its folders
    that is empty again.  [ui] */
void take_back(const MadeCopies& made) noexcept;

/** Imports the file of every source that lies outside the new project
    folder, in source id order, and returns (source id, path to store) for
    each; relative paths are resolved against the previous project file
    (made whole when that was given relative), or skipped without one. The
    sources of `left_where_they_are` (those that did not load as audio) are
    passed over. Stops at the first failure, naming the file or folder that
    could not be written (the source when it could not be read), and takes
    back what it made before it. `made`, when given, lists what a collection
    that succeeded made. The project is not changed.  [ui] */
Result<std::vector<std::pair<std::uint64_t, FilePath>>, MediaCopyFailure>
collect_media_files(const Project& project, const std::filesystem::path& new_project_file,
                    const std::optional<std::filesystem::path>& previous_project_file,
                    const std::set<std::uint64_t>& left_where_they_are = {}, MadeCopies* made = nullptr);

/** The stored paths of one move, by the text they were stored as. */
using MovedPaths = std::map<std::string, FilePath, std::less<>>;

/** Makes every path `project` stores name, from `new_project_file`, the
    file it named from `previous_project_file` (from the working folder
    without one): relative to the new project folder when the file lies in
    it, whole otherwise. Sources, the reference track and the files of every
    insert (branches and clip effects too); a track is copied only when one
    of its paths changes. For a project saved under a new path, whose files
    not copied beside it must still be found, and for its undo snapshots;
    `moved` keeps the answers of one move, which the snapshots mostly
    share.  [ui] */
void move_stored_paths(Project& project, const std::optional<std::filesystem::path>& previous_project_file,
                       const std::filesystem::path& new_project_file, MovedPaths& moved);

} // namespace orvella
