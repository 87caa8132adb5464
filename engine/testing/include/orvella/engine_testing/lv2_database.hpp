#pragma once
// A scan database of installed LV2 bundles, for tests that load packaged
// plug-ins through the program's own HostLoader.

#include "orvella/plugins/lv2_host.hpp"
#include "orvella/plugins/plugin_loading.hpp"

#include <filesystem>
#include <initializer_list>
#include <optional>

namespace orvella::engine::testing {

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
