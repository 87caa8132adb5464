#pragma once
/** The plug-in modes of the program. `plugins` scans the plug-in folders
    and lists what is installed; `plugin-params` loads one plug-in and lists
    its parameters, so that they can be named in measurements and presets.
    Two hidden modes are run by the program's own children: `plugin-scan`
    examines one plug-in file for the scan thread, `plugin-host` hosts one
    sandboxed plug-in; both keep standard output for their answers alone,
    log records go to standard error.  [main thread] */

#include "orvella/app/command_line.hpp"
#include "mode_error.hpp"
#include "orvella/core/result.hpp"
#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/scan_database.hpp"

#include <cstdio>
#include <memory>
#include <string_view>

namespace orvella::app {

/** Scans (only new or changed files unless `rescan`), then lists every
    plug-in found, a summary and the files that failed. */
Status<ModeError> run_plugins_mode(bool rescan, std::FILE* out);

/** One line per plug-in of the files scanned well, sorted by the standard's
    display name, then vendor and name in lower case; a summary line; then
    each failed file with its text, in path order. */
void write_plugin_list(const plugins::Database& database, std::FILE* out);

/** The look-up of `open_plugin_by_key_or_name`; points into the database,
    nullptr when nothing matches. */
const plugins::PluginDescriptor* find_plugin_by_key_or_name(const plugins::Database& database, std::string_view query);

/** Lists the visible parameters of the plug-in `query` names. */
Status<ModeError> run_plugin_params_mode(std::string_view query, std::FILE* out);

/** The plug-in a user named: its key, else the first plug-in whose name
    equals the query in any case, else the first whose name contains it,
    in the scan database's order. Loaded in this process, outside the
    sandbox and whatever the preferences say about plug-ins of other
    makers: the user asked for this one. */
Result<std::unique_ptr<plugins::PluginInstance>, ModeError> open_plugin_by_key_or_name(std::string_view query);

/** Writes the plug-ins of the file as one compact JSON array and a line end
    to `out`; fails with "unknown plugin format '{}'" or the scan's text. */
Status<ModeError> run_plugin_scan_mode(const cli::PluginScan& scan, std::FILE* out);

/** Serves the sandboxed plug-in until the parent closes its input. */
Status<ModeError> run_plugin_host_mode();

} // namespace orvella::app
