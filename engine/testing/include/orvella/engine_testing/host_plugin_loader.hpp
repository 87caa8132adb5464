#pragma once
// The engine's door to the real plug-in hosts, as the program wires it, and
// a scan database of installed LV2 bundles, for tests with packaged plug-ins.

#include "orvella/engine/plugin_loader.hpp"
#include "orvella/plugins/lv2_host.hpp"
#include "orvella/plugins/plugin_loading.hpp"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>

namespace orvella::engine::testing {

class HostPluginLoader final : public PluginLoader {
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

/** A database of the named bundles under /usr/lib/lv2; none when one is
    missing or does not scan. */
inline std::optional<plugins::Database> lv2_database(std::initializer_list<const char*> bundles) {
    plugins::Database database;
    database.version = 1;
    for (const char* name : bundles) {
        const std::filesystem::path path = std::filesystem::path("/usr/lib/lv2") / name;
        if (!std::filesystem::exists(path))
            return std::nullopt;
        auto scanned = plugins::scan_lv2_bundle(path);
        if (!scanned)
            return std::nullopt;
        plugins::FileEntry entry;
        entry.format = plugins::Format::Lv2;
        entry.result = std::move(scanned.value());
        database.files.emplace(path, std::move(entry));
    }
    return database;
}

} // namespace orvella::engine::testing
