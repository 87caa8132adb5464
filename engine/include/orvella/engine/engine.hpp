#pragma once
/** Engine: the interface-side control object of the audio engine.

    Owns the editable `Graph`, the interface's copy of the transport, and the
    interface ends of the command and return rings of the running processor.
    Everything here runs on the thread that owns the Engine (the interface
    thread, or a render thread for offline renders). The Engine never waits
    for the audio side: commands that do not fit are dropped with a log line,
    and released objects come back through the return ring to be freed here.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/engine/chunk_curve.hpp"
#include "orvella/engine/engine_command.hpp"
#include "orvella/engine/graph.hpp"
#include "orvella/engine/insert_chain.hpp"
#include "orvella/engine/nodes/master.hpp"
#include "orvella/engine/nodes/midi.hpp"
#include "orvella/engine/nodes/clip_player.hpp"
#include "orvella/engine/nodes/metronome.hpp"
#include "orvella/engine/nodes/strip.hpp"
#include "orvella/engine/recorder.hpp"
#include "orvella/engine/schedule.hpp"
#include "orvella/engine/tempo.hpp"
#include "orvella/engine/transport_cell.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::engine {

class EngineProcessor;
class MediaPool;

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

/** An insert whose output turned non-finite: where it is and what it is. */
struct NonFiniteInsert {
    ChainOwner owner;
    std::uint64_t insert_id = 0;
    std::string effect;

    friend bool operator==(const NonFiniteInsert&, const NonFiniteInsert&) = default;
};

/** One send of a track: its linear gain cell, its target track and node. */
struct SendState {
    F32Cell gain;
    ChunkCurveCell knots;
    std::uint64_t target = 0;
    NodeId node;
    bool pre_fader = false;
};

/** A track's "MIDI out" node and the queue it fills for the output port. */
struct MidiOutState {
    std::string port;
    std::shared_ptr<MidiSourceHandle> source;
    SharedMidiQueue queue;
    NodeId node;
};

/** An audio clip with clip effects: its own strip ("{track} clip") and
    player, whose output joins the track's strip input. */
struct ClipStrip {
    EngineChannel strip;
    /** The clip last handed to the player, with the pool revision and the
        stream rate of that moment; absent until a list was queued. */
    std::optional<Clip> clip;
    std::uint64_t clip_revision = 0;
    std::uint32_t clip_rate = 0;
    ClipPlayerHandle player;
    NodeId player_node;
};

/** The engine's record of one audio or bus track: its strip, sends, clip
    playback, MIDI output and live input. VCA tracks have none. */
struct TrackState {
    EngineChannel strip;
    std::vector<SendState> sends;
    /** The clips the player's list was last built from (absent: nothing
        queued yet, or dropped by a rate change), with the pool revision and
        the stream rate of that moment. */
    std::optional<std::vector<Clip>> clips;
    std::uint64_t clips_revision = 0;
    std::uint32_t clips_rate = 0;
    /** Clips with effects by clip id. */
    std::map<std::uint64_t, ClipStrip> clip_strips;
    ClipPlayerHandle player;
    NodeId player_node;
    std::optional<MidiOutState> midi_out;
    SharedRecordCell record_cell;
    F32Cell monitor_gain;
    /** The monitor node's input meter (peak, RMS of the left, then of the
        right channel): what the track hears from its hardware input. */
    std::array<F32Cell, 4> input_levels { make_cell(0.0f), make_cell(0.0f), make_cell(0.0f), make_cell(0.0f) };
    /** Only while `has_monitor`: while the track is armed or monitors its
        input (never in an offline render, which has no hardware input). */
    NodeId monitor_node;
    bool has_monitor = false;
    /** The hardware input channels wired to the monitor node's inputs 0 and 1. */
    std::array<std::uint64_t, 2> input_channels { 0, 0 };
    bool armed = false;
    bool first_is_instrument = false;
    MonitorMode monitor = MonitorMode::Auto;

    /** Every node the track owns except its monitor node: strip and chain,
        player, sends, MIDI out, then each clip strip with its player.  [ui] */
    std::vector<NodeId> node_ids() const;
};

/** One automation target of one place (a track, the master or a clip). */
struct TargetKey {
    ChainOwner owner;
    AutomationTarget target;
    friend bool operator==(const TargetKey&, const TargetKey&) = default;
};

