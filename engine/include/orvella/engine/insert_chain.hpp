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
#include "orvella/engine/plugin_loader.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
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

/** One parameter value on its way between the interface and a plug-in. */
struct PluginValue {
    std::uint32_t id = 0;
    double value = 0.0;
    friend bool operator==(const PluginValue&, const PluginValue&) = default;
};

/** The range a hosted plug-in declares for one of its parameters. Only a
    finite minimum below a finite maximum holds values; any other range
    (unbounded, one side missing, the minimum above the maximum) leaves them
    to the plug-in. */
struct PluginRange {
    double min = 0.0;
    double max = 1.0;
    bool holds = true;
    /** What a value that is not a number becomes: the minimum of a range
        that holds, else the declared default, else 0. A range that holds
        nothing gives the same for a number no float holds. */
    double not_a_number = 0.0;
    friend bool operator==(const PluginRange&, const PluginRange&) = default;
};

/** A value given to a plug-in's parameter from outside it (the project,
    automation, a controller) that its declared range did not hold, with the
    names and texts the plug-in gives, so that it is told as the plug-in
    shows it. */
struct HeldPluginValue {
    std::uint64_t insert_id = 0;
    std::uint32_t param = 0;
    double given = 0.0;
    double held = 0.0;
    /** A point of an automation lane (the first the range held), not the
        stored value. */
    bool automated = false;
    /** The plug-in's name and the parameter's, empty where it gives none. */
    std::string plugin_name{};
    std::string param_name{};
    /** Both values as the plug-in writes them (with its unit), else as the
        shortest number that gives them back. */
    std::string given_text{};
    std::string held_text{};
    friend bool operator==(const HeldPluginValue&, const HeldPluginValue&) = default;
};

/** The hosted plug-in of an insert: its interface-side instance and what
    the engine remembers of what went to and came from its node. The node's
    rings are the insert handle's (`from_interface` towards the audio side,
    `to_interface` back). */
struct PluginPart {
    std::unique_ptr<plugins::PluginInstance> instance;
    /** The value last sent for each parameter index from the project. */
    std::map<std::uint32_t, double> sent;
    /** The node has the sidechain inputs 2 and 3. */
    bool sidechain_inputs = false;
    /** The sidechain choice the plug-in was activated with. */
    bool sidechain_active = false;
    /** The project's sidechain choice differs from the activated one: the
        plug-in service activates it again. */
    bool reactivate = false;
    /** The latency the plug-in reported last. */
    std::uint32_t reported = 0;
    /** Values set in the plug-in's own window, not yet sent to its node. */
    std::vector<PluginValue> pending_values;
    /** The last value known on this side of each parameter. */
    std::unordered_map<std::uint32_t, double> known_values;
    /** The range the plug-in declares for each parameter id, as it listed
        them when loaded or last asked for a new look. VST2 and VST3 list
        every parameter from 0 to 1, the normalized scale the host speaks. */
    std::unordered_map<std::uint32_t, PluginRange> ranges;

    /** Takes the ranges from the plug-in's own list.  [ui] */
    void learn_ranges();
    /** `value` held to the range the plug-in declares for `id`; a value that
        is not a number goes to the low end (to the declared default, or 0,
        where the range holds nothing: a plug-in is never given one), and so
        does a number at the float's limit where the range holds nothing.
        Any other value for an id the plug-in does not list, or lists with a
        range that holds nothing, passes as it is.  [ui] */
    double held(std::uint32_t id, double value) const noexcept;
    /** What is told of `given` held to `held` for parameter `id` of the
        insert, named and written as the plug-in does.  [ui] */
    HeldPluginValue told(std::uint64_t insert_id, std::uint32_t id, double given, double held,
                         bool automated) const;
};

/** A plug-in instance taken out of the graph to be loaded again (activated
    anew) by a graph update. `claimed` is set when made and whenever an
    update loads its insert; an update that ends with it unclaimed retires
    the instance. */
struct DetachedPlugin {
    std::unique_ptr<plugins::PluginInstance> instance;
    std::uint64_t insert_id = 0;
    bool claimed = true;
};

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
    /** A plug-in's automation slot of each parameter id, in order of first use. */
    std::map<std::uint32_t, std::size_t> slot_of_param;
    /** Present for a hosted plug-in, absent for a built-in processor. */
    std::optional<PluginPart> plugin;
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

    /** The program's door to the plug-in hosts; none: no plug-in loads. */
    std::shared_ptr<PluginLoader> loader;
    plugins::Database scan_database;
    /** Instances waiting to be activated again by the next updates. */
    std::vector<DetachedPlugin> detached;
    /** Instances of inserts that left the graph, released on this thread
        once they report that they are deactivated. */
    std::vector<std::unique_ptr<plugins::PluginInstance>> retired;
    /** States saved from retired plug-ins, by insert id; a later load of
        the same insert takes its entry in preference to the project's. */
    std::map<std::uint64_t, std::vector<std::uint8_t>> saved_states;
    /** Why each plug-in insert that could not be loaded failed, by insert
        id; such an insert is not tried again until the entry goes. */
    std::map<std::uint64_t, std::string> failed;
    /** The project must be applied again although it did not change: the
        plug-ins are tried again, and only what that changes in the graph
        reaches the audio side. */
    bool rebuild = false;
    /** Values of the project that a plug-in's range held, in the order they
        were sent, for the interface to tell; it empties the list. */
    std::vector<HeldPluginValue> held_values;
};

/** Adds the edges of a chain's plan to `edges`, starting from `start` (the
    strip input), and returns the node the chain ends at. Plan items without
    a loaded insert or container are passed over; every branch of a
    container starts from the container's input.  [ui] */
NodeId connect_chain(const std::vector<EngineInsert>& inserts, const std::vector<EngineParallel>& parallels,
                     const std::vector<PlanItem>& plan, NodeId start, std::set<Edge>& edges);
NodeId connect_chain(const std::vector<EngineInsert>& inserts, const std::vector<EngineParallel>& parallels,
                     const std::vector<PlanItem>& plan, NodeId start, EdgeSet& edges);

} // namespace orvella::engine
