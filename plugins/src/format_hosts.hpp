#pragma once
// The hosts of the plug-in standards, one row per `Format`: how a plug-in of
// that standard is loaded in this process and how one of its files is
// scanned. A standard without a host has an empty row and answers
// "{} plugins are not supported yet".  [ui] [worker]

#include "orvella/plugins/plugin_loading.hpp"

namespace orvella::plugins {

struct FormatHost {
    PluginLoad (*instantiate)(const PluginDescriptor& descriptor) = nullptr;
    Result<std::vector<PluginDescriptor>> (*scan)(const std::filesystem::path& path) = nullptr;
};

/** The row of a standard.  [any] */
const FormatHost& format_host(Format format) noexcept;

} // namespace orvella::plugins
