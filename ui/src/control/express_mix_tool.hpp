#pragma once
/** The assistant tool "express_mix": its arguments read and checked before
    anything runs, then the whole Express Mix run without the window, one
    step each time its wait is looked at.  [ui] */

#include "orvella/ui/control/tool_dispatch.hpp"
#include "windows/prepare_window/apply.hpp"

namespace orvella::ui {

/** The tool's arguments: "tracks" through `tracks_arg` (absent or not an
    array: every audio track), "style" by name ("unknown style {}"), the
    "instruments" object's values as role ids ("unknown instrument {}") and
    its keys as tracks, the doses in percent (`percent_arg`: 50 is half a
    dose, anything but a number is not given) and the two switches.  [ui] */
ToolResult<ExpressMixToolArgs> read_express_mix_args(const Project& project, const json& args);

/** Runs the tool: {"tracks": n} with the number of tracks prepared.  [ui] */
ToolResult<json> express_mix_call(ToolContext& context, const json& args);

} // namespace orvella::ui
