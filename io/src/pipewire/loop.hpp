#pragma once
// The body of the "orvella-pipewire" thread: the only thread that calls
// libpipewire. Connects, mirrors the graph, handles commands, links streams.

#include "command_queue.hpp"
#include "graph.hpp"

#include <future>
#include <memory>

namespace orvella::io::pipewire {

/** Runs until Quit. Answers `ready` once the server has answered two syncs,
    or with Unavailable when no connection can be made.  [loop] */
void pipewire_loop(std::promise<BackendResult<Unit>> ready, std::shared_ptr<CommandQueue> queue,
                   std::shared_ptr<GraphMirror> graph, DeviceWatcher watcher);

} // namespace orvella::io::pipewire
