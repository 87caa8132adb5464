#pragma once
// The folder a project file lies in, where its media, takes and peaks go
// ("." for a bare file name).  [any]

#include <filesystem>

namespace orvella::ui {

inline std::filesystem::path project_folder(const std::filesystem::path& project_file) {
    std::filesystem::path parent = project_file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace orvella::ui
