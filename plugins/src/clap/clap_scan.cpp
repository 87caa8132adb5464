/*
 * Lists the plug-ins in one CLAP file without creating any of them. The file is first checked for
 * being a Windows binary, then opened through the shared library registry, and its factory is
 * asked for each descriptor in turn. The library is held only for the length of the scan.
 */
#include "orvella/plugins/clap_host.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include "clap/clap_plugin.hpp"

#include "orvella/core/text.hpp"

#include <string_view>

namespace orvella::plugins {

namespace {

// Optional descriptor fields may be null and then become empty text.
std::string descriptor_text(const char* text) {
    return text == nullptr ? std::string() : utf8_lossy(std::string_view(text));
}

} // namespace

Result<std::vector<PluginDescriptor>> scan_clap_file(const std::filesystem::path& path) {
    if (auto refused = reject_windows_binary(path); !refused)
        return fail(refused.error().message);
    auto library = open_clap_library(path);
    if (!library)
        return fail(library.error().message);
    const clap_plugin_entry* entry = (*library)->entry;
    const auto* factory = static_cast<const clap_plugin_factory*>(
        entry->get_factory != nullptr ? entry->get_factory(CLAP_PLUGIN_FACTORY_ID) : nullptr);
    // A missing factory is an error, but a factory that offers no plug-ins gives an empty list.
    if (factory == nullptr)
        return fail("the file has no plugin factory");

    std::vector<PluginDescriptor> found;
    const std::uint32_t count = factory->get_plugin_count != nullptr ? factory->get_plugin_count(factory) : 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (factory->get_plugin_descriptor == nullptr)
            break;
        const clap_plugin_descriptor* desc = factory->get_plugin_descriptor(factory, index);
        // An entry without an id is left out, and the scan goes on with the next.
        if (desc == nullptr || desc->id == nullptr || desc->id[0] == '\0')
            continue;
        PluginDescriptor plugin;
        plugin.format = Format::Clap;
        // The descriptor's text belongs to the library, which may be unloaded on return, so each
        // field is taken over as a string of its own.
        plugin.id = descriptor_text(desc->id);
        plugin.name = descriptor_text(desc->name);
        plugin.vendor = descriptor_text(desc->vendor);
        plugin.version = descriptor_text(desc->version);
        plugin.path = path;
        if (desc->features != nullptr) {
            for (const char* const* feature = desc->features; *feature != nullptr; ++feature) {
                plugin.tags.push_back(descriptor_text(*feature));
                // The whole feature has to match: "instrument" sets the flag, "instruments" is
                // just a tag.
                if (std::string_view(*feature) == "instrument")
                    plugin.instrument = true;
            }
        }
        found.push_back(std::move(plugin));
    }
    return found;
}

} // namespace orvella::plugins
