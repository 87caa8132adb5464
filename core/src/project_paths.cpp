#include "orvella/core/project_paths.hpp"

#include <string>

namespace orvella {

namespace fs = std::filesystem;

namespace {

fs::path project_folder(const fs::path& project_file) {
    fs::path folder = project_file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

} // namespace

fs::path resolve_media_path(const fs::path& project_file, const fs::path& stored) {
    // Without a folder part the stored path is already relative to the working folder.
    if (stored.is_absolute() || project_file.parent_path().empty()) {
        return stored;
    }
    return project_file.parent_path() / stored;
}

fs::path relative_media_path(const fs::path& project_file, const fs::path& media) {
    const fs::path folder = project_folder(project_file);
    auto media_it = media.begin();
    for (auto folder_it = folder.begin(); folder_it != folder.end(); ++folder_it, ++media_it) {
        // A trailing separator shows up as an empty last component; it matches anything.
        if (folder_it->empty() && std::next(folder_it) == folder.end()) {
            break;
        }
        if (media_it == media.end() || *media_it != *folder_it) {
            return media;
        }
    }
    fs::path rest;
    for (; media_it != media.end(); ++media_it) {
        rest /= *media_it;
    }
    return rest;
}

fs::path project_file_in_folder(const fs::path& parent, std::string_view name) {
    std::string file_name(name);
    file_name += '.';
    file_name += k_project_extension;
    return parent / std::string(name) / file_name;
}

} // namespace orvella