struct TargetKeyHash {
    std::size_t operator()(const TargetKey& key) const noexcept;
};

using TargetSet = std::unordered_set<TargetKey, TargetKeyHash>;

/** How a value is written into a target's cell: as is, plus `offset` dB
    (a track's gain under a VCA), or as 10^(v/20) (a linear send gain). */
enum class CellRule : std::int32_t { Direct = 0, WithVcaOffset = 1, FromDecibels = 2 };

/** The cell an automation target drives and the rule of writing it. */
struct TargetCell {
    F32Cell cell;
    CellRule rule = CellRule::Direct;
    float offset = 0.0f;
    /** Where the automation step writes the value's course inside a chunk,
        for a node that follows it; null for a value read once a chunk. */
    ChunkCurveCell knots = nullptr;

    /** Writes a target value by the rule.  [ui] */
    void write(float value) const;
};

/** A plug-in parameter value changed outside the program's own controls
    (in the plug-in's window or by the plug-in itself). */
struct PluginParamReport {
    ChainOwner owner;
    std::uint64_t insert_id = 0;
    std::uint32_t param = 0;
    double value = 0.0;
    friend bool operator==(const PluginParamReport&, const PluginParamReport&) = default;
};

/** The state of one loaded plug-in, for writing the project. */
struct PluginState {
    ChainOwner owner;
    std::uint64_t insert_id = 0;
    std::vector<std::uint8_t> bytes;
};

/** The master's short-term loudness in LUFS from its 100 ms block values:
    the mean of the newest 30 (none with fewer; minus infinity at or below
    0).  [any] */
std::optional<double> short_term_loudness(const std::vector<double>& history);

/** The most loudness block values the engine keeps (four hours). */
inline constexpr std::size_t k_loudness_history_limit = 144000;

/** A plug-in parameter named by its decimal id: an optional "+", then only
    digits, fitting 32 bits; none otherwise ("-1", "1.5", "", "+").  [any] */
