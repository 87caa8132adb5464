/*
 * Decides where a plug-in runs and passes loading and scanning on to the host for its format.
 * `load_plugin` prefers a sandbox child and falls back to `instantiate_plugin` in this process
 * when no sandbox program is set; failures come back as text in the result.
 */
#include "orvella/plugins/plugin_loading.hpp"

#include "format_hosts.hpp"

#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/plugins/sandbox_instance.hpp"

namespace orvella::plugins {

namespace fs = std::filesystem;

PluginLoad load_plugin(const PluginDescriptor& descriptor) { return load_plugin(descriptor, start_sandboxed_plugin); }

// The crash record is consulted only on the in-process path, so a plug-in marked as crashed can
// still be started in the sandbox.
PluginLoad load_plugin(const PluginDescriptor& descriptor, const SandboxStarter& start_sandboxed) {
    if (!plugin_hosting_enabled())
        return fail("third-party plugins are disabled");
    // A copy: no lock is held while the child starts.
    if (auto program = sandbox_host())
        return start_sandboxed(*program, descriptor);
    if (is_crashed(descriptor))
        return fail("this plugin crashed Orvella while loading; turn the plugin sandbox on to use it");
    return instantiate_plugin(descriptor);
}

PluginLoad start_sandboxed_plugin(const fs::path& program, const PluginDescriptor& descriptor) {
    auto started = SandboxInstance::start(program, descriptor);
    if (!started)
        return fail(std::move(started).error());
    return std::unique_ptr<PluginInstance>(std::move(*started));
}

PluginLoad instantiate_plugin(const PluginDescriptor& descriptor) {
    const FormatHost& host = format_host(descriptor.format);
    if (!host.instantiate)
        return fail(unsupported_format_text(descriptor.format));
    return host.instantiate(descriptor);
}

Result<std::vector<PluginDescriptor>> scan_plugin_file(Format format, const fs::path& path) {
    const FormatHost& host = format_host(format);
    if (!host.scan)
        return fail(unsupported_format_text(format));
    return host.scan(path);
}

// Compares the key piece by piece instead of building one for each descriptor. For "lv2:urn:x" the
// sizes are 3 + 1 + 5 = 9; checking them first keeps the index of the colon in range. Files whose
// scan failed are passed over. The result points into `database` and lives no longer than that
// entry.
const PluginDescriptor* find_plugin(const Database& database, std::string_view key) {
    for (const auto& [path, entry] : database.files) {
        if (!entry.result.ok())
            continue;
        for (const auto& descriptor : entry.result.value()) {
            const std::string_view word = format_as_str(descriptor.format);
            if (key.size() == word.size() + 1 + descriptor.id.size() && key.starts_with(word) &&
                key[word.size()] == ':' && key.substr(word.size() + 1) == descriptor.id)
                return &descriptor;
        }
    }
    return nullptr;
}

} // namespace orvella::plugins
