#pragma once
/** Schedules: the compiled, flat form of the graph that the audio side runs.

    `Schedule::compile` (interface thread) orders the nodes by their
    dependencies, allocates the buffers a chunk needs (one arena; a buffer
    whose last reader has run is handed on to a later entry, which then also
    waits for those readers in a pooled run), resolves every edge to a buffer
    pointer, turns latency compensation into delay lines and sets up the
    counters of pooled runs. It is the only place where the audio network
    allocates: running a schedule allocates nothing. A schedule moves whole
    between threads (inside a command, the running processor, or the return
    ring); it is freed on the interface thread with the node objects it still
    holds.  [ui] compile, [audio] run_entry */

#include "orvella/engine/graph.hpp"
#include "orvella/engine/node.hpp"
#include "orvella/engine/ready_queue.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace orvella::engine {

struct Source {
    NodeId from;
    std::size_t from_channel = 0;
    const float* buffer = nullptr;
    /** The gain its writer left to this reader (`DeferredGain`); none: the
        buffer holds what the writer wrote. */
    const DeferredGain* gain = nullptr;
    std::vector<float> delay;  // empty: no delay line
    std::size_t delay_length = 0;
    std::size_t delay_pos = 0;

    bool has_delay() const noexcept { return delay_length != 0; }
};

struct InputPort {
    std::vector<Source> sources;  // in edge-list order
    /** The sum of the sources; none for a port read straight from its one
        undelayed source (except on the hardware output). */
    float* buffer = nullptr;
    /** Run in order, its sum is taken run by run as the sources of each
        have run (`Schedule::early_runs`), not when its entry runs. */
    bool early = false;
};

/** One run of an early port's sum: after entry `after` of a run in order,
    the sources from `first` on of port `port` of entry `entry`. */
struct EarlyRun {
    std::uint32_t after = 0;
    std::uint32_t entry = 0;
    std::uint32_t port = 0;
    std::uint32_t first = 0;
};

struct ScheduledNode {
    bool take_over = false;
    std::size_t take_over_index = 0;
    std::vector<InputPort> ports;
    std::vector<const float*> input_buffers;
    std::vector<float*> output_buffers;
    /** Processing entries that wait for this one: those it feeds, and those
        given a buffer it used.  */
    std::vector<std::uint32_t> successors;
    std::uint64_t unread_outputs = 0;  // bit k: nothing reads output k
    /** The port sums are wide enough for several threads to share them out
        in pieces (`sum_pieces`), and no source runs through a delay line. */
    bool shared_sum = false;
    /** The node object, held here or taken over, works in place.  */
    bool in_place = false;
    /** Its work runs elsewhere: started and finished apart (`start_entry`,
        `finish_entry`).  */
    bool elsewhere = false;
    /** Where its node may leave the gain of outputs 0 and 1 to their
        readers, all of them sums that apply it; none elsewhere.  */
    std::unique_ptr<DeferredGain> deferred_gain;
    /** Where a player leaves its clip's samples for the nodes after it,
        shared by every entry of that chain; none elsewhere.  */
    std::shared_ptr<DeferredSamples> deferred_samples;
    NodeId id;
    std::unique_ptr<Node> node;
    NodeKind kind = NodeKind::Processing;
};

/** Map of the node objects the audio side holds: id → index in its schedule. */
using InFlight = std::unordered_map<NodeId, std::size_t>;

class Schedule {
public:
    /** Compiles the graph, taking every node object out of it. A graph that
        breaks the graph invariants is a programming error and aborts.  [ui] */
    static std::unique_ptr<Schedule> compile(Graph& graph, const InFlight& in_flight,
                                             std::size_t max_frames);

    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    std::unique_ptr<ReadyQueue> ready;
    std::vector<std::uint32_t> predecessor_count;
    std::unique_ptr<std::atomic<std::uint32_t>[]> predecessors_left;
    /** The processing entries that wait for no other, in schedule order: a
        pooled chunk deals them out among its threads (`work_loop`). */
    std::vector<std::uint32_t> starts;
    /** One per entry of `starts`: already taken in the chunk under way.  [audio] */
    std::unique_ptr<std::atomic<bool>[]> start_taken;
    std::size_t input_index = 0;
    std::size_t output_index = 0;
    std::size_t max_frames = 1;
    std::size_t runnable = 0;
    /** Processing entries whose work runs elsewhere.  */
    std::size_t elsewhere = 0;
    /** Hardware input channels from this one on hold zeros over all
        `max_frames` (nothing but the chunk runner writes them); SIZE_MAX
        while that is not known.  [audio] */
    std::size_t input_silent_from = SIZE_MAX;
    std::uint32_t new_node_latency = 0;
    std::vector<ScheduledNode> entries;
    /** The runs of the early ports' sums, by `after`, each port's in order. */
    std::vector<EarlyRun> early_runs;
    std::vector<std::span<float>> owned_buffers;
    std::uint32_t output_latency = 0;

private:
    Schedule() = default;
    std::unique_ptr<float[]> arena_;
};

/** Fills the entry's input ports from their sources (through delay lines
    where compiled) and runs its node object, if it holds one. A port with one
    undelayed source has no buffer: the node reads that source's.  [audio] */
void run_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept;

/** Fills one input port for `frames` frames, as `run_entry` does.  [audio] */
void fill_port(InputPort& port, std::size_t frames) noexcept;

/** A `shared_sum` entry's port sums cut into pieces of a few hundred frames
    of one port each, for any threads to fill in any order: every sample is
    summed from the same sources in the same order as by `fill_port`, so the
    result is the same to the bit.  [audio] */
std::size_t sum_pieces(const ScheduledNode& entry, std::size_t frames) noexcept;
void fill_sum_piece(ScheduledNode& entry, std::size_t piece, std::size_t frames) noexcept;

/** What the entry's node is handed for a block of `frames`: its buffers,
    its unread outputs and the block's time.  [audio] */
ProcessContext context_of(const ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept;

/** Runs the entry's node object over ports already filled.  [audio] */
void process_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept;

/** For an entry whose work runs elsewhere: `run_entry` in two halves, the
    ports filled and the work handed over (`Node::start`), then later the
    work taken back (`Node::finish`).  [audio] */
void start_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept;
void finish_entry(ScheduledNode& entry, std::size_t frames, const TimeRecord& time) noexcept;
/** Whether `finish_entry` would not wait.  [audio] */
bool entry_work_done(const ScheduledNode& entry) noexcept;

/** Runs every processing entry of the chunk in schedule order.  [audio] */
void run_in_order(Schedule& schedule, std::size_t frames, const TimeRecord& time) noexcept;

} // namespace orvella::engine
