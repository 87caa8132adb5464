#pragma once
/** Choosing the profile of a window-mode run: `--profile DIR` keeps every per-user
    folder inside DIR; `--fresh` uses a throw-away folder "fresh" inside this
    process's private scratch folder, gone at a later start.  [ui] */

#include "orvella/app/command_line.hpp"
#include "mode_error.hpp"
#include "orvella/core/result.hpp"

#include <filesystem>
#include <optional>

namespace orvella::app {

/** The profile folder the options ask for, set as the process-wide profile folder
    (none: the XDG rules apply). A fresh profile left by an earlier process with the
    same id is emptied first, so a fresh start is always empty. Fails when the
    scratch folder cannot be trusted.  [ui] (program entry, before logging) */
Result<std::optional<std::filesystem::path>, ModeError>
choose_profile(const WindowOptions& options);

/** The notice a fresh start writes to standard error (with its newline). */
std::string fresh_start_notice(const std::filesystem::path& folder);

} // namespace orvella::app
