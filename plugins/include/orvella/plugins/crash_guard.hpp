#pragma once
/** The crash guard of in-process plug-in loads, and the forwarded keys.

    Before a load in this process a marker file "plugin-loading" (key, line
    feed, display name) is left in the program's data folder and removed when
    the load returns. A marker found at the next start names a plug-in that
    took the program down: its key joins "plugins-crashed", and those
    plug-ins are refused while the sandbox is off. The guard covers the load
    only; later crashes are the sandbox's to contain.

    The forwarded keys are the host shortcuts (X11 keysym, modifier mask)
    that plug-in editor windows pass back instead of keeping.
    Guard state and key list each sit behind a lock of their own, held only
    for a copy or a replacement.  [any] */

#include "orvella/plugins/plugin_records.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::plugins {

/** Owns the marker of one load; dropping it removes the file. */
class LoadGuard {
public:
    explicit LoadGuard(std::filesystem::path marker) : marker_(std::move(marker)) {}
    ~LoadGuard();
    LoadGuard(LoadGuard&& other) noexcept : marker_(std::move(other.marker_)) { other.marker_.clear(); }
    LoadGuard& operator=(LoadGuard&&) = delete;
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;

    const std::filesystem::path& marker() const noexcept { return marker_; }

private:
    std::filesystem::path marker_;
};

/** Run once at start-up with the program's data folder: turns a left-over
    marker into a crashed-list entry and gives the name for this run's
    notice. File failures are silent.  [ui] */
std::optional<std::string> check_crashed_plugins(const std::filesystem::path& folder);

/** Writes the marker right before an in-process load; nothing with a
    sandbox host set, before the start-up check, or when the marker cannot
    be written.  [any] */
std::optional<LoadGuard> guard_plugin_load(const PluginDescriptor& descriptor);

/** Whether the descriptor's key is on the crashed list.  [any] */
bool is_crashed(const PluginDescriptor& descriptor);

/** The name of this run's crash notice, given once.  [ui] */
std::optional<std::string> take_last_crash();

using ForwardedKey = std::pair<std::uint32_t, std::uint16_t>;  // keysym, modifier mask

std::vector<ForwardedKey> forwarded_keys();
void set_forwarded_keys(std::vector<ForwardedKey> keys);

} // namespace orvella::plugins
