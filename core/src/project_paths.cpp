/*
 * Converts media paths between the form stored in a project and the form used to open them,
 * relative to the project file's folder where possible, and builds the project file's own path.
 */
#include "orvella/core/project_paths.hpp"

#include "orvella/core/whole_path.hpp"

#include <string>

namespace orvella {

namespace fs = std::filesystem;

fs::path project_folder(const fs::path& project_file) {
    fs::path folder = project_file.parent_path();
    // A bare file name has no parent path, so the working folder stands in.
    return folder.empty() ? fs::path(".") : folder;
}

fs::path resolve_media_path(const fs::path& project_file, const fs::path& stored) {
    if (stored.empty())
        return stored;
    // Without a folder part the stored path is already relative to the working folder.
    return whole_path(stored, project_file.parent_path());
}

fs::path relative_media_path(const fs::path& project_file, const fs::path& media) {
    if (auto rest = path_within(media, project_folder(project_file)); rest && !rest->empty())
        return *rest;
    return whole_path(media);
}

fs::path project_file_in_folder(const fs::path& parent, std::string_view name) {
    std::string file_name(name);
    file_name += '.';
    file_name += k_project_extension;
    // The name serves twice: "song" gives a folder song holding song plus the extension.
    return parent / std::string(name) / file_name;
}

} // namespace orvella
