#pragma once
// Runs a graph offline through run_chunk, the way the block processor does,
// and collects the hardware output channels.

#include "orvella/engine/chunk_runner.hpp"
#include "orvella/engine/schedule.hpp"
#include "orvella/engine/worker_pool.hpp"

#include <functional>
#include <vector>

namespace orvella::engine::testing {

struct OfflineResult {
    std::vector<std::vector<float>> channels;
    std::uint64_t violations = 0;
};

/** Compiles `graph` and runs `total` frames in chunks of `chunk` frames with
    `workers` pooled workers (0: single-threaded), counting heap use on the
    audio thread and the workers while processing; `before_chunk`, given,
    is called with each chunk's first frame before it runs, the way the
    interface changes cells between blocks. */
OfflineResult run_offline(Graph& graph, std::size_t workers, std::size_t total, std::size_t chunk,
                          std::size_t out_channels = 2,
                          const std::function<void(std::uint64_t)>& before_chunk = {});

} // namespace orvella::engine::testing
