#pragma once
/** HostLoader: the engine's door to the plug-in hosts of this program, the
    PluginLoader the program hands to every engine it makes. It finds a key
    in the scan database, guards each load with the crash marker and loads
    through the format hosts (sandboxed or in process, as the plug-in
    settings say). Tests with packaged plug-ins use the same one.  [ui] */

#include "orvella/engine/plugin_loader.hpp"

namespace orvella::engine {

class HostLoader final : public PluginLoader {
public:
    std::optional<plugins::PluginDescriptor> find_plugin(const plugins::Database& database,
                                                         std::string_view key) override;
    std::optional<plugins::LoadGuard>
    guard_plugin_load(const plugins::PluginDescriptor& descriptor) override;
    Result<std::unique_ptr<plugins::PluginInstance>>
    load_plugin(const plugins::PluginDescriptor& descriptor) override;
};

} // namespace orvella::engine
