#include "orvella/engine/schedule.hpp"

#include "orvella/engine/gain_ramp.hpp"
#include "support/offline_runner.hpp"
#include "support/test_nodes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <stdexcept>
#include <string>

namespace orvella::engine {
namespace {

using testing::PassNode;

struct Fixture {
    Graph g;
    NodeId add(std::size_t ins, std::size_t outs, std::uint32_t latency = 0, bool in_place = false) {
        std::unique_ptr<Node> node;
        if (in_place)
            node = std::make_unique<testing::InPlaceGainNode>(1.0f);
        else
            node = std::make_unique<PassNode>();
        NodeId id = g.add_node("n", NodeKind::Processing, ins, outs, std::move(node));
        g.find(id)->latency = latency;
        return id;
    }
    void connect(NodeId a, NodeId b, std::size_t fc = 0, std::size_t tc = 0) {
        ASSERT_TRUE(g.connect(a, fc, b, tc).ok());
    }
};

const ScheduledNode& entry_of(const Schedule& s, NodeId id) {
    for (const auto& e : s.entries)
        if (e.id == id)
            return e;
    throw std::runtime_error("no entry");
}

std::size_t index_of(const Schedule& s, NodeId id) {
    for (std::size_t i = 0; i < s.entries.size(); ++i)
        if (s.entries[i].id == id)
            return i;
    throw std::runtime_error("no entry");
}

// Delay line length of the edge from `from` into `to`'s port `port`.
std::size_t delay_of(const Schedule& s, NodeId from, NodeId to, std::size_t port = 0) {
    for (const Source& src : entry_of(s, to).ports.at(port).sources)
        if (src.from == from)
            return src.delay_length;
    throw std::runtime_error("no source");
}

TEST(Schedule, HardwareOnlyGraph) {
    Graph g;
    auto s = Schedule::compile(g, {}, 256);
    EXPECT_EQ(s->entries.size(), 2u);
    EXPECT_EQ(s->runnable, 0u);
    EXPECT_EQ(s->ready->capacity(), 1u);
    EXPECT_EQ(s->output_latency, 0u);
    EXPECT_EQ(s->entries[s->input_index].output_buffers.size(), 64u);
    EXPECT_EQ(s->entries[s->output_index].ports.size(), 64u);
}

TEST(Schedule, BuffersAreZeroedAndDirectPortsHaveNone) {
    Fixture f;
    NodeId a = f.add(2, 2);
    NodeId b = f.add(1, 1);
    f.connect(f.g.input(), a);
    f.connect(f.g.input(), a, 1, 1);
    f.connect(f.g.input(), b);
    f.connect(a, b);
    f.connect(a, f.g.output());
    f.connect(a, f.g.output(), 1, 2);
    f.connect(b, f.g.output(), 0, 1);
    auto s = Schedule::compile(f.g, {}, 100);
    std::set<const float*> seen;
    for (auto span : s->owned_buffers) {
        EXPECT_EQ(span.size(), 100u);
        EXPECT_TRUE(seen.insert(span.data()).second);
        for (float x : span)
            ASSERT_EQ(x, 0.0f);
    }
    const auto& ea = entry_of(*s, a);
    EXPECT_EQ(ea.ports[0].buffer, nullptr) << "a port with one undelayed source has no buffer";
    EXPECT_EQ(ea.input_buffers[0], ea.ports[0].sources[0].buffer) << "it reads that source";
    EXPECT_EQ(ea.ports[1].buffer, nullptr);
    const auto& eb = entry_of(*s, b);
    ASSERT_NE(eb.ports[0].buffer, nullptr) << "a sum has a buffer of its own";
    EXPECT_EQ(eb.input_buffers[0], eb.ports[0].buffer);
    const auto& out = s->entries[s->output_index];
    for (const InputPort& port : out.ports)
        EXPECT_NE(port.buffer, nullptr) << "the hardware output copies every port it fills";
    EXPECT_EQ(ea.unread_outputs, 0u);
    EXPECT_EQ(eb.unread_outputs, 0u);
}

void link(Graph& g, NodeId from, std::size_t from_channel, NodeId to, std::size_t to_channel) {
    ASSERT_TRUE(g.connect(from, from_channel, to, to_channel).ok());
}

// A node that works in place is handed the buffer it reads on input k as
// its output k only where that is its own port's sum, or its one source's
// output that nothing else reads, through no other port and not at the
// hardware output. Whatever it gets, every reader still sees its own data.
TEST(Schedule, InPlaceNodesWriteOnlyOverWhatNobodyElseReads) {
    struct Case {
        const char* what;
        // Wires the in-place gain `ip` (x2, two ports) from constant sources
        // `a` (0.25) and `b` (0.125), and to the hardware output.
        void (*wire)(Graph&, NodeId a, NodeId b, NodeId ip);
        // Per output of `ip`: 0 a buffer of its own, 1 the one of its
        // source (a's same channel), 2 its port's sum.
        std::array<int, 2> shares;
        std::array<float, 3> heard;  // hardware outputs 0 to 2
    };
    const Case cases[] = {
        { "its only reader",
          [](Graph& g, NodeId a, NodeId, NodeId ip) {
              for (std::size_t k = 0; k < 2; ++k) {
                  link(g, a, k, ip, k);
                  link(g, ip, k, g.output(), k);
              }
          },
          { 1, 1 }, { 0.5f, 0.5f, 0.0f } },
        { "a source another node reads too",
          [](Graph& g, NodeId a, NodeId b, NodeId ip) {
              for (std::size_t k = 0; k < 2; ++k) {
                  link(g, a, k, ip, k);
                  link(g, ip, k, g.output(), k);
              }
              // b passes a's left channel on to output 2.
              link(g, a, 0, b, 0);
              link(g, b, 0, g.output(), 2);
          },
          { 0, 1 }, { 0.5f, 0.5f, 0.25f } },
        { "a summed port",
          [](Graph& g, NodeId a, NodeId b, NodeId ip) {
              link(g, a, 0, ip, 0);
              link(g, b, 0, ip, 0);
              link(g, a, 1, ip, 1);
              for (std::size_t k = 0; k < 2; ++k)
                  link(g, ip, k, g.output(), k);
          },
          { 2, 1 }, { 0.75f, 0.5f, 0.0f } },
        { "one source on both ports",
          [](Graph& g, NodeId a, NodeId, NodeId ip) {
              link(g, a, 0, ip, 0);
              link(g, a, 0, ip, 1);
              for (std::size_t k = 0; k < 2; ++k)
                  link(g, ip, k, g.output(), k);
          },
          { 0, 0 }, { 0.5f, 0.5f, 0.0f } },
        { "a source the hardware output reads",
          [](Graph& g, NodeId a, NodeId, NodeId ip) {
              for (std::size_t k = 0; k < 2; ++k) {
                  link(g, a, k, ip, k);
                  link(g, ip, k, g.output(), k);
              }
              link(g, a, 0, g.output(), 2);
          },
          { 0, 1 }, { 0.5f, 0.5f, 0.25f } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Graph g;
        const NodeId a = g.add_node("a", NodeKind::Processing, 0, 2, std::make_unique<testing::ConstantNode>(0.25f));
        const bool b_sums = std::string(k.what) == "a summed port";
        const NodeId b = b_sums
            ? g.add_node("b", NodeKind::Processing, 0, 1, std::make_unique<testing::ConstantNode>(0.125f))
            : g.add_node("b", NodeKind::Processing, 1, 1, std::make_unique<PassNode>());
        const NodeId ip = g.add_node("ip", NodeKind::Processing, 2, 2, std::make_unique<testing::InPlaceGainNode>(2.0f));
        k.wire(g, a, b, ip);
        auto s = Schedule::compile(g, {}, 64);
        // Every graph update after the first compiles while the node
        // objects are on the audio side: the nodes work in place all the same.
        InFlight in_flight;
        for (std::size_t i = 0; i < s->entries.size(); ++i)
            if (s->entries[i].node)
                in_flight.emplace(s->entries[i].id, i);
        const auto again = Schedule::compile(g, in_flight, 64);
        for (const Schedule* compiled : { s.get(), again.get() }) {
            SCOPED_TRACE(compiled == s.get() ? "first compiled" : "compiled again");
            const ScheduledNode& e = entry_of(*compiled, ip);
            const ScheduledNode& ea = entry_of(*compiled, a);
            for (std::size_t ch = 0; ch < 2; ++ch) {
                SCOPED_TRACE(ch);
                EXPECT_EQ(e.output_buffers[ch] == ea.output_buffers[ch], k.shares[ch] == 1);
                EXPECT_EQ(e.output_buffers[ch] == e.ports[ch].buffer, k.shares[ch] == 2);
            }
        }
        for (ScheduledNode& entry : s->entries)
            if (entry.node)
                g.find(entry.id)->node = std::move(entry.node);
        s.reset();
        const testing::OfflineResult r = testing::run_offline(g, 0, 3 * 64, 64, 3);
        for (std::size_t ch = 0; ch < 3; ++ch) {
            SCOPED_TRACE(ch);
            ASSERT_EQ(r.channels[ch].size(), 3u * 64u);
            EXPECT_EQ(std::count(r.channels[ch].begin(), r.channels[ch].end(), k.heard[ch]), 3 * 64);
        }
    }
}

// Which buffers each entry reads and writes in a chunk.
struct Touches {
    std::set<const float*> reads, writes;
};

Touches touches_of(const ScheduledNode& e) {
    Touches t;
    for (float* b : e.output_buffers)
        t.writes.insert(b);
    for (const InputPort& port : e.ports) {
        if (port.buffer)
            t.writes.insert(port.buffer);
        for (const Source& src : port.sources)
            t.reads.insert(src.buffer);
    }
    for (const float* b : e.input_buffers)
        t.reads.insert(b);
    return t;
}

// Processing entries that must have finished before each one starts in a
// pooled run, following the successor lists.
std::vector<std::vector<bool>> reach_of(const Schedule& s) {
    const std::size_t n = s.entries.size();
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (std::size_t i = n; i-- > 0;)
        for (std::uint32_t t : s.entries[i].successors) {
            if (s.entries[i].kind != NodeKind::Processing)
                continue;
            EXPECT_GT(t, i) << "a successor comes later in the order";
            reach[i][t] = true;
            for (std::size_t k = 0; k < n; ++k)
                if (reach[t][k])
                    reach[i][k] = true;
        }
    return reach;
}

// Buffers are handed on once their readers ran. Whatever the graph, two
// processing entries that may run at the same time in a pooled chunk never
// touch a buffer one of them writes; the hardware sides' buffers are never
// shared with anyone; predecessor counts match the successor lists. Tracks
// of a source, an insert and a four-output strip (its second pair read by
// nobody, or by a send) summed on a bus and a master, with and without
// delay lines.
TEST(Schedule, SharedBuffersNeverMeetInAPooledRun) {
    struct Case {
        const char* what;
        int tracks;
        bool latency;
        bool sends;
        bool in_place = false;
    };
    const Case cases[] = {
        { "a few tracks", 3, false, false },
        { "many tracks", 200, false, false },
        { "many tracks with delay lines", 150, true, false },
        { "many tracks with sends", 120, false, true },
        { "many tracks working in place", 200, false, false, true },
        { "many tracks working in place with delay lines and sends", 150, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        NodeId bus = f.add(2, 2);
        NodeId master = f.add(2, 2);
        NodeId reverb = f.add(2, 2);
        std::size_t naive = 0;
        for (int t = 0; t < c.tracks; ++t) {
            NodeId src = f.add(0, 2);
            NodeId fx = f.add(2, 2, c.latency ? static_cast<std::uint32_t>(t % 3 * 10) : 0, c.in_place);
            NodeId strip = f.add(2, 4, 0, c.in_place);
            for (std::size_t ch = 0; ch < 2; ++ch) {
                f.connect(src, fx, ch, ch);
                f.connect(f.g.input(), fx, 0, ch);
                f.connect(fx, strip, ch, ch);
                f.connect(strip, t % 2 ? bus : master, ch, ch);
                if (c.sends && t % 3 == 0)
                    f.connect(strip, reverb, ch + 2, ch);
            }
            naive += 2 + 2 + 2 + 4;
        }
        for (std::size_t ch = 0; ch < 2; ++ch) {
            f.connect(bus, master, ch, ch);
            f.connect(reverb, master, ch, ch);
            f.connect(master, f.g.output(), ch, ch);
        }
        auto s = Schedule::compile(f.g, {}, 64);
        const std::size_t n = s->entries.size();
        const auto reach = reach_of(*s);
        std::vector<Touches> t;
        for (const ScheduledNode& e : s->entries)
            t.push_back(touches_of(e));
        const auto& hw_in = s->entries[s->input_index];
        const auto& hw_out = s->entries[s->output_index];
        for (std::size_t i = 0; i < n; ++i) {
            const ScheduledNode& e = s->entries[i];
            if (e.kind != NodeKind::Processing)
                continue;
            for (const float* b : hw_in.output_buffers)
                EXPECT_FALSE(t[i].writes.count(b)) << "the hardware input's buffers stay its own";
            for (const InputPort& port : hw_out.ports) {
                EXPECT_FALSE(t[i].writes.count(port.buffer) || t[i].reads.count(port.buffer));
                for (const Source& src : port.sources) {
                    if (!std::count(e.output_buffers.begin(), e.output_buffers.end(), src.buffer)) {
                        EXPECT_FALSE(t[i].writes.count(src.buffer)) << "what the hardware output reads lives to the end";
                    }
                }
            }
            for (std::size_t j = i + 1; j < n; ++j) {
                if (s->entries[j].kind != NodeKind::Processing || reach[i][j])
                    continue;
                for (const float* b : t[i].writes)
                    ASSERT_FALSE(t[j].writes.count(b) || t[j].reads.count(b)) << "entries " << i << " and " << j;
                for (const float* b : t[j].writes)
                    ASSERT_FALSE(t[i].reads.count(b)) << "entries " << i << " and " << j;
            }
        }
        std::vector<std::uint32_t> counted(n, 0);
        for (const ScheduledNode& e : s->entries)
            if (e.kind == NodeKind::Processing)
                for (std::uint32_t k : e.successors)
                    ++counted[k];
        for (std::size_t i = 0; i < n; ++i) {
            if (s->entries[i].kind == NodeKind::Processing) {
                EXPECT_EQ(counted[i], s->predecessor_count[i]) << i;
            }
        }
        if (c.tracks >= 100) {
            EXPECT_LT(s->owned_buffers.size() - 64 - 64, naive / 2) << "buffers are handed on";
        }
        const ScheduledNode& strip = s->entries[index_of(*s, NodeId { 7 })];
        EXPECT_EQ(strip.unread_outputs, c.sends ? 0u : 0b1100u);
        // The first track's insert sums its source with the input and works
        // over that sum; its strip works over what the insert wrote.
        const ScheduledNode& fx = s->entries[index_of(*s, NodeId { 6 })];
        for (std::size_t ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(fx.output_buffers[ch] == fx.ports[ch].buffer, c.in_place);
            EXPECT_EQ(strip.output_buffers[ch] == fx.output_buffers[ch], c.in_place);
        }
    }
}

TEST(Schedule, SingleLatencyNeedsNoDelayLine) {
    Fixture f;
    NodeId a = f.add(1, 1, 64);
    f.connect(f.g.input(), a);
    f.connect(a, f.g.output());
    auto s = Schedule::compile(f.g, {}, 64);
    EXPECT_EQ(s->output_latency, 64u);
    EXPECT_EQ(delay_of(*s, f.g.input(), a), 0u);
    EXPECT_EQ(delay_of(*s, a, f.g.output()), 0u);
    EXPECT_EQ(s->new_node_latency, 64u);
}

TEST(Schedule, ParallelPathsAreCompensated) {
    for (bool exempt : { false, true }) {
        SCOPED_TRACE(exempt ? "latency-exempt branch" : "compensated branch");
        Fixture f;
        NodeId src = f.add(0, 1);
        NodeId slow = f.add(1, 1, 100);
        NodeId mix = f.add(1, 1);
        f.g.find(slow)->latency_exempt = exempt;
        f.connect(src, slow);
        f.connect(slow, mix);
        f.connect(src, mix);
        f.connect(mix, f.g.output());
        auto s = Schedule::compile(f.g, {}, 32);
        EXPECT_EQ(delay_of(*s, src, mix), exempt ? 0u : 100u);
        EXPECT_EQ(delay_of(*s, slow, mix), 0u);
        EXPECT_EQ(s->output_latency, exempt ? 0u : 100u);
    }
}

TEST(Schedule, LiveGroupsStartAtTheirSlack) {
    for (bool live : { false, true }) {
        SCOPED_TRACE(live ? "P and T live" : "no live nodes");
        Fixture f;
        NodeId p = f.add(0, 1);
        NodeId t = f.add(1, 1, 100);
        NodeId m = f.add(1, 1);
        NodeId q = f.add(0, 1, 500);
        f.g.find(p)->live = live;
        f.g.find(t)->live = live;
        f.connect(p, t);
        f.connect(t, m);
        f.connect(q, m);
        f.connect(m, f.g.output());
        auto s = Schedule::compile(f.g, {}, 32);
        EXPECT_EQ(delay_of(*s, p, t), live ? 400u : 0u);
        EXPECT_EQ(delay_of(*s, t, m), live ? 0u : 400u);
        EXPECT_EQ(delay_of(*s, q, m), 0u);
        EXPECT_EQ(s->output_latency, 500u);
    }
}

TEST(Schedule, DependenciesCountPerNodePair) {
    Fixture f;
    NodeId a = f.add(2, 2), b = f.add(2, 2);
    f.connect(a, b, 0, 0);
    f.connect(a, b, 1, 1);
    f.connect(f.g.input(), a);
    f.connect(b, f.g.output());
    auto s = Schedule::compile(f.g, {}, 32);
    std::size_t ia = index_of(*s, a), ib = index_of(*s, b);
    EXPECT_EQ(s->predecessor_count[ib], 1u);
    EXPECT_EQ(s->predecessor_count[ia], 0u) << "hardware nodes are never predecessors";
    EXPECT_EQ(s->entries[ia].successors, (std::vector<std::uint32_t> { static_cast<std::uint32_t>(ib) }));
    EXPECT_TRUE(s->entries[ib].successors.empty()) << "the hardware output is no successor";
}

TEST(Schedule, OrderTakesSmallestReadyIdThenNewestReady) {
    Graph g;
    std::vector<NodeId> ids;
    // Ids 2 ... 9; only 3, 5, 7 and 9 are wired.
    for (int i = 2; i <= 9; ++i)
        ids.push_back(g.add_node("n", NodeKind::Processing, 1, 1, std::make_unique<PassNode>()));
    for (int i = 2; i <= 9; ++i)
        if (i != 3 && i != 5 && i != 7 && i != 9) {
            ASSERT_TRUE(g.remove_node(NodeId { static_cast<std::uint64_t>(i) }).ok());
        }
    ASSERT_TRUE(g.connect(NodeId { 3 }, 0, NodeId { 7 }, 0).ok());
    ASSERT_TRUE(g.connect(NodeId { 3 }, 0, NodeId { 9 }, 0).ok());
    auto s = Schedule::compile(g, {}, 16);
    std::vector<std::uint64_t> order;
    for (const auto& e : s->entries)
        order.push_back(e.id.value);
    // Hardware input 0 first, then 1 (hardware output has no edges here).
    EXPECT_EQ(order, (std::vector<std::uint64_t> { 0, 1, 3, 9, 7, 5 }));
}

TEST(Schedule, TakeOverOfNodesOnTheAudioSide) {
    Fixture f;
    NodeId a = f.add(1, 1), b = f.add(1, 1);
    f.connect(a, b);
    f.connect(b, f.g.output());
    auto first = Schedule::compile(f.g, {}, 16);
    EXPECT_FALSE(f.g.find(a)->node) << "compilation takes the node objects";
    EXPECT_TRUE(entry_of(*first, a).node);

    // Without an in-flight map the second compilation finds nothing to carry.
    auto orphan = Schedule::compile(f.g, {}, 16);
    EXPECT_FALSE(entry_of(*orphan, a).take_over);
    EXPECT_FALSE(entry_of(*orphan, a).node);

    InFlight in_flight { { a, index_of(*first, a) }, { b, index_of(*first, b) } };
    ASSERT_TRUE(f.g.remove_node(b).ok());
    NodeId c = f.add(1, 1, 512);
    f.connect(a, c);
    auto second = Schedule::compile(f.g, in_flight, 16);
    EXPECT_TRUE(entry_of(*second, a).take_over);
    EXPECT_EQ(entry_of(*second, a).take_over_index, index_of(*first, a));
    EXPECT_TRUE(entry_of(*second, c).node);
    EXPECT_EQ(second->new_node_latency, 512u);
    for (const auto& e : second->entries)
        EXPECT_NE(e.id, b) << "a removed node is not scheduled";
}

TEST(Schedule, APortSumsItsSourcesInEdgeOrder) {
    // Float addition does not associate: 1e8 + 1 + 1 − 1e8 is 0 left to
    // right, 2 in any order that adds the ones first. Each row feeds one port
    // from that many sources, edge by edge; the third and the last hold a -0
    // sum, the others from the fifth on change if a run of sources is summed
    // apart first (runs of up to eight share a pass).
    struct Case {
        std::vector<float> values;
        float sum;
    };
    for (const Case& c : { Case { { 1e8f, 1.0f, 1.0f, -1e8f, 1.0f }, 1.0f },
                           Case { { 1.0f, 1.0f, 1e8f, -1e8f, 0.5f, 0.25f, 1e8f, -1e8f }, 0.0f },
                           Case { { -0.0f, -0.0f }, 0.0f },
                           Case { { 0.5f, 1e8f, 0.5f, -1e8f, 3.0f, 1e8f, 0.25f }, 100000000.0f },
                           Case { { 1e8f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 2.0f }, 1e8f },
                           Case { { 1e8f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 3.0f }, 1e8f },
                           Case { { 1e8f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 3.0f }, 1e8f },
                           Case { { 1e8f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1e8f, 4.0f, 2.0f, 1.0f, 1.0f, 1.0f,
                                    1.0f, 1.0f, 1.0f, 1.0f },
                                  13.0f },
                           Case { { -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f }, 0.0f } }) {
        SCOPED_TRACE(c.values.size());
        Fixture f;
        NodeId mix = f.add(1, 1);
        std::vector<NodeId> sources;
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            sources.push_back(f.add(0, 1));
            f.connect(sources.back(), mix);
        }
        auto s = Schedule::compile(f.g, {}, 8);
        ScheduledNode& m = s->entries[index_of(*s, mix)];
        ASSERT_EQ(m.ports[0].sources.size(), c.values.size());
        for (const Source& src : m.ports[0].sources)
            for (std::size_t k = 0; k < sources.size(); ++k)
                if (src.from == sources[k])
                    std::fill_n(s->entries[index_of(*s, sources[k])].output_buffers[0], 8, c.values[k]);
        float expected = 0.0f;
        for (const Source& src : m.ports[0].sources)
            expected = expected + src.buffer[0];
        EXPECT_EQ(expected, c.sum) << "the table states the left-to-right sum";
        // What the last chunk left in the port must not take part.
        std::fill_n(m.ports[0].buffer, 8, 7.0f);
        fill_port(m.ports[0], 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(m.ports[0].buffer[i]), std::bit_cast<std::uint32_t>(c.sum)) << i;
    }
}

// Wide sums are cut into pieces that threads fill in any order; each sample
// must still come out of the same additions in the same order as fill_port.
TEST(Schedule, AWideSumFilledInPiecesIsTheSumOfFillPort) {
    struct Case {
        const char* what;
        std::size_t sources;
        std::uint32_t delayed_latency;  // a latency on one source's path: a delay line elsewhere
        bool shared;
    };
    constexpr std::size_t k_max = 1100;  // two whole pieces and a short one
    for (const Case& c : { Case { "twenty sources", 20, 0, true }, Case { "fifteen sources", 15, 0, false },
                           Case { "one path through a delay line", 20, 4, false } }) {
        SCOPED_TRACE(c.what);
        Fixture f;
        NodeId mix = f.add(2, 2);
        std::vector<NodeId> sources;
        for (std::size_t k = 0; k < c.sources; ++k) {
            sources.push_back(f.add(0, 2, k == 3 ? c.delayed_latency : 0));
            f.connect(sources.back(), mix, 0, 0);
            f.connect(sources.back(), mix, 1, 1);
        }
        auto s = Schedule::compile(f.g, {}, k_max);
        ScheduledNode& m = s->entries[index_of(*s, mix)];
        EXPECT_EQ(m.shared_sum, c.shared);
        if (!m.shared_sum)
            continue;
        // Values whose left-to-right sum depends on the order: big ones that
        // cancel, small ones they swallow, and signed zeros.
        for (std::size_t k = 0; k < sources.size(); ++k)
            for (std::size_t ch = 0; ch < 2; ++ch) {
                float* out = s->entries[index_of(*s, sources[k])].output_buffers[ch];
                for (std::size_t i = 0; i < k_max; ++i) {
                    const std::size_t pick = (i * 7 + k * 3 + ch) % 5;
                    out[i] = pick == 0 ? 1e8f : pick == 1 ? -1e8f : pick == 2 ? -0.0f
                                                 : static_cast<float>(i % 13) * 0.125f;
                }
            }
        for (std::size_t frames : { k_max, std::size_t { 1024 }, std::size_t { 300 } }) {
            SCOPED_TRACE(frames);
            std::array<std::vector<float>, 2> expected;
            for (std::size_t ch = 0; ch < 2; ++ch) {
                fill_port(m.ports[ch], frames);
                expected[ch].assign(m.ports[ch].buffer, m.ports[ch].buffer + frames);
                std::fill_n(m.ports[ch].buffer, k_max, 7.0f);
            }
            const std::size_t pieces = sum_pieces(m, frames);
            EXPECT_EQ(pieces, 2 * ((frames + 511) / 512));
            for (std::size_t p = pieces; p-- > 0;)
                fill_sum_piece(m, p, frames);
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t i = 0; i < frames; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(m.ports[ch].buffer[i]),
                              std::bit_cast<std::uint32_t>(expected[ch][i]))
                        << "channel " << ch << ", frame " << i;
        }
    }
}

// Run in order, a wide sum is taken a run of sources at a time as soon as
// they have run, before its own entry's turn: nothing that runs in between
// may be handed the sum's buffer. Here the last source is a chain whose
// first node's buffer is free again by the sum's turn, and it runs after
// the first run of eight was summed. Powers of two: any source lost, doubled
// or written over shows.
TEST(Schedule, AWideSumTakenAsItsSourcesRunKeepsEveryOne) {
    for (const std::size_t workers : { std::size_t { 0 }, std::size_t { 3 } }) {
        SCOPED_TRACE(workers);
        Graph g;
        std::vector<NodeId> sources;
        for (int k = 0; k < 9; ++k)
            sources.push_back(g.add_node("s", NodeKind::Processing, 0, 1,
                                         std::make_unique<testing::ConstantNode>(static_cast<float>(1 << k))));
        const NodeId head = g.add_node("a", NodeKind::Processing, 0, 1, std::make_unique<testing::ConstantNode>(512.0f));
        const NodeId tail = g.add_node("b", NodeKind::Processing, 1, 1, std::make_unique<PassNode>());
        link(g, head, 0, tail, 0);
        sources.push_back(tail);
        const NodeId mix = g.add_node("mix", NodeKind::Processing, 1, 1, std::make_unique<PassNode>());
        for (const NodeId source : sources)
            link(g, source, 0, mix, 0);
        link(g, mix, 0, g.output(), 0);
        const testing::OfflineResult r = testing::run_offline(g, workers, 3 * 64, 64, 1);
        ASSERT_EQ(r.channels[0].size(), 3u * 64u);
        EXPECT_EQ(std::count(r.channels[0].begin(), r.channels[0].end(), 1023.0f), 3 * 64) << r.channels[0][0];
    }
}

// An in-place pair of gains that ramps toward a new target most blocks,
// left to its readers (`DeferredGain`) or written, as it is told. Side 1
// holds every third block; every fourth block it writes even when it may
// leave the gains, so that sums see writers of each kind side by side.
class RampingNode : public Node {
public:
    RampingNode(bool leaves, std::uint32_t seed) : leaves_(leaves), seed_(seed) {}
    bool processes_in_place() const noexcept override { return true; }
    bool defers_gain() const noexcept override { return leaves_; }
    void process(const ProcessContext& c) noexcept override {
        const std::uint32_t b = block_++;
        const float targets[2] = { 0.25f + 0.125f * static_cast<float>((b + seed_) % 7),
                                   b % 3 == 0 ? ramps_[1].value : 0.5f + 0.0625f * static_cast<float>((b * 5 + seed_) % 9) };
        float start[2], step[2];
        for (std::size_t k = 0; k < 2; ++k)
            ramps_[k].begin(targets[k], c.frames, start[k], step[k]);
        if (DeferredGain* d = c.deferred_gain; d && b % 4 != 3) {
            *d = { true, { start[0], start[1] }, { step[0], step[1] }, c.frames };
            return;
        }
        if (c.deferred_gain)
            c.deferred_gain->on = false;
        for (std::size_t k = 0; k < 2; ++k)
            GainRamp::apply(c.inputs[k], c.outputs[k], c.frames, start[k], step[k]);
    }

private:
    GainRamp ramps_[2];
    std::uint32_t block_ = 0;
    const bool leaves_;
    const std::uint32_t seed_;
};

// A sum that takes the ramps its sources' writers left to it adds the bits
// it would have read had they written them: one source (the output's own
// copy), a few, a wide sum
// taken as its sources run, one shared among threads in pieces; chunks of a
// whole number of the ramps' runs and not; every fifth source a plain one;
// and, as threads share it, in pieces.
TEST(Schedule, ASumTakesTheRampsLeftToItAsTheyWouldHaveBeenWritten) {
    const auto mix_of = [](std::size_t count, bool leave, std::size_t workers, std::size_t chunk) {
        Graph g;
        // One source goes straight to the output, whose port copies it.
        const NodeId mix = count == 1 ? g.output()
                                      : g.add_node("mix", NodeKind::Processing, 2, 2, std::make_unique<PassNode>());
        for (std::size_t k = 0; k < count; ++k) {
            const auto seed = static_cast<std::uint32_t>(k + 1);
            NodeId from = g.add_node("noise", NodeKind::Processing, 0, 2, std::make_unique<testing::NoiseNode>(seed));
            if (k % 5 != 4) {
                const NodeId ramp = g.add_node("ramp", NodeKind::Processing, 2, 2,
                                               std::make_unique<RampingNode>(leave, seed));
                link(g, from, 0, ramp, 0);
                link(g, from, 1, ramp, 1);
                from = ramp;
            }
            link(g, from, 0, mix, 0);
            link(g, from, 1, mix, 1);
        }
        if (count > 1) {
            link(g, mix, 0, g.output(), 0);
            link(g, mix, 1, g.output(), 1);
        }
        return testing::run_offline(g, workers, 4 * chunk, chunk);
    };
    for (const std::size_t count : { 1, 3, 12, 20 })
        for (const std::size_t chunk : { 1000, 256 })
            for (const std::size_t workers : { 0, 3 }) {
                SCOPED_TRACE(::testing::Message() << count << " sources, chunks of " << chunk << ", " << workers
                                                  << " workers");
                const testing::OfflineResult written = mix_of(count, false, workers, chunk);
                const testing::OfflineResult left = mix_of(count, true, workers, chunk);
                ASSERT_EQ(left.channels.size(), 2u);
                for (std::size_t k = 0; k < 2; ++k) {
                    ASSERT_EQ(left.channels[k].size(), 4 * chunk);
                    for (std::size_t i = 0; i < left.channels[k].size(); ++i)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(left.channels[k][i]),
                                  std::bit_cast<std::uint32_t>(written.channels[k][i]))
                            << "channel " << k << ", frame " << i;
                }
                EXPECT_EQ(left.violations, 0u);
            }

