/*
 * Checks the rules by which the graph accepts or refuses changes to its nodes and edges. Tests
 * build small graphs of pass-through nodes, then look at the returned result and at the edge list,
 * since a refused change must leave the list as it was. Node ids are predictable because they are
 * given out in sequence after the two hardware nodes, and several expected messages rely on that.
 */
#include "orvella/engine/graph.hpp"

#include "support/test_nodes.hpp"

#include <gtest/gtest.h>

namespace orvella::engine {
namespace {

using testing::PassNode;
using K = GraphError::Kind;

NodeId add(Graph& g, std::size_t ins = 1, std::size_t outs = 1) {
    return g.add_node("n", NodeKind::Processing, ins, outs, std::make_unique<PassNode>());
}

TEST(Graph, FreshGraphHoldsTheHardwareNodes) {
    Graph g;
    ASSERT_EQ(g.nodes().size(), 2u);
    EXPECT_EQ(g.input(), NodeId { 0 });
    EXPECT_EQ(g.output(), NodeId { 1 });
    EXPECT_EQ(g.find(g.input())->name, "Hardware input");
    EXPECT_EQ(g.find(g.input())->outputs, 64u);
    EXPECT_EQ(g.find(g.output())->name, "Hardware output");
    EXPECT_EQ(g.find(g.output())->inputs, 64u);
    EXPECT_TRUE(g.edges().empty());
    EXPECT_EQ(add(g), NodeId { 2 });
}

// A case with two faults shows which check comes first. The order is source node, source channel,
// destination node, destination channel, then cycle.
TEST(Graph, ConnectChecksRunInOrder) {
    Graph g;
    // These become ids 2 and 3, the numbers that appear in the expected messages.
    NodeId a = add(g, 1, 1);
    NodeId b = add(g, 1, 1);
    NodeId missing { 99 };
    struct Case {
        const char* what;
        NodeId from;
        std::size_t from_channel;
        NodeId to;
        std::size_t to_channel;
        std::string message;
        std::string debug;
    };
    const Case cases[] = {
        { "missing source wins over a bad destination channel", missing, 0, b, 5,
          "unknown node NodeId(99)", "UnknownNode(NodeId(99))" },
        { "bad source channel wins over a missing destination", a, 3, missing, 0,
          "node NodeId(2) has no channel 3", "InvalidChannel { node: NodeId(2), channel: 3 }" },
        { "missing destination", a, 0, missing, 0, "unknown node NodeId(99)", "UnknownNode(NodeId(99))" },
        { "bad destination channel", a, 0, b, 2, "node NodeId(3) has no channel 2",
          "InvalidChannel { node: NodeId(3), channel: 2 }" },
        { "self edge", a, 0, a, 0, "connection would create a cycle", "Cycle" },
        { "hardware output has no outputs", g.output(), 0, a, 0, "node NodeId(1) has no channel 0",
          "InvalidChannel { node: NodeId(1), channel: 0 }" },
    };
    // One graph serves all cases, which works only because a failed connect adds no edge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = g.connect(c.from, c.from_channel, c.to, c.to_channel);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), c.message);
        EXPECT_EQ(r.error().debug(), c.debug);
        EXPECT_TRUE(g.edges().empty());
    }
}

// An edge is identified by both nodes and both channels, so a repeat is refused only if all four
// match. Cycles are judged between nodes, whatever the channels.
TEST(Graph, DuplicatesAndCycles) {
    Graph g;
    NodeId a = add(g, 2, 2), b = add(g, 2, 2), c = add(g, 2, 2);
    ASSERT_TRUE(g.connect(a, 0, b, 0).ok());
    auto dup = g.connect(a, 0, b, 0);
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().message(), "connection already exists");
    EXPECT_TRUE(g.connect(a, 1, b, 1).ok()) << "another channel pair of the same nodes";
    EXPECT_EQ(g.connect(b, 0, a, 0).error().kind, K::Cycle);
    ASSERT_TRUE(g.connect(b, 0, c, 0).ok());
    // This cycle is indirect: a already reaches c through b, so c to a would close the loop.
    EXPECT_EQ(g.connect(c, 0, a, 0).error().kind, K::Cycle);
    // A second path from a to c is no cycle, as both paths run the same way. It is the fourth
    // edge; the three refused attempts left nothing behind.
    EXPECT_TRUE(g.connect(a, 0, c, 0).ok());
    EXPECT_EQ(g.edges().size(), 4u);
    EXPECT_EQ(g.edges()[1], (Edge { a, 1, b, 1 })) << "edges keep the order they were added in";
}

TEST(Graph, RemoveNode) {
    Graph g;
    NodeId a = add(g), b = add(g), c = add(g);
    ASSERT_TRUE(g.connect(a, 0, b, 0).ok());
    ASSERT_TRUE(g.connect(b, 0, c, 0).ok());
    ASSERT_TRUE(g.connect(a, 0, c, 0).ok());
    ASSERT_TRUE(g.connect(c, 0, g.output(), 0).ok());

    for (NodeId hw : { g.input(), g.output() }) {
        auto r = g.remove_node(hw);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "hardware nodes cannot be removed");
    }
    ASSERT_TRUE(g.remove_node(b).ok());
    // Removing b takes its incoming and outgoing edges with it, without joining a to c in its
    // place. The a to c edge seen here was added by hand, and the survivors keep their order.
    EXPECT_EQ(g.edges(), (std::vector<Edge> { { a, 0, c, 0 }, { c, 0, g.output(), 0 } }));
    auto again = g.remove_node(b);
    ASSERT_FALSE(again.ok());
    // For an unknown node the error carries the id that was asked for and a channel of 0.
    EXPECT_EQ(again.error(), (GraphError { K::UnknownNode, b, 0 }));
    EXPECT_EQ(g.connect(b, 0, c, 0).error(), (GraphError { K::UnknownNode, b, 0 }));
    EXPECT_EQ(g.connect(a, 0, b, 0).error(), (GraphError { K::UnknownNode, b, 0 }));
    // b's id 3 is free again by now, yet the new node gets one above c's 4, so a stale id cannot
    // come to mean another node.
    EXPECT_GT(add(g).value, c.value) << "ids are never given out twice";
}

} // namespace
} // namespace orvella::engine
