/*
 * Finds the autosave to offer: the open project's own when it is newer, or without a project the
 * newest file in the recovery folder.
 */
#include "orvella/ui/frame/recovery_offer.hpp"

#include "orvella/core/project_file/autosave.hpp"

namespace orvella::ui {

std::optional<RecoveryOffer> newer_autosave(const std::optional<std::filesystem::path>& project,
                                            const AppFolders& folders) {
    if (project) {
        if (auto autosave = autosave_newer_than_project(*project))
            return RecoveryOffer{ std::move(*autosave), *project };
        // An open project never falls through to the recovery folder, whose files carry no project
        // path in the offer.
        return std::nullopt;
    }
    if (!folders.recovery)
        return std::nullopt;
    auto files = project_files_newest_first(*folders.recovery);
    if (files.empty())
        return std::nullopt;
    return RecoveryOffer{ std::move(files.front()), std::nullopt };
}

} // namespace orvella::ui
