#include "format_hosts.hpp"

#include "orvella/plugins/clap_host.hpp"
#include "orvella/plugins/lv2_host.hpp"
#include "orvella/plugins/vst2_host.hpp"
#include "orvella/plugins/vst3_host.hpp"

#include <array>

namespace orvella::plugins {

namespace {

PluginLoad instantiate_clap(const PluginDescriptor& descriptor) {
    auto loaded = ClapInstance::load(descriptor);
    if (!loaded)
        return fail(std::move(loaded).error());
    return std::unique_ptr<PluginInstance>(std::move(*loaded));
}

PluginLoad instantiate_vst2(const PluginDescriptor& descriptor) {
    auto loaded = Vst2Instance::create(descriptor);
    if (!loaded)
        return fail(std::move(loaded).error());
    return std::unique_ptr<PluginInstance>(std::move(*loaded));
}

// Indexed by `Format` (Clap, Vst3, Lv2, Au, Vst2). Each standard's host fills
// its own row when it joins; AU has no host on this system.
const std::array<FormatHost, 5> k_hosts{ {
    { instantiate_clap, scan_clap_file }, // Clap
    { instantiate_vst3, scan_vst3_module }, // Vst3
    { instantiate_lv2_plugin, scan_lv2_bundle }, // Lv2
    {},                                   // Au
    { instantiate_vst2, scan_vst2_file }, // Vst2
} };

} // namespace

const FormatHost& format_host(Format format) noexcept { return k_hosts[static_cast<std::size_t>(format)]; }

} // namespace orvella::plugins
