#pragma once
/** The program's two hidden modes that its own children run: `plugin-scan`
    examines one plug-in file for the scan thread, `plugin-host` hosts one
    sandboxed plug-in. Both keep standard output for their answers alone;
    log records go to standard error.  [main thread of the child] */

#include "orvella/app/command_line.hpp"
#include "orvella/app/mode_error.hpp"
#include "orvella/core/result.hpp"

#include <cstdio>

namespace orvella::app {

/** Writes the plug-ins of the file as one compact JSON array and a line end
    to `out`; fails with "unknown plugin format '{}'" or the scan's text. */
Status<ModeError> run_plugin_scan_mode(const cli::PluginScan& scan, std::FILE* out);

/** Serves the sandboxed plug-in until the parent closes its input. */
Status<ModeError> run_plugin_host_mode();

} // namespace orvella::app
