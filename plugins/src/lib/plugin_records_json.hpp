#pragma once
// The record readers for use inside larger JSON texts (the sandbox lines
// carry descriptors and parameter lists).  [any]

#include "lib/json_cursor.hpp"

#include "orvella/plugins/plugin_records.hpp"

namespace orvella::plugins::json {

PluginDescriptor read_descriptor_value(Cursor& c);
ParamDesc read_param_value(Cursor& c);

} // namespace orvella::plugins::json
