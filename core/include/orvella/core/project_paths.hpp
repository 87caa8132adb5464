#pragma once
/** How media paths stored in a project relate to the project file, and where a new
    project file goes by default.

    A source's path is stored relative to the project file's folder when the media
    lies inside that folder, and absolute otherwise, so a project folder can move as
    a whole. Paths are compared component by component, never as text, so
    "/xy/a.wav" is not inside "/x"; whether media lie inside the folder is told
    as `path_within` tells it (whole_path.hpp), the only call here that may
    examine files.  [any] */

#include <filesystem>
#include <string_view>

namespace orvella {

/** The extension of project files, without the dot. */
inline constexpr std::string_view k_project_extension = "kesto";

/** The folder a project file lies in, where its media, takes, versions and
    peaks go: "." for a bare file name. */
std::filesystem::path project_folder(const std::filesystem::path& project_file);

/** The path to open for a stored media path: joined to the project file's
    folder when relative (left relative when that folder is "."), its dots
    worked out on the text, so that two spellings of one stored file give one
    path. */
std::filesystem::path resolve_media_path(const std::filesystem::path& project_file,
                                         const std::filesystem::path& stored);

/** The path to store for a media file: the part after the project file's folder
    when the media lies inside it (`path_within`), else the media path made
    whole, so that it never reads as relative to the project folder. */
std::filesystem::path relative_media_path(const std::filesystem::path& project_file,
                                          const std::filesystem::path& media);

/** The default project file of a new project: parent/name/name.kesto. */
std::filesystem::path project_file_in_folder(const std::filesystem::path& parent,
                                             std::string_view name);

} // namespace orvella
