/*
 * Keeps the audio routing as a table of nodes and a flat list of channel-to-channel edges that
 * contains no cycle. An edge enters the list through connect, which validates both ends with find,
 * refuses duplicates and asks reaches whether the new edge would close a loop. Removing a node
 * also drops its edges, so the list does not refer to a missing node. Failures come back as
 * GraphError values and leave the graph unchanged.
 */
#include "orvella/engine/graph.hpp"

#include <algorithm>

namespace orvella::engine {

std::string to_string(NodeId id) { return "NodeId(" + std::to_string(id.value) + ")"; }

// The node and channel fields are read for UnknownNode and InvalidChannel alone, which is why the
// other kinds can be raised with both left empty.
std::string GraphError::message() const {
    switch (kind) {
    case Kind::UnknownNode: return "unknown node " + to_string(node);
    case Kind::InvalidChannel:
        return "node " + to_string(node) + " has no channel " + std::to_string(channel);
    case Kind::Cycle: return "connection would create a cycle";
    case Kind::DuplicateEdge: return "connection already exists";
    case Kind::HardwareNode: return "hardware nodes cannot be removed";
    }
    return {};
}

std::string GraphError::debug() const {
    switch (kind) {
    case Kind::UnknownNode: return "UnknownNode(" + to_string(node) + ")";
    case Kind::InvalidChannel:
        return "InvalidChannel { node: " + to_string(node) + ", channel: " + std::to_string(channel)
            + " }";
    case Kind::Cycle: return "Cycle";
    case Kind::DuplicateEdge: return "DuplicateEdge";
    case Kind::HardwareNode: return "HardwareNode";
    }
    return {};
}

// The two hardware ends are ordinary entries without a Node object. The input has no input
// channels and the output no output channels, so connect rejects an edge into the first or out of
// the second as InvalidChannel.
Graph::Graph() {
    input_ = add_node("Hardware input", NodeKind::HardwareInput, 0, k_hardware_channels, nullptr);
    output_ = add_node("Hardware output", NodeKind::HardwareOutput, k_hardware_channels, 0, nullptr);
}

NodeId Graph::add_node(std::string_view name, NodeKind kind, std::size_t inputs,
                       std::size_t outputs, std::unique_ptr<Node> node) {
    // Ids come from a rising counter and are not reused after a removal; reaches relies on this to
    // size its arrays by next_id_.
    NodeId id { next_id_++ };
    NodeEntry entry;
    entry.name = std::string(name);
    entry.inputs = inputs;
    entry.outputs = outputs;
    entry.node = std::move(node);
    entry.kind = kind;
    nodes_.emplace(id, std::move(entry));
    return id;
}

NodeEntry* Graph::find(NodeId id) {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

const NodeEntry* Graph::find(NodeId id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

// Depth-first over an adjacency built from the edge list for this one
// question: a project of a few hundred tracks has thousands of edges, and a
// scan of the whole list per visited node made every connect quadratic.
bool Graph::reaches(NodeId start, NodeId target) const {
    if (start == target)
        return true;
    const std::size_t ids = static_cast<std::size_t>(next_id_);
    // Counts are stored one place up so that the running sum turns them into start offsets. With
    // four ids and edges 0-2, 0-3 and 2-3, the counts 0,2,0,1,0 become 0,2,2,3,3: node 0 owns
    // slots 0 and 1, node 2 owns slot 2.
    std::vector<std::uint32_t> first(ids + 1, 0);
    for (const Edge& e : edges_)
        ++first[static_cast<std::size_t>(e.from.value) + 1];
    for (std::size_t i = 1; i <= ids; ++i)
        first[i] += first[i - 1];
    std::vector<std::uint64_t> to(edges_.size());
    // A second copy of the offsets advances while the targets are placed; first must stay intact
    // for the search below.
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    for (const Edge& e : edges_)
        to[fill[static_cast<std::size_t>(e.from.value)]++] = e.to.value;

    std::vector<bool> visited(ids, false);
    std::vector<std::uint64_t> stack { start.value };
    visited[static_cast<std::size_t>(start.value)] = true;
    while (!stack.empty()) {
        const std::size_t node = static_cast<std::size_t>(stack.back());
        stack.pop_back();
        for (std::uint32_t k = first[node]; k < first[node + 1]; ++k) {
            const std::uint64_t next = to[k];
            if (next == target.value)
                return true;
            if (!visited[static_cast<std::size_t>(next)]) {
                // Marked when pushed rather than when popped, so a node reached along several
                // paths is stacked once.
                visited[static_cast<std::size_t>(next)] = true;
                stack.push_back(next);
            }
        }
    }
    return false;
}

Status<GraphError> Graph::connect(NodeId from, std::size_t from_channel, NodeId to,
                                  std::size_t to_channel) {
    using K = GraphError::Kind;
    const NodeEntry* source = find(from);
    if (!source)
        return fail(GraphError { K::UnknownNode, from, 0 });
    if (from_channel >= source->outputs)
        return fail(GraphError { K::InvalidChannel, from, from_channel });
    const NodeEntry* dest = find(to);
    if (!dest)
        return fail(GraphError { K::UnknownNode, to, 0 });
    if (to_channel >= dest->inputs)
        return fail(GraphError { K::InvalidChannel, to, to_channel });
    Edge edge { from, from_channel, to, to_channel };
    if (std::find(edges_.begin(), edges_.end(), edge) != edges_.end())
        return fail(GraphError { K::DuplicateEdge, {}, 0 });
    // The new edge runs from one node to the other, so it closes a loop exactly when the
    // destination already leads back to the source.
    if (from == to || reaches(to, from))
        return fail(GraphError { K::Cycle, {}, 0 });
    edges_.push_back(edge);
    return k_ok;
}

Status<GraphError> Graph::remove_node(NodeId id) {
    auto it = nodes_.find(id);
    if (it == nodes_.end())
        return fail(GraphError { GraphError::Kind::UnknownNode, id, 0 });
    if (it->second.kind != NodeKind::Processing)
        return fail(GraphError { GraphError::Kind::HardwareNode, {}, 0 });
    nodes_.erase(it);
    // Edges go with their node: reaches and later edits would otherwise still follow them.
    std::erase_if(edges_, [id](const Edge& e) { return e.from == id || e.to == id; });
    return k_ok;
}

// Returns false when no such edge exists, which leaves the list as it was.
bool Graph::disconnect(const Edge& edge) {
    return std::erase(edges_, edge) != 0;
}

} // namespace orvella::engine
