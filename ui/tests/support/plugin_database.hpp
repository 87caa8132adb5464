#pragma once
// A scan database that knows one plug-in, as a scan of one file found it.

#include "orvella/plugins/scan_database.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace orvella::ui::test {

/** The database of one scanned LV2 bundle `file` holding the plug-in `id`
    named `name`; its key is "lv2:{id}".  [any] */
inline plugins::Database one_lv2_plugin(const std::filesystem::path& file, std::string id, std::string name) {
    plugins::Database database;
    database.version = 1;
    plugins::PluginDescriptor plugin;
    plugin.format = plugins::Format::Lv2;
    plugin.id = std::move(id);
    plugin.name = std::move(name);
    database.files[file] = plugins::FileEntry{ plugins::Format::Lv2, 0, std::vector{ plugin } };
    return database;
}

} // namespace orvella::ui::test
