#pragma once
/** What the application keeps of the update check and the download for
    the whole run. Interface thread only.  [ui] */

#include "windows/update_window/update_check.hpp"
#include "windows/update_window/update_download.hpp"

#include <optional>

namespace orvella::ui {

struct UpdateState {
    /** The start step passed its consent test in this run. */
    bool check_started = false;
    std::optional<ReleaseChannel::Receiver> receiver{};
    /** The newest release, when newer than this program. */
    std::optional<Release> available{};
    DownloadState download{ DownloadIdle{} };
};

} // namespace orvella::ui
