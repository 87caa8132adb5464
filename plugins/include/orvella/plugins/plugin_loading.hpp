#pragma once
/** The one door through which the rest of the program gets a plug-in.

    `load_plugin` applies the process-wide settings (hosting on or off, the
    sandbox host) and the crashed list: it refuses, starts the plug-in in a
    sandbox child, or loads it in this process through `instantiate_plugin`,
    which picks the standard's host. `scan_plugin_file` is the scanner
    child's dispatch by standard, `find_plugin` the look-up of a scanned
    plug-in by its key text. A standard without a host here answers "{}
    plugins are not supported yet".

    Everything runs on the interface thread, except `scan_plugin_file` in
    the scanner child and `instantiate_plugin` in the sandbox child.  [ui] */

#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_records.hpp"
#include "orvella/plugins/scan_database.hpp"

#include "orvella/core/result.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace orvella::plugins {

using PluginLoad = Result<std::unique_ptr<PluginInstance>>;

/** Starts a plug-in in a child process of the given program. */
using SandboxStarter = std::function<PluginLoad(const std::filesystem::path& program,
                                                const PluginDescriptor& descriptor)>;

/** Refuses with "third-party plugins are disabled" when hosting is off;
    starts a sandboxed instance when a sandbox host is set (the crashed list
    is not consulted then); refuses a plug-in that crashed the program while
    loading with "this plugin crashed Orvella while loading; turn the plugin
    sandbox on to use it"; else loads it in this process. Call inside the
    crash guard.  [ui] */
PluginLoad load_plugin(const PluginDescriptor& descriptor);
/** As above with the given way of starting a sandboxed instance.  [ui] */
PluginLoad load_plugin(const PluginDescriptor& descriptor, const SandboxStarter& start_sandboxed);

/** The sandboxed start that `load_plugin` uses: a `SandboxInstance` of
    the program run as the plug-in host child.  [ui] */
PluginLoad start_sandboxed_plugin(const std::filesystem::path& program, const PluginDescriptor& descriptor);

/** Loads the plug-in in this process with its standard's host, without the
    settings or the crashed list.  [ui] */
PluginLoad instantiate_plugin(const PluginDescriptor& descriptor);

/** The plug-ins of one file, by its standard's scan. Meant for the scanner
    child: a plug-in that crashes here takes the process down.  [worker] */
Result<std::vector<PluginDescriptor>> scan_plugin_file(Format format, const std::filesystem::path& path);

/** The first descriptor whose key equals `key` byte for byte, walking the
    files in path order and each file's plug-ins in their order; files whose
    scan failed are skipped. Points into the database.  [any] */
const PluginDescriptor* find_plugin(const Database& database, std::string_view key);

} // namespace orvella::plugins
