#include "orvella/engine/schedule.hpp"

#include "orvella/engine/gain_ramp.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <type_traits>

namespace orvella::engine {
namespace {

[[noreturn]] void broken_invariant(const char* what) {
    std::fprintf(stderr, "schedule compilation: %s\n", what);
    std::abort();
}

struct NodeView {
    NodeId id;
    NodeEntry* entry;
    std::vector<std::size_t> incoming;  // edge indices, edge-list order
    std::vector<std::size_t> outgoing;
};

struct Latencies {
    std::vector<std::uint32_t> arrival;
    std::vector<std::uint32_t> out_latency;
};

// One pass in dependency order. Edges from latency-exempt nodes take no part:
// their signal is wanted as it comes (a monitored input, a click).
Latencies compute_latencies(const std::vector<NodeView>& order, const std::vector<Edge>& edges,
                            const std::unordered_map<NodeId, std::size_t>& index,
                            const std::vector<std::uint32_t>& starts) {
    Latencies l;
    l.arrival.assign(order.size(), 0);
    l.out_latency.assign(order.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        bool any = false;
        std::uint32_t arrival = 0;
        for (std::size_t e : order[i].incoming) {
            std::size_t from = index.at(edges[e].from);
            if (order[from].entry->latency_exempt)
                continue;
            arrival = any ? std::max(arrival, l.out_latency[from]) : l.out_latency[from];
            any = true;
        }
        l.arrival[i] = any ? arrival : starts[i];
        l.out_latency[i] = l.arrival[i] + order[i].entry->latency;
    }
    return l;
}

std::size_t find_root(std::vector<std::size_t>& parent, std::size_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}


constexpr std::size_t k_no_buffer = SIZE_MAX;

// The most undelayed sources one pass over a sum adds.
constexpr std::size_t k_run = 8;

// Freed buffers wait in a queue this long before an entry that does not
// already follow every user of one takes it (and is made to follow them):
// reuse then ties an entry only to entries far enough back in the order
// that a pooled chunk keeps its threads busy, while a chunk's buffers stay
// few enough to live in the caches.
constexpr std::size_t k_reuse_distance = 96;

struct BufferPlan {
    std::size_t count = 0;
    std::vector<std::vector<std::size_t>> outputs;  // buffer per output
    std::vector<std::vector<std::size_t>> ports;    // buffer per port, or none
    std::vector<std::vector<bool>> unread;          // per output
    std::vector<std::pair<std::uint32_t, std::uint32_t>> extra_edges;
};

// True when a port is read straight from its one undelayed source.
bool direct(const InputPort& port) noexcept {
    return port.sources.size() == 1 && !port.sources[0].has_delay();
}

// Gives every output and every port that needs one a buffer, reusing the
// buffers whose last reader has run. Entries run in schedule order alone, or
// on several threads in any order their dependencies allow: a buffer goes to
// a processing entry only when every entry that used it before is a
// predecessor of that entry, an added dependency where it was not. Buffers
// that must keep their contents across chunks never change hands: the
// hardware input's (cleared once, written by the chunk runner), the outputs
// of an entry without a node object (they keep their last contents), and
// everything the hardware output reads, which it does after all entries ran.
BufferPlan plan_buffers(const Schedule& s, const std::vector<std::size_t>& output_counts,
                        const std::unordered_map<NodeId, std::size_t>& index) {
    const std::size_t n = s.entries.size();
    const std::size_t end = n;  // when the hardware output reads
    BufferPlan plan;
    plan.outputs.resize(n);
    plan.ports.resize(n);
    plan.unread.resize(n);

    auto processing = [&](std::size_t i) { return s.entries[i].kind == NodeKind::Processing; };
    // The outputs of the hardware input and of entries without a node object
    // keep their contents from chunk to chunk.
    auto keeps_outputs = [&](std::size_t i) {
        const ScheduledNode& e = s.entries[i];
        return e.kind == NodeKind::HardwareInput
            || (e.kind == NodeKind::Processing && !e.node && !e.take_over);
    };

    // The entries that use each output (its writer first), and the position
    // in the order after which its buffer is free.
    std::vector<std::vector<std::vector<std::uint32_t>>> users(n);
    std::vector<std::vector<std::size_t>> last(n);
    for (std::size_t i = 0; i < n; ++i) {
        users[i].assign(output_counts[i], { static_cast<std::uint32_t>(i) });
        last[i].assign(output_counts[i], keeps_outputs(i) ? end + 1 : i);
        plan.unread[i].assign(output_counts[i], true);
    }
    for (std::size_t i = 0; i < n; ++i)
        for (const InputPort& port : s.entries[i].ports)
            for (const Source& src : port.sources) {
                const std::size_t f = index.at(src.from);
                const std::size_t c = src.from_channel;
                plan.unread[f][c] = false;
                if (users[f][c].back() != i)
                    users[f][c].push_back(static_cast<std::uint32_t>(i));
                const std::size_t at = s.entries[i].kind == NodeKind::HardwareOutput ? end : i;
                last[f][c] = std::max(last[f][c], at);
            }
    // Outputs released after each position, as (entry, channel).
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> released(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < output_counts[i]; ++c)
            if (last[i][c] < n)
                released[last[i][c]].emplace_back(i, c);

    // Predecessors among the processing entries, as one bit set per entry,
    // grown in order as dependencies are added.
    const std::size_t words = (n + 63) / 64;
    std::vector<std::uint64_t> before(n * words, 0);
    auto follows = [&](std::size_t i, std::size_t u) {
        return (before[i * words + u / 64] >> (u % 64) & 1) != 0;
    };
    auto add_predecessor = [&](std::size_t i, std::size_t u) {
        for (std::size_t w = 0; w < words; ++w)
            before[i * words + w] |= before[u * words + w];
        before[i * words + u / 64] |= std::uint64_t { 1 } << (u % 64);
    };

    struct Free {
        std::size_t buffer;
        std::vector<std::uint32_t> users;
    };
    std::deque<Free> free;
    auto take = [&](std::size_t i) -> std::size_t {
        if (!processing(i))
            return plan.count++;
        for (auto it = free.begin(); it != free.end(); ++it) {
            if (std::all_of(it->users.begin(), it->users.end(), [&](std::uint32_t u) { return follows(i, u); })) {
                const std::size_t b = it->buffer;
                free.erase(it);
                return b;
            }
        }
        if (free.size() <= k_reuse_distance)
            return plan.count++;
        Free oldest = std::move(free.front());
        free.pop_front();
        for (std::uint32_t u : oldest.users) {
            if (!follows(i, u)) {
                add_predecessor(i, u);
                plan.extra_edges.emplace_back(u, static_cast<std::uint32_t>(i));
            }
        }
        return oldest.buffer;
    };

    for (std::size_t i = 0; i < n; ++i) {
        const ScheduledNode& e = s.entries[i];
        if (processing(i))
            for (const InputPort& port : e.ports)
                for (const Source& src : port.sources)
                    if (const std::size_t f = index.at(src.from); processing(f) && !follows(i, f))
                        add_predecessor(i, f);
        plan.ports[i].assign(e.ports.size(), k_no_buffer);
        for (std::size_t k = 0; k < e.ports.size(); ++k)
            if (e.ports[k].early)
                // Written before its entry's turn, while entries between
                // may still use whatever buffer was free by then.
                plan.ports[i][k] = plan.count++;
            else if (!direct(e.ports[k]) || e.kind == NodeKind::HardwareOutput)
                plan.ports[i][k] = take(i);
        // A node that works in place writes output k over what it reads on
        // input k: over its own port's sum, or over its one source's output
        // when this entry is that output's only and last reader. The buffer
        // then passes to the output without ever being free in between.
        std::vector<bool> port_kept(e.ports.size(), false);
        std::vector<std::pair<std::size_t, std::size_t>> passed_on;
        const bool in_place = processing(i) && !keeps_outputs(i) && e.in_place;
        for (std::size_t c = 0; c < output_counts[i]; ++c) {
            std::size_t buffer = k_no_buffer;
            if (in_place && c < e.ports.size()) {
                if (plan.ports[i][c] != k_no_buffer) {
                    buffer = plan.ports[i][c];
                    port_kept[c] = true;
                } else if (e.ports[c].sources.size() == 1) {
                    const Source& src = e.ports[c].sources[0];
                    const std::size_t f = index.at(src.from);
                    const std::size_t fc = src.from_channel;
                    const std::vector<std::uint32_t>& u = users[f][fc];
                    // Read through this port alone: no other input of the
                    // entry sees the samples it overwrites.
                    std::size_t reads = 0;
                    for (const InputPort& port : e.ports)
                        for (const Source& other : port.sources)
                            reads += other.from == src.from && other.from_channel == fc ? 1 : 0;
                    if (processing(f) && !keeps_outputs(f) && last[f][fc] == i && u.size() == 2 && u[1] == i
                        && reads == 1) {
                        buffer = plan.outputs[f][fc];
                        passed_on.emplace_back(f, fc);
                    }
                }
            }
            if (buffer == k_no_buffer)
                buffer = keeps_outputs(i) ? plan.count++ : take(i);
            plan.outputs[i].push_back(buffer);
        }
        // The entry's own port buffers are free once it ran, then what it
        // read or wrote last.
        for (std::size_t k = 0; k < e.ports.size(); ++k)
            if (plan.ports[i][k] != k_no_buffer && processing(i) && !port_kept[k])
                free.push_back({ plan.ports[i][k], { static_cast<std::uint32_t>(i) } });
        for (const auto& [f, c] : released[i])
            if (std::find(passed_on.begin(), passed_on.end(), std::make_pair(f, c)) == passed_on.end())
                free.push_back({ plan.outputs[f][c], std::move(users[f][c]) });
    }
    return plan;
}

} // namespace

std::unique_ptr<Schedule> Schedule::compile(Graph& graph, const InFlight& in_flight,
                                            std::size_t max_frames) {
    if (max_frames == 0)
        max_frames = 1;
    const std::vector<Edge>& edges = graph.edges();

    // 1. Order. Dependencies count per node pair, not per channel.
    std::vector<std::pair<NodeId, NodeId>> pairs;
    pairs.reserve(edges.size());
    for (const Edge& e : edges)
        pairs.emplace_back(e.from, e.to);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    std::unordered_map<NodeId, std::uint32_t> in_degree;
    for (const auto& [id, entry] : graph.nodes())
        in_degree[id] = 0;
    for (const auto& [from, to] : pairs) {
        auto it = in_degree.find(to);
        if (it == in_degree.end() || !in_degree.count(from))
            broken_invariant("an edge names a missing node");
        ++it->second;
    }
    std::vector<NodeId> stack;
    for (auto it = graph.nodes().rbegin(); it != graph.nodes().rend(); ++it)
        if (in_degree[it->first] == 0)
            stack.push_back(it->first);
    std::vector<NodeView> order;
    order.reserve(graph.nodes().size());
    while (!stack.empty()) {
        NodeId node = stack.back();
        stack.pop_back();
        order.push_back(NodeView { node, graph.find(node), {}, {} });
        // Pairs are sorted by (from, to): the destinations come ascending.
        auto first = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(node, NodeId { 0 }));
        for (auto it = first; it != pairs.end() && it->first == node; ++it)
            if (--in_degree[it->second] == 0)
                stack.push_back(it->second);
    }
    if (order.size() != graph.nodes().size())
        broken_invariant("the graph holds a cycle");

