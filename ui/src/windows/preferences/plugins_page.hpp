#pragma once
/** The Plugins page: plug-ins of other makers switched off or into the
    sandbox, the scan's count and buttons with the files that failed, the
    standard folders as the scanner finds them and the user's own folders.
    The page never scans itself: it puts a request into the report.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/windows/preferences_state.hpp"

#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/plugins/scan_database.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace orvella::ui {

class FileDialogs;

/** What the page reads besides the preferences. */
struct PluginsPageInputs {
    /** Plug-ins of other makers may load in this session. */
    bool enabled_this_session = true;
    /** The last finished scan's results; none before the first. */
    const plugins::Database* database = nullptr;
    /** The running scan's share done; none while no scan runs. */
    std::optional<float> scan_progress{};
    /** Where "Add folder…" opens its dialog; none: the button opens nothing. */
    FileDialogs* dialogs = nullptr;
};

/** The plug-ins the results hold, over the files that loaded.  [any] */
std::size_t found_plugin_count(const plugins::Database* database) noexcept;

/** Whether two folders are the same, a trailing separator ignored.  [any] */
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

/** Appends `folder` unless it is listed already; whether it was appended.  [any] */
bool add_plugin_folder(std::vector<std::filesystem::path>& folders, const std::filesystem::path& folder);

void third_party_plugins_section(editors::Ui& ui, UiPrefs& prefs, const PluginsPageInputs& in, bool& changed);
void plugin_scan_section(editors::Ui& ui, const PluginsPageInputs& in, PreferencesReport& report);
void plugin_folders_section(editors::Ui& ui, UiPrefs& prefs, const PluginsPageInputs& in, bool& changed,
                            PreferencesReport& report);

} // namespace orvella::ui
