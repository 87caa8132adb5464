#pragma once
/** Unsaved work the window offers to recover at start: an autosave newer
    than the project it belongs to, or a left-over file of the recovery
    folder (work on an untitled project that never reached a file).  [ui] */

#include "orvella/ui/document/document.hpp"

#include <filesystem>
#include <optional>

namespace orvella::ui {

struct RecoveryOffer {
    /** The file holding the unsaved work. */
    std::filesystem::path file;
    /** The project file it belongs to; none for a file of the recovery folder. */
    std::optional<std::filesystem::path> project{};

    friend bool operator==(const RecoveryOffer&, const RecoveryOffer&) = default;
};

/** With a project: its autosave when that is newer than the project file.
    Without: the newest project file of the recovery folder (none when the
    folders name no recovery folder or it holds none).  [ui] */
std::optional<RecoveryOffer> newer_autosave(const std::optional<std::filesystem::path>& project,
                                            const AppFolders& folders);

} // namespace orvella::ui