    // 2. Index map and per-node edge lists.
    std::unordered_map<NodeId, std::size_t> index;
    for (std::size_t i = 0; i < order.size(); ++i)
        index[order[i].id] = i;
    for (std::size_t e = 0; e < edges.size(); ++e) {
        order[index.at(edges[e].to)].incoming.push_back(e);
        order[index.at(edges[e].from)].outgoing.push_back(e);
    }

    std::unique_ptr<Schedule> s(new Schedule());
    s->max_frames = max_frames;

    // 4. Latency.
    std::vector<std::uint32_t> starts(order.size(), 0);
    Latencies lat = compute_latencies(order, edges, index, starts);
    bool any_live = std::any_of(order.begin(), order.end(),
                                [](const NodeView& v) { return v.entry->live; });
    if (any_live) {
        std::vector<std::size_t> group(order.size());
        for (std::size_t i = 0; i < group.size(); ++i)
            group[i] = i;
        for (const Edge& e : edges) {
            std::size_t f = index.at(e.from), t = index.at(e.to);
            const NodeEntry& fe = *order[f].entry;
            if (fe.live && !fe.latency_exempt && order[t].entry->live)
                group[find_root(group, f)] = find_root(group, t);
        }
        std::vector<std::uint32_t> slack(order.size(), 0);
        for (const Edge& e : edges) {
            std::size_t f = index.at(e.from), t = index.at(e.to);
            const NodeEntry& fe = *order[f].entry;
            if (fe.live && !fe.latency_exempt && !order[t].entry->live) {
                std::uint32_t a = lat.arrival[t], o = lat.out_latency[f];
                std::uint32_t sl = a > o ? a - o : 0;
                std::size_t g = find_root(group, f);
                slack[g] = std::max(slack[g], sl);
            }
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (!order[i].entry->live)
                continue;
            bool compensated = std::any_of(order[i].incoming.begin(), order[i].incoming.end(),
                                           [&](std::size_t e) {
                                               return !order[index.at(edges[e].from)]
                                                           .entry->latency_exempt;
                                           });
            if (!compensated)
                starts[i] = slack[find_root(group, i)];
        }
        lat = compute_latencies(order, edges, index, starts);
    }