std::optional<std::uint32_t> parse_param_id(std::string_view name) noexcept;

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
        payload) when there is none or the ring is full. True when queued.  [ui] */
    bool send(EngineCommand command);

    /** Compiles the current graph and hands the schedule over. Nothing
        happens before the first processor exists. False when the ring was
        full and the change was dropped.  [ui] */
    bool replace_processor();

    /** Brings the graph, the cells and the players in line with the project
        after any edit, without stopping the sound: values go to cells, clip
        lists and MIDI schedules through rings, and a new processor is handed
        over only when the structure changed (or a hand-over is still owed).
        Relative media paths resolve against `project_file`'s folder.  [ui] */
    void update_project(const Project& project, const std::optional<std::filesystem::path>& project_file,
                        const MediaPool& pool);

    /** Takes one insert out of a place's chain and the graph, retires it
        (keeping its plug-in's state when `save`) and marks the graph
        changed; nothing when the place or insert is missing.  [ui] */
    void unload_insert(ChainOwner owner, std::uint64_t insert_id, bool save = false);

    /** Retires an insert leaving the engine: with `save`, its plug-in's
        state (when it gives one) replaces an older saved state of the same
        insert id; its editor is closed and its instance waits in
        `plugins.retired` until it can be released. Returns its node for the
        caller to remove.  [ui] */
    NodeId retire_insert(EngineInsert insert, bool save);

    /** The end of a graph update: instances taken out for re-activation
        that no chain asked for are retired, the others wait one more
        update.  [ui] */
    void settle_detached();

    /** Retires every insert of a strip that goes away, keeping plug-in
        states, and appends their nodes to `removed`.  [ui] */
    void retire_channel(EngineChannel& channel, bool save, std::vector<NodeId>& removed);

    /** The per-frame service of the interface thread: frees what the audio
        side handed back, refreshes monitoring, collects the master loudness
        and peak, and services every loaded plug-in (its own value changes,
        notices, re-activations, crashes, pending values, retired
        instances).  [ui] */
    void poll_plugins();

    /** Replaces the scan database and forgets every failed load, so that
        the next update tries each plug-in again.  [ui] */
    void set_plugin_database(plugins::Database database);

    /** Forgets the failed load of one insert so that the next update tries
        it again.  [ui] */
    void retry_plugin(std::uint64_t insert_id);

    /** Whether the next poll must apply the project although it did not
        change: a structural change is owed, or the plug-ins are to be
        tried again.  [ui] */
    bool update_wanted() const { return graph_dirty || plugins.rebuild; }

    /** The state of every loaded plug-in that gives one: master, monitor
        (both as the master), every track's chain and its clips' chains.  [ui] */
    std::vector<PluginState> save_plugin_states();

    /** The loaded plug-in of an insert; none for a built-in, a missing
        insert or a missing place. Valid until the next update or service.  [ui] */
    plugins::PluginInstance* plugin_instance(ChainOwner owner, std::uint64_t insert_id);

    /** Whether an effect key names an instrument: a built-in one, or a
        hosted plug-in the scan database describes as one.  [ui] */
    bool is_instrument_effect(std::string_view effect) const;

    /** How the last load of an insert's file slot went: the processor's
        description of the file, or why it was refused; none before a load.
        Valid until the next update.  [ui] */
    const Result<std::string>* file_slot_status(std::uint64_t insert_id, std::string_view slot) const;

    /** Every loaded insert whose output held a sample that is not finite
        since it was built (the audio thread silenced those blocks): the
        master's, the monitor's (as the master's), then each track's and its
        clips', tracks and clips in ascending id.  [ui] */
    std::vector<NonFiniteInsert> non_finite_inserts() const;

    /** Removes a node, its edges, and the routing edges recorded for it.  [ui] */
    void remove_node(NodeId id);

    /** The strip of a place: the master (not the monitor), a track's, or a
        clip's searched in every track; none when absent.  [ui] */
    EngineChannel* strip(ChainOwner owner);

    /** The loaded chain that holds an insert: a track's; for the master the
        master chain, or the monitor chain when the insert is not in the
        master's; a clip's searched in every track. None without the place.  [ui] */
    std::vector<EngineInsert>* chain(ChainOwner owner, std::uint64_t insert_id);

    /** The cell an automation target of a place drives, with its writing
        rule; none when the place, send, insert or parameter is missing. A
        plug-in parameter takes the insert's next free automation slot on
        first use (64 per insert, never given back).  [ui] */
    std::optional<TargetCell> target_cell(const Project& project, ChainOwner owner, const AutomationTarget& target);

    /** The held flag of a target in `live_values`, made (off) when missing.  [ui] */
    const BoolCell& live_value_entry(const TargetKey& key);

    /** A control of a target is pressed (held: its value goes straight to
        the cell and automation leaves it alone) or released (a parameter
        returns to its stored value or default).  [ui] */
    void set_live_value(const Project& project, ChainOwner owner, const AutomationTarget& target, bool held,
                        float value);
    /** A value for a hosted plug-in's parameter held to the plug-in's own
        range (PluginPart::held); any other target's value as it is.  [ui] */
    float plugin_value_held(ChainOwner owner, const AutomationTarget& target, float value);

    /** Plays a live MIDI message (status, data1, data2 in the low 24 bits)
        on a track's instrument: through the capture queue with the playhead
        when the track is armed, else through the instrument's own queue.
        False when the track is unknown or has no instrument.  [ui] */
    bool send_midi(std::uint64_t track_id, std::uint32_t message);

    /** All Notes Off and All Sound Off on every channel of every
        instrument, then a reset of every node.  [ui] */
    void panic();

    /** Sets each track's input monitoring gain from its mode, arming,
        instrument and, with auto-monitoring, the transport.  [ui] */
    void update_monitoring();

    /** Records the hardware inputs of `tracks` (channels are input
        indices) into takes in `folder`; `range` is in stream frames. Fails
        without a running stream, when the recorder cannot start, or when the
        engine command queue is full (the recorder is then released). The
        caller sets `recording` on success.  [ui] */
    Result<RecorderHandle, std::string> start_recorder(std::vector<RecordTrack> tracks,
                                                       const std::filesystem::path& folder,
                                                       std::optional<RecordRange> range);

    /** Records what a track's inserts make of its signal, lined up with its
        raw take (positions move back by the inserts' latency), through a
        "Print" node fed by the track's post-insert wiring. `range` is in
        project frames.  [ui] */
    Result<RecorderHandle, std::string> start_print(std::uint64_t track, std::string name, bool stereo,
                                                    const std::filesystem::path& folder,
                                                    std::optional<RecordRange> range);

    /** Writes the punch window of the listed tracks (project frames; an end
        of UINT64_MAX stays open) into their record cells and turns recording
        off in every other track; without a range turns it off everywhere.  [ui] */
    void set_recording_tracks(const std::vector<std::uint64_t>& track_ids, std::optional<RecordRange> range);

    /** Ends every recording: removes the Print nodes, takes the sink from
        the audio side (a stop the full command queue refuses is sent again
        by `reclaim_retired` until queued), clears the record cells and
        updates monitoring.  [ui] */
    void stop_recording();

    /** The latency an insert reported when loaded; 0 when not found.  [ui] */
    std::uint32_t insert_latency(ChainOwner owner, std::uint64_t insert_id);

    /** An insert's seven meters (input and output peaks, input and output
        short-term loudness, match); none when not found.  [ui] */
    std::optional<std::array<float, 7>> insert_levels(ChainOwner owner, std::uint64_t insert_id);

    /** Frees every object the audio side handed back (recorder sinks
        included, which ends their recorders); gives the node objects of a
        stopped processor back to the graph; sends a recording stop still
        owed.  [ui] */
    void reclaim_retired();

    /** Builds the audio-side processor for a stream of this rate and block
        limit (offline renders pass 4096; 0 counts as 1). A new rate drops the
        clip caches and the loop sent, so the next graph update rebuilds them
        in the new rate's frames; a new rate or block unloads every hosted
        plug-in insert, which the next update loads again for it. Call a
        graph update before audio is expected to be right.  [ui] */
    std::unique_ptr<EngineProcessor> build_processor(std::uint32_t sample_rate, std::uint64_t max_block);

    /** The playhead in project frames: the audio side's position while a
        processor exists, else the engine's own.  [ui] */
    std::uint64_t get_position() const;

    /** Whether the transport plays: the audio side's flag while a processor
        exists (it changes once the audio thread has taken a play or stop),
        else the engine's own.  [ui] */
    bool is_playing() const;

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
    /** The routing edges the graph update made and owns, in the order made. */
    EdgeSet built_edges;
    /** Track states by track id. */
    std::unordered_map<std::uint64_t, TrackState> tracks;
    std::optional<std::filesystem::path> project_file;
    /** Set by offline renders: no metronome, no monitor-only master inserts. */
    bool offline = false;
    /** A structural change whose processor was dropped by a full ring: the
        next update hands one over even when nothing else changed. */
    bool graph_dirty = false;
    /** The rate and block size of the last processor build (0 before it). */
    std::uint32_t built_rate = 0;
    std::uint64_t built_block = 0;
    /** Held flags of targets a live control holds or automation drives. */
    std::unordered_map<TargetKey, BoolCell, TargetKeyHash> live_values;
    /** The automation last sent; a processor built later starts with it. */
    AutomationTable automation;
    using SharedPoints = std::shared_ptr<const std::vector<AutomationPoint>>;
    /** The point lists last sent, by target, reused while a lane is unchanged. */
    std::unordered_map<TargetKey, SharedPoints, TargetKeyHash> curve_cache;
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
    /** A recording stop the full command queue refused: sent again by
        `reclaim_retired` until queued, so the sink always comes back. */
    bool recorder_stop_owed = false;
    /** Live MIDI of armed tracks, written by the MIDI input callbacks and
        the interface (each word carries the playhead in its upper 40 bits)
        and read by the `MidiSource` of every instrument. Made with the
        engine; a source starts reading at the count it finds when made. */
    SharedMidiQueue capture_queue;
    PluginContext plugins;
    /** The largest master peak taken since the interface last cleared it. */
    float peak_hold = 0.0f;
    /** Plug-in parameter changes for the interface to take into the project. */
    std::vector<PluginParamReport> param_changes;
    /** Keys pressed in plug-in windows and passed on (keysym, modifiers). */
    std::vector<plugins::ForwardedKey> forwarded_keys;
    /** The status line shown under an insert, by insert id. */
    std::map<std::uint64_t, std::string> insert_status;
    /** Whether a plug-in's new latency also asks the document to apply the
        project again. */
    bool rebuild_on_latency = false;

private:
    Engine() = default;
    void drain(ReturnConsumer& ring, bool current);
};

} // namespace orvella::engine
