#pragma once
/** Engine: the interface-side control object of the audio engine.

    Owns the editable `Graph`, the interface's copy of the transport, and the
    interface ends of the command and return rings of the running processor.
    Everything here runs on the thread that owns the Engine (the interface
    thread, or a render thread for offline renders). The Engine never waits
    for the audio side: commands that do not fit are dropped with a log line,
    and released objects come back through the return ring to be freed here.  [ui] */

#include "orvella/engine/engine_command.hpp"
#include "orvella/engine/graph.hpp"
#include "orvella/engine/schedule.hpp"
#include "orvella/engine/tempo.hpp"
#include "orvella/engine/transport_cell.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::engine {

class Engine {
public:
    /** The core of a new engine: a graph with the two hardware nodes, the
        transport at 0 and stopped, 4/4 at 120 bpm, no processor, maximum
        block 1024 at 48000 Hz.  [ui] */
    static Engine initial_state(std::optional<std::size_t> workers);

    Engine(Engine&&) = default;
    Engine& operator=(Engine&&) = default;
    ~Engine();

    /** Pushes one command to the running processor; dropped (with its
        payload) when there is none or the ring is full.  [ui] */
    void send(EngineCommand command);

    /** Compiles the current graph and hands the schedule over. Nothing
        happens before the first processor exists.  [ui] */
    void replace_processor();

    /** Frees every object the audio side handed back; gives the node objects
        of a stopped processor back to the graph.  [ui] */
    void reclaim_retired();

    /** Replaces the tempo map and sends it to the audio side.  [ui] */
    void set_tempo_map(TempoMap map);

    /** Prepares every node object the graph still holds.  [ui] */
    void prepare_nodes(std::uint32_t sample_rate, std::size_t max_block);

    /** Moves the node objects of a schedule back into the graph (objects of
        nodes removed meanwhile are freed).  [ui] */
    void restore_nodes(Schedule& schedule);

    /** Rebuilds `in_flight` from a schedule about to be shipped.  [ui] */
    static InFlight in_flight_of(const Schedule& schedule);

    std::optional<LoopRange> loop_range;
    std::uint64_t position = 0;
    bool playing = false;
    std::optional<std::size_t> workers;
    Graph graph;
    InFlight in_flight;
    SharedTransport transport;
    SharedTempoMap tempo_map;
    CommandProducer commands;
    ReturnConsumer returns;
    /** Return rings of earlier processors that still held node objects when a
        new processor was built: kept open until their final schedule is
        back, so those nodes return to the graph instead of being lost. */
    std::vector<ReturnConsumer> previous_returns;
    std::uint64_t max_block = 1024;
    std::uint32_t stream_rate = 48000;

private:
    Engine() = default;
    void drain(ReturnConsumer& ring, bool current);
};

} // namespace orvella::engine
