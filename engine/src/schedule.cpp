#include "orvella/engine/schedule.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

    // 3. Buffers: one arena, every buffer on its own 64-byte line boundary so
    // no two threads ever write the same cache line.
    const std::size_t stride = (max_frames + 15) / 16 * 16;
    std::size_t buffer_count = 0;
    for (const NodeView& v : order)
        buffer_count += v.entry->outputs + v.entry->inputs;
    s->arena_ = std::make_unique<float[]>(buffer_count * stride + 16);
    float* base = s->arena_.get();
    {
        auto misalign = reinterpret_cast<std::uintptr_t>(base) % 64;
        if (misalign != 0)
            base += (64 - misalign) / sizeof(float);
    }
    std::size_t next_buffer = 0;
    auto new_buffer = [&]() {
        float* b = base + next_buffer * stride;
        ++next_buffer;
        s->owned_buffers.emplace_back(b, max_frames);
        return b;
    };
    std::vector<std::vector<float*>> outputs(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t c = 0; c < order[i].entry->outputs; ++c)
            outputs[i].push_back(new_buffer());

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
            s->new_node_latency = std::max(s->new_node_latency, ge.latency);
        } else if (auto it = in_flight.find(v.id); it != in_flight.end()) {
            entry.take_over = true;
            entry.take_over_index = it->second;
        }
        entry.ports.resize(ge.inputs);
        for (std::size_t c = 0; c < ge.inputs; ++c)
            entry.ports[c].buffer = new_buffer();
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
            src.buffer = outputs[f][edge.from_channel];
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
        // Inputs are read-only during a chunk and a source is written only
        // before its successors run: a port with one undelayed source reads
        // the source's buffer directly instead of a copy of it.
        for (const InputPort& p : entry.ports)
            entry.input_buffers.push_back(p.sources.size() == 1 && !p.sources[0].has_delay()
                                              ? p.sources[0].buffer
                                              : p.buffer);
        entry.output_buffers = outputs[i];
        if (entry.kind == NodeKind::Processing)
            ++s->runnable;
    }

    // 6. Totals.
    s->input_index = index.at(graph.input());
    s->output_index = index.at(graph.output());
    s->output_latency = lat.arrival[s->output_index];
    s->predecessors_left = std::make_unique<std::atomic<std::uint32_t>[]>(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        s->predecessors_left[i].store(0, std::memory_order_relaxed);
    s->ready = std::make_unique<ReadyQueue>(std::max<std::size_t>(s->runnable, 1));
    return s;
}

void fill_port(InputPort& port, std::size_t frames) noexcept {
    float* out = port.buffer;
    const std::size_t count = port.sources.size();
    if (count == 0) {
        std::memset(out, 0, frames * sizeof(float));
        return;
    }
    if (count == 1 && !port.sources[0].has_delay()) {
        std::memcpy(out, port.sources[0].buffer, frames * sizeof(float));
        return;
    }
    // A sum that starts with an undelayed source starts from the constant
    // +0 a cleared buffer would hold (0 + x keeps its exact rounding, a
    // negative zero included) instead of clearing the buffer and reading it.
    if (port.sources[0].has_delay())
        std::memset(out, 0, frames * sizeof(float));
    for (std::size_t k = 0; k < count;) {
        Source& src = port.sources[k];
        const float* in = src.buffer;
        if (!src.has_delay()) {
            // Up to four undelayed sources in one pass over the sum: the
            // additions per sample happen in the same order as one source at
            // a time, so the bits are the same, with a quarter of the traffic
            // through the sum.
            std::size_t run = 1;
            while (run < 4 && k + run < count && !port.sources[k + run].has_delay())
                ++run;
            const float* b = run > 1 ? port.sources[k + 1].buffer : nullptr;
            const float* c = run > 2 ? port.sources[k + 2].buffer : nullptr;
            const float* d = run > 3 ? port.sources[k + 3].buffer : nullptr;
            if (k == 0) {
                if (run == 4)
                    for (std::size_t i = 0; i < frames; ++i)
                        out[i] = 0.0f + in[i] + b[i] + c[i] + d[i];
                else if (run == 3)
                    for (std::size_t i = 0; i < frames; ++i)
                        out[i] = 0.0f + in[i] + b[i] + c[i];
                else if (run == 2)
                    for (std::size_t i = 0; i < frames; ++i)
                        out[i] = 0.0f + in[i] + b[i];
                else
                    for (std::size_t i = 0; i < frames; ++i)
                        out[i] = 0.0f + in[i];
                k += run;
                continue;
            }
            if (run == 4)
                for (std::size_t i = 0; i < frames; ++i)
                    out[i] = out[i] + in[i] + b[i] + c[i] + d[i];
            else if (run == 3)
                for (std::size_t i = 0; i < frames; ++i)
                    out[i] = out[i] + in[i] + b[i] + c[i];
            else if (run == 2)
                for (std::size_t i = 0; i < frames; ++i)
                    out[i] = out[i] + in[i] + b[i];
            else
                for (std::size_t i = 0; i < frames; ++i)
                    out[i] += in[i];
            k += run;
            continue;
        }
        ++k;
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

void run_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept {
    for (std::size_t k = 0; k < entry.ports.size(); ++k)
        if (entry.input_buffers[k] == entry.ports[k].buffer)
            fill_port(entry.ports[k], frames);
    if (entry.node) {
        ProcessContext context;
        context.inputs = entry.input_buffers.data();
        context.input_count = entry.input_buffers.size();
        context.outputs = entry.output_buffers.data();
        context.output_count = entry.output_buffers.size();
        context.frames = frames;
        context.time = &time;
        entry.node->process(context);
    }
}

} // namespace orvella::engine