    // Shared among threads, the sum is taken in pieces from inside the chunk
    // on: each piece takes its own stretch of every ramp.
    Graph g;
    const NodeId mix = g.add_node("mix", NodeKind::Processing, 2, 2, std::make_unique<PassNode>());
    std::vector<NodeId> ramps;
    for (std::uint32_t k = 0; k < 20; ++k) {
        const NodeId noise = g.add_node("noise", NodeKind::Processing, 0, 2, std::make_unique<testing::NoiseNode>(k));
        ramps.push_back(g.add_node("ramp", NodeKind::Processing, 2, 2, std::make_unique<RampingNode>(true, k)));
        for (std::size_t c = 0; c < 2; ++c) {
            link(g, noise, c, ramps.back(), c);
            link(g, ramps.back(), c, mix, c);
        }
    }
    link(g, mix, 0, g.output(), 0);
    link(g, mix, 1, g.output(), 1);
    constexpr std::size_t k_max = 1100;
    auto s = Schedule::compile(g, {}, k_max);
    ScheduledNode& m = s->entries[index_of(*s, mix)];
    ASSERT_TRUE(m.shared_sum);
    for (const std::size_t frames : { k_max, std::size_t { 1024 }, std::size_t { 300 } }) {
        SCOPED_TRACE(frames);
        std::array<std::vector<float>, 2> written;
        for (const bool left : { false, true }) {
            for (std::size_t k = 0; k < ramps.size(); ++k) {
                ScheduledNode& e = s->entries[index_of(*s, ramps[k])];
                ASSERT_NE(e.deferred_gain, nullptr);
                DeferredGain& d = *e.deferred_gain;
                d = { left, { 0.5f + 0.01f * static_cast<float>(k), 0.25f },
                      { k % 3 == 0 ? 0.0f : 1e-4f * static_cast<float>(k), -2e-4f }, frames };
                for (std::size_t c = 0; c < 2; ++c) {
                    float* out = e.output_buffers[c];
                    for (std::size_t i = 0; i < frames; ++i)
                        out[i] = static_cast<float>((i * 7 + k * 3 + c) % 11) * 0.1f - 0.5f;
                    if (!left)
                        GainRamp::apply(out, out, frames, d.gain[c], d.step[c]);
                }
            }
            for (std::size_t p = sum_pieces(m, frames); p-- > 0;)
                fill_sum_piece(m, p, frames);
            for (std::size_t c = 0; c < 2; ++c) {
                if (!left) {
                    written[c].assign(m.ports[c].buffer, m.ports[c].buffer + frames);
                    continue;
                }
                for (std::size_t i = 0; i < frames; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(m.ports[c].buffer[i]),
                              std::bit_cast<std::uint32_t>(written[c][i]))
                        << "channel " << c << ", frame " << i;
            }
        }
    }
}

// Run alone, a schedule asks each node to look ahead a little before its
// turn in the same chunk, with that chunk's frames and position, and never
// once it has run: a hint asked after the node's turn, or for another
// chunk, would fetch what nothing reads.
TEST(Schedule, RunAloneEachNodeLooksAheadBeforeItsTurn) {
    struct Event {
        int node;
        bool ahead;
        std::size_t frames;
        std::uint64_t position;
    };
    class LoggingNode : public Node {
    public:
        LoggingNode(int id, std::vector<Event>& log) : id_(id), log_(log) {}
        void look_ahead(std::size_t frames, const TimeRecord& time) const noexcept override {
            log_.push_back({ id_, true, frames, time.position });
        }
        void process(const ProcessContext& c) noexcept override {
            log_.push_back({ id_, false, c.frames, c.time->position });
            std::copy_n(c.inputs[0], c.frames, c.outputs[0]);
        }

    private:
        int id_;
        std::vector<Event>& log_;
    };
    std::vector<Event> log;
    log.reserve(1000);
    Graph g;
    constexpr int k_nodes = 9;
    NodeId previous = g.input();
    for (int k = 0; k < k_nodes; ++k) {
        const NodeId id = g.add_node("n", NodeKind::Processing, 1, 1, std::make_unique<LoggingNode>(k, log));
        link(g, previous, 0, id, 0);
        previous = id;
    }
    link(g, previous, 0, g.output(), 0);
    auto s = Schedule::compile(g, {}, 64);
    for (const auto& [frames, position] : { std::pair<std::size_t, std::uint64_t> { 64, 0 }, { 17, 64 } }) {
        log.clear();
        TimeRecord time;
        time.position = position;
        run_in_order(*s, frames, time);
        ASSERT_EQ(std::count_if(log.begin(), log.end(), [](const Event& e) { return !e.ahead; }), k_nodes);
        for (int k = 0; k < k_nodes; ++k) {
            SCOPED_TRACE(k);
            const auto ran = std::find_if(log.begin(), log.end(), [&](const Event& e) { return e.node == k && !e.ahead; });
            const auto asked = std::find_if(log.begin(), log.end(), [&](const Event& e) { return e.node == k && e.ahead; });
            // The first few nodes have no node before them to be asked from.
            if (asked == log.end()) {
                EXPECT_LT(k, 3);
                continue;
            }
            EXPECT_LT(asked, ran);
            EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const Event& e) { return e.node == k; }), 2);
            EXPECT_EQ(asked->frames, frames);
            EXPECT_EQ(asked->position, position);
        }
    }
}

TEST(Schedule, DelayLineArrivesExactlyLate) {
    // A port fed by two sources, one through a fresh 3-sample delay line.
    Fixture f;
    NodeId src = f.add(0, 1);
    NodeId slow = f.add(1, 1, 3);
    NodeId mix = f.add(1, 1);
    f.connect(src, slow);
    f.connect(slow, mix);
    f.connect(src, mix);
    auto s = Schedule::compile(f.g, {}, 8);
    ScheduledNode& m = s->entries[index_of(*s, mix)];
    ASSERT_EQ(m.ports[0].sources.size(), 2u);
    float* slow_out = s->entries[index_of(*s, slow)].output_buffers[0];
    float* src_out = s->entries[index_of(*s, src)].output_buffers[0];
    for (int i = 0; i < 8; ++i) {
        slow_out[i] = 0.0f;
        src_out[i] = static_cast<float>(i + 1);
    }
    fill_port(m.ports[0], 8);
    const float expected[8] = { 0, 0, 0, 1, 2, 3, 4, 5 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m.ports[0].buffer[i], expected[i]) << i;
}

} // namespace
} // namespace orvella::engine
