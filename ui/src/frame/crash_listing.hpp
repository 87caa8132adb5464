#pragma once
/** The crash files earlier runs left, as the frame lists them once per run.  [any] */

#include <filesystem>
#include <optional>
#include <vector>

namespace orvella::ui {

/** The entries of `folder` named "{name}.txt", sorted by name (the newest
    crash last); entries that cannot be read are skipped, a missing folder
    holds none.  [any] */
std::vector<std::filesystem::path> pending_crash_reports(const std::optional<std::filesystem::path>& folder);

} // namespace orvella::ui
