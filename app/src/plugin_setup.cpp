/*
 * Applies the plug-in preferences to process-wide hosting state and returns the stored scan
 * database.
 */
#include "plugin_setup.hpp"

#include "app_paths.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include <memory>

namespace orvella::app {

PluginLoading plugin_loading() {
    return PluginLoading{ plugins::sandbox_host(), plugins::plugin_hosting_enabled() };
}

plugins::Database prepare_plugins(bool sandbox, bool disable_plugins, bool command_line_switch) {
    plugins::set_sandbox_host(sandbox ? plugins::current_exe() : std::nullopt);
    if (auto markers = plugin_marker_folder()) {
        plugins::check_crashed_plugins(*markers);
    }
    // Either switch alone turns hosting off.
    plugins::set_plugin_hosting_enabled(!disable_plugins && !command_line_switch);
    // A loader already set is kept, so a repeated call does not replace it.
    if (!engine::default_plugin_loader())
        engine::set_default_plugin_loader(std::make_shared<engine::HostLoader>());
    if (auto path = plugin_database_path()) {
        return plugins::Database::load(*path);
    }
    // Without a database path, look-ups simply find nothing.
    return plugins::Database{};
}

} // namespace orvella::app