    // 5. Entries.
    s->entries.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        NodeView& v = order[i];
        NodeEntry& ge = *v.entry;
        ScheduledNode& entry = s->entries[i];
        entry.id = v.id;
        entry.kind = ge.kind;
        entry.node = std::move(ge.node);
        if (entry.node) {
            ge.in_place = entry.node->processes_in_place();
            ge.elsewhere = entry.node->works_elsewhere();
            ge.defers_gain = entry.node->defers_gain();
            ge.defers_samples = entry.node->defers_samples();
            ge.passes_samples = entry.node->passes_samples();
            s->new_node_latency = std::max(s->new_node_latency, ge.latency);
        } else if (auto it = in_flight.find(v.id); it != in_flight.end()) {
            entry.take_over = true;
            entry.take_over_index = it->second;
        }
        entry.in_place = ge.in_place;
        entry.elsewhere = ge.elsewhere && ge.kind == NodeKind::Processing;
        s->elsewhere += entry.elsewhere ? 1 : 0;
        entry.ports.resize(ge.inputs);
        for (std::size_t e : v.incoming) {
            const Edge& edge = edges[e];
            if (edge.to_channel >= ge.inputs)
                broken_invariant("an edge names a missing channel");
            std::size_t f = index.at(edge.from);
            const NodeEntry& fe = *order[f].entry;
            if (edge.from_channel >= fe.outputs)
                broken_invariant("an edge names a missing channel");
            Source src;
            src.from = edge.from;
            src.from_channel = edge.from_channel;
            std::uint32_t d = 0;
            if (!fe.latency_exempt && !(fe.live && !ge.live)) {
                std::uint32_t reach = lat.out_latency[f] - starts[f];
                d = lat.arrival[i] > reach ? lat.arrival[i] - reach : 0;
            }
            if (d > 0) {
                src.delay.assign(d, 0.0f);
                src.delay_length = d;
            }
            entry.ports[edge.to_channel].sources.push_back(std::move(src));
        }
        std::vector<std::uint32_t> preds;
        for (std::size_t e : v.outgoing) {
            std::size_t t = index.at(edges[e].to);
            if (order[t].entry->kind == NodeKind::Processing)
                entry.successors.push_back(static_cast<std::uint32_t>(t));
        }
        std::sort(entry.successors.begin(), entry.successors.end());
        entry.successors.erase(std::unique(entry.successors.begin(), entry.successors.end()),
                               entry.successors.end());
        for (std::size_t e : v.incoming) {
            std::size_t f = index.at(edges[e].from);
            if (order[f].entry->kind == NodeKind::Processing)
                preds.push_back(static_cast<std::uint32_t>(f));
        }
        std::sort(preds.begin(), preds.end());
        preds.erase(std::unique(preds.begin(), preds.end()), preds.end());
        s->predecessor_count.push_back(static_cast<std::uint32_t>(preds.size()));
        if (entry.kind == NodeKind::Processing)
            ++s->runnable;
    }

    // A wide sum run in order is taken a run of sources at a time as soon as
    // they have run, while what they wrote is still in the processor's
    // caches: left to its entry's turn, every source's buffer of a wide mix
    // is read back from memory.
    // Each run after the entry that ends its sources and the runs before it.
    for (std::size_t i = 0; i < s->entries.size(); ++i) {
        ScheduledNode& entry = s->entries[i];
        for (std::size_t k = 0; k < entry.ports.size(); ++k) {
            InputPort& port = entry.ports[k];
            port.early = entry.kind == NodeKind::Processing && port.sources.size() > k_run
                && std::none_of(port.sources.begin(), port.sources.end(),
                                [](const Source& src) { return src.has_delay(); });
            if (!port.early)
                continue;
            std::size_t after = 0;
            for (std::size_t first = 0; first < port.sources.size(); first += k_run) {
                const std::size_t end = std::min(first + k_run, port.sources.size());
                for (std::size_t j = first; j < end; ++j)
                    after = std::max(after, index.at(port.sources[j].from));
                s->early_runs.push_back({ static_cast<std::uint32_t>(after), static_cast<std::uint32_t>(i),
                                          static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(first) });
            }
        }
    }
    std::stable_sort(s->early_runs.begin(), s->early_runs.end(),
                     [](const EarlyRun& a, const EarlyRun& b) { return a.after < b.after; });

    // 6. Buffers: one arena, every buffer on its own 64-byte line boundary so
    // no two threads ever write the same cache line.
    std::vector<std::size_t> output_counts;
    for (const NodeView& v : order)
        output_counts.push_back(v.entry->outputs);
    const BufferPlan plan = plan_buffers(*s, output_counts, index);
    for (const auto& [from, to] : plan.extra_edges) {
        s->entries[from].successors.push_back(to);
        ++s->predecessor_count[to];
    }
    const std::size_t stride = (max_frames + 15) / 16 * 16;
    s->arena_ = std::make_unique<float[]>(plan.count * stride + 16);
    float* base = s->arena_.get();
    {
        auto misalign = reinterpret_cast<std::uintptr_t>(base) % 64;
        if (misalign != 0)
            base += (64 - misalign) / sizeof(float);
    }
    for (std::size_t b = 0; b < plan.count; ++b)
        s->owned_buffers.emplace_back(base + b * stride, max_frames);
    for (std::size_t i = 0; i < s->entries.size(); ++i) {
        ScheduledNode& entry = s->entries[i];
        for (std::size_t b : plan.outputs[i])
            entry.output_buffers.push_back(base + b * stride);
        for (std::size_t c = 0; c < entry.output_buffers.size() && c < 64; ++c)
            if (plan.unread[i][c])
                entry.unread_outputs |= std::uint64_t { 1 } << c;
    }
    for (std::size_t i = 0; i < s->entries.size(); ++i) {
        ScheduledNode& entry = s->entries[i];
        for (std::size_t k = 0; k < entry.ports.size(); ++k) {
            InputPort& port = entry.ports[k];
            for (Source& src : port.sources)
                src.buffer = s->entries[index.at(src.from)].output_buffers[src.from_channel];
            const std::size_t b = plan.ports[i][k];
            port.buffer = b == k_no_buffer ? nullptr : base + b * stride;
            // Inputs are read-only during a chunk and a source is written only
            // before its successors run: a port with one undelayed source reads
            // the source's buffer directly instead of a copy of it.
            entry.input_buffers.push_back(port.buffer ? port.buffer : port.sources[0].buffer);
        }
    }

    // A node leaves the gain of outputs 0 and 1 to their readers only where
    // every one of them sums into a buffer of its own and undelayed: a port
    // read straight from its one source, or a delay line, takes the samples
    // as they were written.
    std::vector<bool> defers(s->entries.size(), false);
    for (std::size_t i = 0; i < s->entries.size(); ++i) {
        const ScheduledNode& entry = s->entries[i];
        defers[i] = order[i].entry->defers_gain && entry.kind == NodeKind::Processing && entry.in_place
            && output_counts[i] >= 2;
    }
    for (const ScheduledNode& entry : s->entries)
        for (const InputPort& port : entry.ports)
            for (const Source& src : port.sources)
                if (src.from_channel < 2 && (port.buffer == nullptr || src.has_delay()))
                    defers[index.at(src.from)] = false;
    for (std::size_t i = 0; i < s->entries.size(); ++i)
        if (defers[i])
            s->entries[i].deferred_gain = std::make_unique<DeferredGain>();
    for (ScheduledNode& entry : s->entries)
        for (InputPort& port : entry.ports)
            for (Source& src : port.sources)
                if (src.from_channel < 2)
                    src.gain = s->entries[index.at(src.from)].deferred_gain.get();

    // A player leaves its clip's samples unwritten along a chain of nodes
    // that pass them on, in place, each the one reader of the two outputs
    // before it, up to one that leaves its gain to sums: those then read
    // the samples from the media themselves, and no pass writes them first.
    {
        // The one reader of each entry's outputs 0 and 1: entry and port,
        // or none where nothing or more than one reads it.
        constexpr std::uint32_t k_none = UINT32_MAX, k_many = UINT32_MAX - 1;
        std::vector<std::array<std::pair<std::uint32_t, std::uint32_t>, 2>> reader(
            s->entries.size(), { std::pair { k_none, 0u }, std::pair { k_none, 0u } });
        for (std::size_t i = 0; i < s->entries.size(); ++i)
            for (std::size_t k = 0; k < s->entries[i].ports.size(); ++k)
                for (const Source& src : s->entries[i].ports[k].sources) {
                    if (src.from_channel >= 2)
                        continue;
                    auto& r = reader[index.at(src.from)][src.from_channel];
                    const bool alone = s->entries[i].ports[k].sources.size() == 1 && !src.has_delay()
                        && s->entries[i].ports[k].buffer == nullptr;
                    r = r.first == k_none && alone ? std::pair { static_cast<std::uint32_t>(i),
                                                                 static_cast<std::uint32_t>(k) }
                                                   : std::pair { k_many, 0u };
                }
        // The entry that takes entry i's outputs 0 and 1 as its own, in
        // place, where it passes samples; none otherwise.
        const auto next_of = [&](std::size_t i) -> std::optional<std::size_t> {
            const auto [a, pa] = reader[i][0];
            const auto [b, pb] = reader[i][1];
            if (a >= k_many || a != b || pa != 0 || pb != 1)
                return std::nullopt;
            const ScheduledNode& e = s->entries[a];
            if (!order[a].entry->passes_samples || e.kind != NodeKind::Processing || e.elsewhere
                || e.output_buffers.size() < 2 || e.output_buffers[0] != s->entries[i].output_buffers[0]
                || e.output_buffers[1] != s->entries[i].output_buffers[1])
                return std::nullopt;
            return a;
        };
        for (std::size_t i = 0; i < s->entries.size(); ++i) {
            const ScheduledNode& player = s->entries[i];
            if (!order[i].entry->defers_samples || player.kind != NodeKind::Processing || player.elsewhere
                || player.output_buffers.size() != 2)
                continue;
            std::vector<std::size_t> chain { i };
            while (auto next = next_of(chain.back())) {
                chain.push_back(*next);
                if (s->entries[*next].deferred_gain)
                    break;
            }
            if (chain.size() < 2 || !s->entries[chain.back()].deferred_gain)
                continue;
            const auto samples = std::make_shared<DeferredSamples>();
            for (const std::size_t k : chain)
                s->entries[k].deferred_samples = samples;
        }
    }

    // A sum over this many sources is worth sharing among threads: below it,
    // handing out the pieces costs about what the sum does.
    // The pool names a shared sum by its entry's index in 24 bits and counts
    // its pieces in 16.
    constexpr std::size_t k_shared_sum_sources = 16;
    for (std::size_t i = 0; i < s->entries.size(); ++i) {
        ScheduledNode& entry = s->entries[i];
        if (entry.kind != NodeKind::Processing || i + 1 >= (std::size_t { 1 } << 24))
            continue;
        std::size_t widest = 0;
        bool delayed = false;
        for (const InputPort& port : entry.ports) {
            if (port.buffer == nullptr)
                continue;
            widest = std::max(widest, port.sources.size());
            for (const Source& src : port.sources)
                delayed = delayed || src.has_delay();
        }
        entry.shared_sum = widest >= k_shared_sum_sources && !delayed && sum_pieces(entry, max_frames) <= 0xFFFF;
    }

    // 7. Totals.
    s->input_index = index.at(graph.input());
    s->output_index = index.at(graph.output());
    s->output_latency = lat.arrival[s->output_index];
    s->predecessors_left = std::make_unique<std::atomic<std::uint32_t>[]>(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        s->predecessors_left[i].store(0, std::memory_order_relaxed);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (s->predecessor_count[i] == 0 && s->entries[i].kind == NodeKind::Processing)
            s->starts.push_back(static_cast<std::uint32_t>(i));
    s->start_taken = std::make_unique<std::atomic<bool>[]>(s->starts.size());
    s->ready = std::make_unique<ReadyQueue>(std::max<std::size_t>(s->runnable, 1));
    return s;
}

