/*
 * Turns an effect's key into the name shown for it, trying the parallel chain, the built-in
 * processors and the scanned plug-ins in that order.
 */
#include "effect_windows/effect_names.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/ui/document/document.hpp"

namespace orvella::ui {

std::string effect_display_name(const Document& document, std::string_view key) {
    if (key == "parallel")
        return std::string(editors::tr("Parallel chain"));
    if (const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(key))
        return std::string(editors::tr(descriptor->name));
    // The scan database belongs to the engine, so without one a plug-in shows its bare key.
    if (const engine::Engine* engine = document.engine ? document.engine->handle() : nullptr)
        if (const plugins::PluginDescriptor* plugin = plugins::find_plugin(engine->plugins.scan_database, key))
            return plugin->name;
    return std::string(key);
}

} // namespace orvella::ui
