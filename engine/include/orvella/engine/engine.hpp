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
#include "orvella/engine/insert_chain.hpp"
#include "orvella/engine/nodes/master.hpp"
#include "orvella/engine/nodes/midi.hpp"
#include "orvella/engine/nodes/metronome.hpp"
#include "orvella/engine/nodes/strip.hpp"
#include "orvella/engine/schedule.hpp"
#include "orvella/engine/tempo.hpp"
#include "orvella/engine/transport_cell.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::engine {

class EngineProcessor;

/** x × to / from rounded half away from zero, saturating; x itself when the
    rates are equal or `from` is 0.  [any] */
std::uint64_t convert_frames(std::uint64_t x, std::uint32_t to, std::uint32_t from) noexcept;

/** The engine's record of one channel strip: the node ids between which its
    insert chain is wired and the cells through which the interface reaches
    its fader and input stage. */
struct EngineChannel {
    StripCells cells;
    std::size_t level_channels = 2;
    bool solo_exempt = false;
    StripInputCells input_cells;
    NodeId input_node;
    NodeId fader_node;
    std::vector<EngineInsert> inserts;
    std::vector<EngineParallel> parallels;
    std::vector<PlanItem> plan;
    std::shared_ptr<MidiSourceHandle> midi_handle;
    SharedMidiShare midi_share;
};

/** Whether a parameter's value currently comes from automation or a held
    control, so that the project's stored value must not overwrite it. */
using IsDriven = std::function<bool(std::uint64_t insert_id, std::string_view param)>;

class Engine {
public:
    /** A new engine with the fixed master chain: Master input, "Master",
        "Loudness", "Reference", Monitor input, "Monitor", "Control room",
        "Preview" and "Metronome" (ids 2 to 10), joined by 14 edges. Without a
        worker count the processors choose theirs from the machine.  [ui] */
    static Engine create(std::optional<std::size_t> workers);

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

    /** Builds the audio-side processor for a stream of this rate and block
        limit (offline renders pass 4096).  [ui] */
    std::unique_ptr<EngineProcessor> build_processor(std::uint32_t sample_rate, std::uint64_t max_block);

    /** The playhead in project frames: the audio side's position while a
        processor exists, else the engine's own.  [ui] */
    std::uint64_t get_position() const;

    /** Moves the playhead to a project frame and tells the audio side.  [ui] */
    void seek(std::uint64_t project_frame);

    /** Replaces the tempo map and sends it to the audio side.  [ui] */
    void set_tempo_map(TempoMap map);

    /** Prepares every node object the graph still holds.  [ui] */
    void prepare_nodes(std::uint32_t sample_rate, std::size_t max_block);

    /** Moves the node objects of a schedule back into the graph (objects of
        nodes removed meanwhile are freed).  [ui] */
    void restore_nodes(Schedule& schedule);

    /** Adds a channel strip (strip input "{name} input", then the fader
        "{name}", with consecutive ids) and returns its record. A solo-exempt
        fader has two outputs, any other four.  [ui] */
    EngineChannel add_strip(const U32Cell& solo_count, const BoolCell& console_off, std::string_view name,
                            bool solo_exempt);

    /** Writes the metronome's enabled cell from `metronome_on`, the
        recording-only setting and whether a recording runs.  [ui] */
    void update_metronome_enabled();

    /** Brings the nodes of one chain in line with `chain`: reuses every
        insert whose id, effect, files, role and (for built-ins) latency are
        unchanged, writing only its cells; builds nodes for new or changed
        inserts and parallel containers; appends the nodes of vanished ones
        to `removed` for the caller to take out of the graph. `midi` is the
        track's MIDI input queue when the track plays MIDI. True when the
        graph changed and the schedule must be compiled again.  [ui] */
    bool load_chain(EngineChannel& channel, const std::vector<Insert>& chain, std::vector<NodeId>& removed,
                    const IsDriven& is_driven, const SharedMidiQueue* midi, LoadMode mode, std::int32_t console);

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
    std::optional<LoopRange> sent_loop;
    std::optional<TempoMap> sent_tempo;
    EngineChannel master;
    LoudnessHandle loudness;
    EngineChannel monitor;
    std::vector<NodeId> taps;
    U32Cell solo_count;
    std::vector<Edge> built_edges;
    MetronomeHandle metronome;
    ReferenceHandle reference;
    Preview preview;
    ControlRoomHandle control_room;
    BoolCell console_off;
    SharedAudio reference_audio;
    std::uint32_t project_rate = 48000;
    bool metronome_on = false;
    bool metronome_recording_only = false;
    bool metronome_recording = false;
    bool auto_monitoring = false;
    bool recording = false;
    /** Live MIDI of armed tracks, written by the MIDI input callbacks and
        the interface (each word carries the playhead in its upper 40 bits)
        and read by the `MidiSource` of every instrument. Made with the
        engine; a source starts reading at the count it finds when made. */
    SharedMidiQueue capture_queue;
    PluginContext plugins;

private:
    Engine() = default;
    void drain(ReturnConsumer& ring, bool current);
};

} // namespace orvella::engine