namespace {

// How a run takes its sources' samples: as they are, × one gain each, × a
// ramp each (a gain its writer left to it that moves), or × a gain per
// sample each from a table.
enum class Taken { AsThey, Scaled, Ramped, PerSample };

// The gain a source's writer left to it, or none.
const DeferredGain* deferred(const Source& src) noexcept {
    return src.gain && src.gain->on ? src.gain : nullptr;
}

// The samples a source's writer left in their media; no bytes where they
// are in its buffer.
LeftSamples left_samples(const Source& src) noexcept {
    const DeferredGain* left = deferred(src);
    if (left == nullptr || left->bytes[src.from_channel] == nullptr)
        return {};
    return { left->bytes[src.from_channel], left->sample_gain };
}

// Where a sum reads a source's samples as floats: its buffer, or its media
// where they read as a buffer (`LeftSamples::unit_floats`); null where they
// are read from the media × their clip's gain.
const float* floats_of(const Source& src, const LeftSamples& media) noexcept {
    return media.bytes ? media.unit_floats() : src.buffer;
}

// out = (start) + in[0] + in[1] + ... + in[R-1], sample by sample and left to
// right: the additions happen in the same order as one source at a time, so
// the bits are the same, with a fraction of the traffic through the sum.
// `start` is the sum so far, or the constant +0 for the first run (0 + x
// keeps its exact rounding, a negative zero included). Scaled, each source's
// sample is taken × its gain first, as its writer would have stored it
// (× 1 changes no sample); ramped, × gain[r] + gains[r][i] over one run of
// a ramp (`RampGains`: its base and offsets); per sample, × gains[r][i].
template <std::size_t R, Taken T, class In>
void add_run(float* __restrict out, const In* in, const float* gain, const float* const* gains,
             std::size_t frames, bool first) noexcept {
    In s[R];
    const float* h[R];
    float g[R];
    for (std::size_t r = 0; r < R; ++r) {
        s[r] = in[r];
        h[r] = T == Taken::Ramped || T == Taken::PerSample ? gains[r] : nullptr;
        g[r] = T == Taken::Scaled || T == Taken::Ramped ? gain[r] : 1.0f;
    }
    const auto at = [&](std::size_t r, std::size_t i) {
        if constexpr (T == Taken::AsThey)
            return s[r][i];
        else if constexpr (T == Taken::Scaled)
            return s[r][i] * g[r];
        else if constexpr (T == Taken::Ramped)
            return s[r][i] * (g[r] + h[r][i]);
        else
            return s[r][i] * h[r][i];
    };
    if (first) {
        for (std::size_t i = 0; i < frames; ++i) {
            float v = 0.0f + at(0, i);
            for (std::size_t r = 1; r < R; ++r)
                v = v + at(r, i);
            out[i] = v;
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        float v = out[i];
        for (std::size_t r = 0; r < R; ++r)
            v = v + at(r, i);
        out[i] = v;
    }
}

// A run whose sources ramp, from sample `from` of the chunk on: the whole
// runs of the ramps from their bases, the rest a stretch at a time with
// every source's gains for it worked out first.
template <std::size_t R, class In>
void add_ramped(float* out, const In* in, const RampGains* const* ramps, std::size_t from,
                std::size_t frames, bool first) noexcept {
    constexpr std::size_t k = RampGains::k_run;
    In at[R];
    std::size_t i = 0;
    if (from % k == 0) {
        // Sources that ramp share the chunk's runs; a steady one's gain is
        // the same from any of its formulas.
        std::size_t whole = 0;
        float base[R];
        const float* offsets[R];
        for (std::size_t r = 0; r < R; ++r) {
            whole = std::max(whole, ramps[r]->whole());
            offsets[r] = ramps[r]->offsets();
        }
        for (; i + k <= frames && from + i + k <= whole; i += k) {
            for (std::size_t r = 0; r < R; ++r) {
                base[r] = ramps[r]->base(from + i);
                at[r] = in[r] + i;
            }
            add_run<R, Taken::Ramped, In>(out + i, at, base, offsets, k, first);
        }
    }
    float table[R][k];
    const float* rows[R];
    for (std::size_t r = 0; r < R; ++r)
        rows[r] = table[r];
    for (; i < frames; i += k) {
        const std::size_t m = std::min(k, frames - i);
        for (std::size_t r = 0; r < R; ++r) {
            ramps[r]->fill(from + i, m, table[r]);
            at[r] = in[r] + i;
        }
        add_run<R, Taken::PerSample, In>(out + i, at, nullptr, rows, m, first);
    }
}

template <std::size_t R, Taken T, class In>
void add_fixed(float* out, const In* in, const float* gain, const RampGains* const* ramps,
               std::size_t from, std::size_t frames, bool first) noexcept {
    if constexpr (T == Taken::Ramped)
        add_ramped<R, In>(out, in, ramps, from, frames, first);
    else
        add_run<R, T, In>(out, in, gain, nullptr, frames, first);
}

template <Taken T, class In>
void add_run(float* out, const In* in, const float* gain, const RampGains* const* ramps,
             std::size_t run, std::size_t from, std::size_t frames, bool first) noexcept {
    switch (run) {
    case 1: add_fixed<1, T, In>(out, in, gain, ramps, from, frames, first); break;
    case 2: add_fixed<2, T, In>(out, in, gain, ramps, from, frames, first); break;
    case 3: add_fixed<3, T, In>(out, in, gain, ramps, from, frames, first); break;
    case 4: add_fixed<4, T, In>(out, in, gain, ramps, from, frames, first); break;
    case 5: add_fixed<5, T, In>(out, in, gain, ramps, from, frames, first); break;
    case 6: add_fixed<6, T, In>(out, in, gain, ramps, from, frames, first); break;
    case 7: add_fixed<7, T, In>(out, in, gain, ramps, from, frames, first); break;
    default: add_fixed<k_run, T, In>(out, in, gain, ramps, from, frames, first); break;
    }
}

// Adds up to eight undelayed sources from the k-th on, before the `end`-th,
// in one pass over the port's sum, frames [from, from + frames); the first
// of the port's sources starts the sum. Sources whose samples a player left in its media
// (`DeferredGain::bytes`) are read from there, in runs of their own. Gives
// how many it added.
std::size_t add_sources(InputPort& port, std::size_t k, std::size_t end, std::size_t from,
                        std::size_t frames) noexcept {
    const float* run[k_run];
    LeftSamples left_in[k_run];
    float gain[k_run];
    const DeferredGain* left[k_run];
    Taken taken = Taken::AsThey;
    // The run's first source decides its kind.
    bool from_media = false;
    std::size_t n = 0;
    while (n < k_run && k + n < end && !port.sources[k + n].has_delay()) {
        const Source& next = port.sources[k + n];
        const LeftSamples media = left_samples(next);
        const float* floats = floats_of(next, media);
        if (n == 0)
            from_media = floats == nullptr;
        else if ((floats == nullptr) != from_media)
            break;
        left[n] = deferred(next);
        if (floats)
            run[n] = floats + from;
        else
            left_in[n] = media + from;
        gain[n] = left[n] ? left[n]->gain[next.from_channel] : 1.0f;
        if (left[n])
            taken = left[n]->step[next.from_channel] != 0.0f ? Taken::Ramped : std::max(taken, Taken::Scaled);
        ++n;
    }
    float* out = port.buffer + from;
    const bool first = k == 0;
    const auto add = [&](const auto* in) {
        using In = std::remove_cv_t<std::remove_pointer_t<decltype(in)>>;
        switch (taken) {
        case Taken::AsThey: add_run<Taken::AsThey, In>(out, in, gain, nullptr, n, from, frames, first); break;
        case Taken::Scaled: add_run<Taken::Scaled, In>(out, in, gain, nullptr, n, from, frames, first); break;
        case Taken::Ramped:
        case Taken::PerSample: {
            std::optional<RampGains> ramps[k_run];
            const RampGains* ramp_of[k_run];
            for (std::size_t r = 0; r < n; ++r) {
                const std::size_t channel = port.sources[k + r].from_channel;
                ramps[r].emplace(gain[r], left[r] ? left[r]->step[channel] : 0.0f, left[r] ? left[r]->frames : 0);
                ramp_of[r] = &*ramps[r];
            }
            add_run<Taken::Ramped, In>(out, in, gain, ramp_of, n, from, frames, first);
            break;
        }
        }
    };
    if (from_media)
        add(left_in);
    else
        add(run);
    return n;
}

// Sums the port's sources over frames [from, from + frames) into its buffer.
// Sources run through delay lines only when `from` is 0 and the range is the
// whole chunk: a line's state follows the chunk frame by frame.
void sum_range(InputPort& port, std::size_t from, std::size_t frames) noexcept {
    float* out = port.buffer + from;
    const std::size_t count = port.sources.size();
    if (count == 0) {
        std::memset(out, 0, frames * sizeof(float));
        return;
    }
    if (count == 1 && !port.sources[0].has_delay()) {
        const Source& src = port.sources[0];
        const DeferredGain* left = deferred(src);
        const auto take = [&](const auto in) {
            if (left && left->step[src.from_channel] != 0.0f) {
                const RampGains ramp(left->gain[src.from_channel], left->step[src.from_channel], left->frames);
                float g[RampGains::k_run];
                for (std::size_t i = 0; i < frames; i += RampGains::k_run) {
                    const std::size_t m = std::min(RampGains::k_run, frames - i);
                    ramp.fill(from + i, m, g);
                    for (std::size_t j = 0; j < m; ++j)
                        out[i + j] = in[i + j] * g[j];
                }
            } else if (left) {
                const float gain = left->gain[src.from_channel];
                for (std::size_t i = 0; i < frames; ++i)
                    out[i] = in[i] * gain;
            } else {
                for (std::size_t i = 0; i < frames; ++i)
                    out[i] = in[i];
            }
        };
        if (const LeftSamples media = left_samples(src); media.bytes)
            take(media + from);
        else if (left)
            take(src.buffer + from);
        else
            std::memcpy(out, src.buffer + from, frames * sizeof(float));
        return;
    }
    // A sum that starts with an undelayed source starts from +0 in its
    // first run instead of clearing the buffer and reading it.
    if (port.sources[0].has_delay())
        std::memset(out, 0, frames * sizeof(float));
    for (std::size_t k = 0; k < count;) {
        Source& src = port.sources[k];
        if (!src.has_delay()) {
            k += add_sources(port, k, count, from, frames);
            continue;
        }
        ++k;
        const float* in = src.buffer;
        float* line = src.delay.data();
        std::size_t pos = src.delay_pos;
        const std::size_t length = src.delay_length;
        for (std::size_t i = 0; i < frames; ++i) {
            out[i] += line[pos];
            line[pos] = in[i];
            if (++pos == length)
                pos = 0;
        }
        src.delay_pos = pos;
    }
}

// Frames in one piece of a shared sum: big enough that a piece outweighs
// claiming it, small enough that a few threads split a 4096-frame chunk.
constexpr std::size_t k_piece_frames = 512;

std::size_t slices(std::size_t frames) noexcept {
    return (frames + k_piece_frames - 1) / k_piece_frames;
}

} // namespace

void fill_port(InputPort& port, std::size_t frames) noexcept {
    sum_range(port, 0, frames);
}

std::size_t sum_pieces(const ScheduledNode& entry, std::size_t frames) noexcept {
    std::size_t summed = 0;
    for (const InputPort& port : entry.ports)
        summed += port.buffer != nullptr ? 1 : 0;
    return summed * slices(frames);
}

void fill_sum_piece(ScheduledNode& entry, std::size_t piece, std::size_t frames) noexcept {
    const std::size_t per_port = slices(frames);
    std::size_t summed = piece / per_port;
    for (InputPort& port : entry.ports) {
        if (port.buffer == nullptr)
            continue;
        if (summed-- != 0)
            continue;
        const std::size_t from = piece % per_port * k_piece_frames;
        sum_range(port, from, std::min(k_piece_frames, frames - from));
        return;
    }
}

ProcessContext context_of(const ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept {
    ProcessContext context;
    context.inputs = entry.input_buffers.data();
    context.input_count = entry.input_buffers.size();
    context.outputs = entry.output_buffers.data();
    context.output_count = entry.output_buffers.size();
    context.unread_outputs = entry.unread_outputs;
    context.frames = frames;
    context.time = &time;
    context.deferred_gain = entry.deferred_gain.get();
    context.deferred_samples = entry.deferred_samples.get();
    return context;
}

namespace {

void fill_ports(ScheduledNode& entry, std::size_t frames) noexcept {
    for (std::size_t k = 0; k < entry.ports.size(); ++k)
        if (entry.ports[k].buffer != nullptr)
            fill_port(entry.ports[k], frames);
}

} // namespace

void process_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept {
    if (entry.node)
        entry.node->process(context_of(entry, frames, time));
}

void run_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept {
    fill_ports(entry, frames);
    process_entry(entry, frames, time);
}

void start_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept {
    fill_ports(entry, frames);
    if (entry.node)
        entry.node->start(context_of(entry, frames, time));
}

void finish_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept {
    if (entry.node)
        entry.node->finish(context_of(entry, frames, time));
}

void DeferredSamples::write(float* const* outputs, std::size_t frames) noexcept {
    for (std::size_t k = 0; k < 2; ++k) {
        const LeftSamples in { bytes[k], gain };
        float* out = outputs[k];
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = in[i];
    }
    on = false;
}

bool entry_work_done(const ScheduledNode& entry) noexcept { return !entry.node || entry.node->work_done(); }

namespace {

// How many entries ahead a schedule run in order asks a node to look ahead,
// and fetches an entry's own lists and node object before that: a track's
// few nodes, time enough for memory to answer.
constexpr std::size_t k_look_ahead = 3;
constexpr std::size_t k_fetch_ahead = 2 * k_look_ahead;

} // namespace

void run_in_order(Schedule& schedule, std::size_t frames, const TimeRecord& time) noexcept {
    auto early = schedule.early_runs.begin();
    const auto early_end = schedule.early_runs.end();
    for (std::size_t i = 0; i < schedule.entries.size(); ++i) {
        ScheduledNode& entry = schedule.entries[i];
        // A track's nodes read cells and media that the ones before them
        // did not touch: fetched a few entries ahead, the wait for memory
        // overlaps their work. The entry's own vectors first, then what the
        // node itself will read, once its object is near.
        if (i + k_fetch_ahead < schedule.entries.size()) {
            const ScheduledNode& ahead = schedule.entries[i + k_fetch_ahead];
            __builtin_prefetch(ahead.node.get());
            __builtin_prefetch(ahead.ports.data());
            __builtin_prefetch(ahead.input_buffers.data());
            __builtin_prefetch(ahead.output_buffers.data());
        }
        if (i + k_look_ahead < schedule.entries.size())
            if (const Node* ahead = schedule.entries[i + k_look_ahead].node.get())
                ahead->look_ahead(frames, time);
        if (entry.kind == NodeKind::Processing) {
            for (InputPort& port : entry.ports)
                if (port.buffer != nullptr && !port.early)
                    fill_port(port, frames);
            process_entry(entry, frames, time);
        }
        for (; early != early_end && early->after == i; ++early) {
            InputPort& port = schedule.entries[early->entry].ports[early->port];
            const std::size_t end = std::min<std::size_t>(early->first + k_run, port.sources.size());
            for (std::size_t k = early->first; k < end;)
                k += add_sources(port, k, end, 0, frames);
        }
    }
}

} // namespace orvella::engine
