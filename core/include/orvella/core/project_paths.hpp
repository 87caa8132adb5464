#pragma once
/** How media paths stored in a project relate to the project file, and where a new
    project file goes by default.

    A source's path is stored relative to the project file's folder when the media
    lies inside that folder, and absolute otherwise, so a project folder can move as
    a whole. Paths are compared component by component, never as text, so
    "/xy/a.wav" is not inside "/x". Pure functions; no file is touched.  [any] */

#include <filesystem>
#include <string_view>

namespace orvella {

/** The extension of project files, without the dot. */
inline constexpr std::string_view k_project_extension = "kesto";

/** The path to open for a stored media path: unchanged when absolute or when the
    project file has no folder part, else joined to the project file's folder. */
std::filesystem::path resolve_media_path(const std::filesystem::path& project_file,
                                         const std::filesystem::path& stored);

/** The path to store for a media file: the part after the project file's folder
    when the media lies inside it, else the media path whole. */
std::filesystem::path relative_media_path(const std::filesystem::path& project_file,
                                          const std::filesystem::path& media);

/** The default project file of a new project: parent/name/name.kesto. */
std::filesystem::path project_file_in_folder(const std::filesystem::path& parent,
                                             std::string_view name);

} // namespace orvella
