#pragma once
// The record readers and writers for use inside larger JSON texts (the
// sandbox lines carry descriptors and parameter lists, the scan database
// holds formats and descriptors).  [any]

#include "json_cursor.hpp"

#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/result.hpp"
#include "orvella/plugins/plugin_records.hpp"

namespace orvella::plugins::json {

PluginDescriptor read_descriptor_value(Cursor& c);
ParamDesc read_param_value(Cursor& c);
Format read_format_value(Cursor& c);

/** Fails with "path contains invalid UTF-8 characters" before writing
    anything when the descriptor's path is not UTF-8. */
Status<> write_descriptor_value(project_file::JsonWriter& w, const PluginDescriptor& descriptor);

} // namespace orvella::plugins::json
