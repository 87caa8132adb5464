#pragma once
/** How the engine reaches the plug-in hosts without linking one: the
    look-up in the scan database, the crash guard around a load and the load
    itself, handed in by the program (an engine without a loader knows no
    plug-in, so every hosted insert is "not installed"). Tests hand in
    scripted instances the same way.  [ui] */

#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/scan_database.hpp"

#include <memory>
#include <optional>
#include <string_view>

namespace orvella::engine {

class PluginLoader {
public:
    virtual ~PluginLoader() = default;
    /** The scanned plug-in of a key ("format:id"), or none.  [ui] */
    virtual std::optional<plugins::PluginDescriptor> find_plugin(const plugins::Database& database,
                                                                 std::string_view key) = 0;
    /** The crash-guard marker of one load; dropping it removes the marker.  [ui] */
    virtual std::optional<plugins::LoadGuard> guard_plugin_load(const plugins::PluginDescriptor& descriptor) = 0;
    /** The loaded plug-in, or the user-facing reason it did not load.  [ui] */
    virtual Result<std::unique_ptr<plugins::PluginInstance>> load_plugin(
        const plugins::PluginDescriptor& descriptor) = 0;
};

/** The loader every engine made from now on starts with (none at first).
    The program sets it once at start-up, before it makes an engine.  [ui] */
void set_default_plugin_loader(std::shared_ptr<PluginLoader> loader);
std::shared_ptr<PluginLoader> default_plugin_loader();

} // namespace orvella::engine
