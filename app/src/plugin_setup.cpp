#include "plugin_setup.hpp"

#include "app_paths.hpp"
#include "orvella/engine/plugin_loader.hpp"
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include <memory>

namespace orvella::app {

namespace {

// The engine's door to the plug-in hosts of this program.
class HostLoader final : public engine::PluginLoader {
public:
    std::optional<plugins::PluginDescriptor> find_plugin(const plugins::Database& database,
                                                         std::string_view key) override {
        const plugins::PluginDescriptor* found = plugins::find_plugin(database, key);
        return found != nullptr ? std::optional(*found) : std::nullopt;
    }
    std::optional<plugins::LoadGuard> guard_plugin_load(const plugins::PluginDescriptor& descriptor) override {
        return plugins::guard_plugin_load(descriptor);
    }
    Result<std::unique_ptr<plugins::PluginInstance>> load_plugin(
        const plugins::PluginDescriptor& descriptor) override {
        return plugins::load_plugin(descriptor);
    }
};

} // namespace

PluginLoading plugin_loading() {
    return PluginLoading{ plugins::sandbox_host(), plugins::plugin_hosting_enabled() };
}

plugins::Database prepare_plugins(bool sandbox, bool disable_plugins, bool command_line_switch) {
    plugins::set_sandbox_host(sandbox ? plugins::current_exe() : std::nullopt);
    if (auto markers = plugin_marker_folder()) {
        plugins::check_crashed_plugins(*markers);
    }
    plugins::set_plugin_hosting_enabled(!disable_plugins && !command_line_switch);
    if (!engine::default_plugin_loader())
        engine::set_default_plugin_loader(std::make_shared<HostLoader>());
    if (auto path = plugin_database_path()) {
        return plugins::Database::load(*path);
    }
    return plugins::Database{};
}

} // namespace orvella::app
