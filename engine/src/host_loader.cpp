/*
 * Passes plug-in lookup, load guarding and loading through to the free functions of the plugins
 * namespace, adding no state of its own.
 */
#include "orvella/engine/host_loader.hpp"

#include "orvella/plugins/plugin_loading.hpp"

namespace orvella::engine {

std::optional<plugins::PluginDescriptor> HostLoader::find_plugin(const plugins::Database& database,
                                                                 std::string_view key) {
    // The descriptor is copied out, so the caller's result does not point into the database; an
    // unknown key gives an empty optional.
    const plugins::PluginDescriptor* found = plugins::find_plugin(database, key);
    return found != nullptr ? std::optional(*found) : std::nullopt;
}

std::optional<plugins::LoadGuard>
HostLoader::guard_plugin_load(const plugins::PluginDescriptor& descriptor) {
    return plugins::guard_plugin_load(descriptor);
}

Result<std::unique_ptr<plugins::PluginInstance>>
HostLoader::load_plugin(const plugins::PluginDescriptor& descriptor) {
    return plugins::load_plugin(descriptor);
}

} // namespace orvella::engine
