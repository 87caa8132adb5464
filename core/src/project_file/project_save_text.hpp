#pragma once
// The file steps of a save, given the text already made; split out so that
// the steps can be exercised and timed apart from the writer.  [ui]

#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/core/result.hpp"

#include <filesystem>
#include <string_view>

namespace orvella::project_file {

Result<SaveReport, ProjectFileError> save_project_text(std::string_view text,
                                                       const std::filesystem::path& target);

} // namespace orvella::project_file
