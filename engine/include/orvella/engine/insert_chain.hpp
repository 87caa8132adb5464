#pragma once
/** The engine's record of a loaded insert chain: the loaded inserts and
    parallel containers of one channel, the chain's plan (its shape as a tree
    of insert ids), the loading mode, and the plug-in and file state shared
    by all chains of the engine.

    `Engine::load_chain` (engine.hpp) brings a channel's nodes in line with
    its chain after an edit, reusing every node it can; `connect_chain` turns
    the plan into edges. Interface thread only.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/core/result.hpp"
#include "orvella/engine/cell.hpp"
#include "orvella/engine/graph.hpp"
#include "orvella/engine/nodes/insert.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvella::engine {

/** One element of a chain's plan: a plain insert, or a parallel container
    with one plan per branch. */
struct PlanItem {
    std::uint64_t insert_id = 0;
    bool parallel = false;
    std::vector<std::vector<PlanItem>> branches;
    friend bool operator==(const PlanItem&, const PlanItem&) = default;
};

/** The plan of a chain: one item per insert in order; a bypassed "parallel"
    insert is left out with its branches, any other bypassed insert stays.  [ui] */
std::vector<PlanItem> chain_shape(const std::vector<Insert>& chain);

struct EngineInsert {
    std::string effect;
    InsertHandle handle;
    std::uint64_t insert_id = 0;
    NodeId node;
    std::map<std::string, FilePath> files;
    std::uint32_t latency = 0;
    std::uint32_t reported_latency = 0;
    bool instrument_slot = false;
    bool layered = false;
};

struct EngineParallel {
    std::vector<std::pair<NodeId, F32Cell>> branches;
    std::uint64_t insert_id = 0;
    NodeId node;
};

/** How a chain carries live input: 0 normal, 1 on a monitoring path (low-
    latency bypass applies), 2 the live input itself (lookahead minimised). */
enum class LoadMode : std::uint8_t { Normal = 0, Monitoring = 1, LiveInput = 2 };

struct PluginContext {
    /** Inserts bypassed by low-latency monitoring in the current update; the
        graph update empties it before its first chain. */
    std::vector<std::uint64_t> latency_bypassed;
    std::optional<std::filesystem::path> project_path;
    bool low_latency = false;
    std::uint32_t latency_limit = 0;
    /** The outcome of the last load of every file slot, by (insert id, slot). */
    std::map<std::pair<std::uint64_t, std::string>, Result<std::string>> file_status;
};

/** Adds the edges of a chain's plan to `edges`, starting from `start` (the
    strip input), and returns the node the chain ends at. Plan items without
    a loaded insert or container are passed over; every branch of a
    container starts from the container's input.  [ui] */
NodeId connect_chain(const std::vector<EngineInsert>& inserts, const std::vector<EngineParallel>& parallels,
                     const std::vector<PlanItem>& plan, NodeId start, std::set<Edge>& edges);

} // namespace orvella::engine
