#pragma once
/** The plug-in set-up that every mode loading plug-ins runs first.

    It fixes two process-wide settings read by plug-in loading (the program to start
    as the sandbox host, and whether plug-ins of other makers may load at all),
    retires a plug-in that crashed the previous run while loading, and reads the
    scan database. The settings live with the plug-in hosts; they are written
    on the main thread and read from any.  [ui] */

#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/plugins/scan_database.hpp"

#include <filesystem>
#include <optional>

namespace orvella::app {

/** The process-wide plug-in loading settings. */
struct PluginLoading {
    std::optional<std::filesystem::path> sandbox_host; // none: sandboxed loading off
    bool third_party_allowed = true;
};

/** The settings as they stand (the last `prepare_plugins` left them).  [any] */
PluginLoading plugin_loading();

/** The running program's file (the plug-in hosts' own look-up).  [any] */
using plugins::current_exe;

/** Sets the sandbox host (the running program when `sandbox` is on), retires a
    plug-in that crashed the last run while loading, allows plug-ins of other makers
    exactly when neither `disable_plugins` nor `command_line_switch` is on, and loads
    the scan database (empty without a cache folder or a usable file). May run more than once; each
    run overwrites both settings.  [ui] */
plugins::Database prepare_plugins(bool sandbox, bool disable_plugins, bool command_line_switch);

} // namespace orvella::app
