#pragma once
/** The engine graph: the editable description of the audio network.

    Named nodes with channel counts and boxed node objects, joined by
    channel-level edges. The `Engine` owns one and edits it on the interface
    thread only; the audio side never sees it, only schedules compiled from
    it. The edge list keeps the order in which edges were added: that order
    decides the schedule's tie-breaks and summing order.  [ui] */

#include "orvella/engine/node.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "orvella/core/result.hpp"

namespace orvella::engine {

struct NodeId {
    std::uint64_t value = 0;
    friend auto operator<=>(const NodeId&, const NodeId&) = default;
};

/** The debug form, "NodeId(7)".  [any] */
std::string to_string(NodeId id);

enum class NodeKind : std::uint8_t { Processing = 0, HardwareInput = 1, HardwareOutput = 2 };

struct Edge {
    NodeId from;
    std::size_t from_channel = 0;
    NodeId to;
    std::size_t to_channel = 0;
    friend auto operator<=>(const Edge&, const Edge&) = default;
};

} // namespace orvella::engine

template <>
struct std::hash<orvella::engine::Edge> {
    std::size_t operator()(const orvella::engine::Edge& e) const noexcept {
        std::size_t h = std::hash<std::uint64_t> {}(e.from.value);
        for (std::uint64_t w : { std::uint64_t { e.from_channel }, e.to.value, std::uint64_t { e.to_channel } })
            h = h * 0x100000001B3ull ^ std::hash<std::uint64_t> {}(w);
        return h;
    }
};

namespace orvella::engine {

/** A set of edges that remembers the order they were first inserted in, so
    that whoever walks it connects (and therefore sums) in one fixed order.  [ui] */
class EdgeSet {
public:
    /** Adds the edge unless present; true when it was new. */
    bool insert(const Edge& edge) {
        if (!index_.insert(edge).second)
            return false;
        order_.push_back(edge);
        return true;
    }
    bool contains(const Edge& edge) const { return index_.count(edge) != 0; }
    /** Removes every edge the predicate picks; returns how many. */
    template <class Pred>
    std::size_t erase_if(Pred pred) {
        const std::size_t before = order_.size();
        std::erase_if(order_, [&](const Edge& e) {
            if (!pred(e))
                return false;
            index_.erase(e);
            return true;
        });
        return before - order_.size();
    }
    const std::vector<Edge>& items() const noexcept { return order_; }
    std::size_t size() const noexcept { return order_.size(); }
    bool empty() const noexcept { return order_.empty(); }

private:
    std::vector<Edge> order_;
    std::unordered_set<Edge> index_;
};

struct NodeEntry {
    std::string name;
    std::size_t inputs = 0;
    std::size_t outputs = 0;
    std::unique_ptr<Node> node;  // absent for hardware nodes and while compiled away
    /** What the node object answered to `processes_in_place` when last
        compiled: the schedule still needs it while the object is on the
        audio side.  */
    bool in_place = false;
    /** The same for `works_elsewhere`, `defers_gain`, `defers_samples`
        and `passes_samples`. */
    bool elsewhere = false;
    bool defers_gain = false;
    bool defers_samples = false;
    bool passes_samples = false;
    std::uint32_t latency = 0;
    bool live = false;
    bool latency_exempt = false;
    NodeKind kind = NodeKind::Processing;
};

struct GraphError {
    enum class Kind { UnknownNode, InvalidChannel, Cycle, DuplicateEdge, HardwareNode };
    Kind kind = Kind::UnknownNode;
    NodeId node;
    std::size_t channel = 0;

    /** The display text, e.g. "unknown node NodeId(7)". */
    std::string message() const;
    /** The debug form, e.g. "InvalidChannel { node: NodeId(3), channel: 2 }". */
    std::string debug() const;
    friend bool operator==(const GraphError&, const GraphError&) = default;
};

inline constexpr std::size_t k_hardware_channels = 64;

class Graph {
public:
    /** A graph holding "Hardware input" (NodeId(0)) and "Hardware output"
        (NodeId(1)), 64 channels each.  [ui] */
    Graph();

    NodeId add_node(std::string_view name, NodeKind kind, std::size_t inputs,
                    std::size_t outputs, std::unique_ptr<Node> node);
    Status<GraphError> connect(NodeId from, std::size_t from_channel, NodeId to,
                               std::size_t to_channel);
    Status<GraphError> remove_node(NodeId id);
    /** Deletes every entry of the edge list equal to `edge`; true when one was there.  [ui] */
    bool disconnect(const Edge& edge);

    NodeEntry* find(NodeId id);
    const NodeEntry* find(NodeId id) const;

    const std::vector<Edge>& edges() const { return edges_; }
    std::map<NodeId, NodeEntry>& nodes() { return nodes_; }
    const std::map<NodeId, NodeEntry>& nodes() const { return nodes_; }
    NodeId input() const { return input_; }
    NodeId output() const { return output_; }
    std::uint64_t next_id() const { return next_id_; }

private:
    bool reaches(NodeId start, NodeId target) const;

    std::vector<Edge> edges_;
    std::map<NodeId, NodeEntry> nodes_;
    std::uint64_t next_id_ = 0;
    NodeId input_;
    NodeId output_;
};

} // namespace orvella::engine

template <>
struct std::hash<orvella::engine::NodeId> {
    std::size_t operator()(orvella::engine::NodeId id) const noexcept {
        return std::hash<std::uint64_t> {}(id.value);
    }
};
