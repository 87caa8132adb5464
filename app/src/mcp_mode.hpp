#pragma once
/** The `mcp` mode: the assistant server on standard input and output.

    The protocol owns standard output. At the mode's start the protocol moves
    to a duplicate of descriptor 1, and descriptor 1 (with the C and C++
    streams on it) is pointed at standard error, so that a plug-in or library
    that prints cannot break the stream of answers.  [ui] (main thread) */

#include "orvella/app/command_line.hpp"
#include "mode_error.hpp"
#include "orvella/core/result.hpp"
#include "orvella/ui/control/mcp_server.hpp"

namespace orvella::app {

/** Gives the protocol a descriptor of its own, a duplicate of descriptor 1,
    and points descriptor 1 at descriptor 2.  [ui] */
Result<int, ModeError> take_protocol_output();

/** Serves descriptor 0 to the descriptor `protocol_out` until the input ends
    (status 0), or the error that stopped it (input not UTF-8, a failed read,
    write or flush).  [ui] */
Status<ModeError> serve_mcp_stdio(ui::McpBridge& bridge, int protocol_out);

/** With `--connect`: serves through the bridge to the window on that port.
    Without: loads the plug-in preferences, prepares the plug-ins, makes a
    fresh untitled project and serves it through the project bridge.  [ui] */
Status<ModeError> run_mcp(const cli::Mcp& command);

} // namespace orvella::app
