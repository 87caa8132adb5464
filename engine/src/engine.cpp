/*
 * Builds the fixed end of the signal graph and keeps the control side of playback. Edits are
 * stored in members first and then queued as commands for the running processor, if there is one.
 * Replaced objects come back through a return ring, where reclaim_retired frees them or, for a
 * processor's final schedule, puts its nodes back into the graph. `in_flight` records which nodes
 * the running schedule holds, so it must change in step with the schedules that are sent and
 * returned.
 */
#include "orvella/engine/engine.hpp"

#include "orvella/engine/engine_processor.hpp"

#include "orvella/dsp/processor_registry.hpp"

#include "log.hpp"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvella::engine {

Engine Engine::initial_state(std::optional<std::size_t> workers) {
    Engine e;
    e.workers = workers;
    e.transport = std::make_shared<TransportCell>();
    e.tempo_map = std::make_shared<const TempoMap>(TempoMap::constant(4, 4, 120.0));
    e.capture_queue = midi::MidiQueue::create();
    e.plugins.loader = default_plugin_loader();
    return e;
}

Engine::~Engine() {
    // Node objects go first, those the graph holds and those a stopped
    // processor handed back: a plug-in's processor must end before its
    // instance, which is then released cleanly.
    returns = ReturnConsumer();
    previous_returns.clear();
    graph = Graph();
}

// Adds the input and fader nodes without connecting them to each other. A strip that is not solo
// exempt gets four fader outputs instead of two, yet its level is still read on two channels.
EngineChannel Engine::add_strip(const U32Cell& solo_count_cell, const BoolCell& console_off_cell,
                                std::string_view name, bool solo_exempt) {
    auto input = std::make_unique<StripInputNode>(console_off_cell);
    EngineChannel channel;
    // The cells are taken before the node moves into the graph, because `input` is null after the
    // move.
    channel.input_cells = input->cells;
    channel.input_node = graph.add_node(std::string(name) + " input", NodeKind::Processing, 2, 2, std::move(input));
    auto fader = std::make_unique<FaderNode>(solo_count_cell, solo_exempt);
    channel.cells = fader->cells;
    channel.fader_node = graph.add_node(name, NodeKind::Processing, 2, solo_exempt ? 2 : 4, std::move(fader));
    channel.solo_exempt = solo_exempt;
    channel.level_channels = 2;
    return channel;
}

namespace {

void connect_stereo(Graph& graph, NodeId from, NodeId to) {
    for (std::size_t c = 0; c < 2; ++c) {
        // A refused connection here means the graph was built wrongly, not that user input was
        // bad, so it ends the program.
        if (!graph.connect(from, c, to, c).ok()) {
            std::fputs("stereo nodes have two channels\n", stderr);
            std::abort();
        }
    }
}

} // namespace

// The main path runs from the master fader through loudness, reference, the monitor strip and the
// control room to the output. Preview and metronome have no inputs and join at the output, so they
// pass through none of those stages.
Engine Engine::create(std::optional<std::size_t> workers) {
    Engine e = initial_state(workers);
    e.solo_count = make_cell<std::uint32_t>(0);
    e.console_off = make_cell(false);
    e.master = e.add_strip(e.solo_count, e.console_off, "Master", true);

    auto [loudness, loudness_handle] = LoudnessNode::create();
    NodeId loudness_id = e.graph.add_node("Loudness", NodeKind::Processing, 2, 2, std::move(loudness));
    connect_stereo(e.graph, e.master.fader_node, loudness_id);

    auto [reference, reference_handle] = ReferenceNode::create();
    NodeId reference_id = e.graph.add_node("Reference", NodeKind::Processing, 2, 2, std::move(reference));
    connect_stereo(e.graph, loudness_id, reference_id);

    e.monitor = e.add_strip(e.solo_count, e.console_off, "Monitor", true);
    connect_stereo(e.graph, reference_id, e.monitor.input_node);

    ControlRoomHandle room;
    NodeId room_id = e.graph.add_node("Control room", NodeKind::Processing, 2, 2,
                                      std::make_unique<ControlRoomNode>(room));
    connect_stereo(e.graph, e.monitor.fader_node, room_id);
    connect_stereo(e.graph, room_id, e.graph.output());

    auto [preview, preview_handle] = PreviewNode::create();
    NodeId preview_id = e.graph.add_node("Preview", NodeKind::Processing, 0, 2, std::move(preview));
    connect_stereo(e.graph, preview_id, e.graph.output());

    auto [metronome, metronome_handle] = MetronomeNode::create();
    NodeId metronome_id = e.graph.add_node("Metronome", NodeKind::Processing, 0, 2, std::move(metronome));
    connect_stereo(e.graph, metronome_id, e.graph.output());

    e.loudness = std::move(loudness_handle);
    e.reference = std::move(reference_handle);
    e.control_room = room;
    e.preview = std::move(preview_handle);
    e.metronome = metronome_handle;
    // With equal rates convert_frames returns its input, so project and stream positions agree
    // until one of the rates changes.
    e.project_rate = e.stream_rate;
    return e;
}

// With the recording-only option set, the click needs both switches: on but not recording stores
// 0.
void Engine::update_metronome_enabled() {
    const bool on = metronome_on && (!metronome_recording_only || metronome_recording);
    store(metronome.enabled, on ? 1.0f : 0.0f);
}

// False means no processor is attached or the queue is full. seek and set_tempo_map can ignore it
// when none is attached, since they update the member first and the next processor is built from
// it.
bool Engine::send(EngineCommand command) {
    if (!commands)
        return false;
    if (commands.push(std::move(command)))
        return true;
    log::error(detail::k_log_engine, "engine command queue full");
    return false;
}

void Engine::prepare_nodes(std::uint32_t sample_rate, std::size_t max_frames) {
    for (auto& [id, entry] : graph.nodes())
        if (entry.node)
            entry.node->prepare(sample_rate, max_frames);
}

// Maps node id to entry index. Entries marked take_over count although their node pointer is still
// null, because install moves the node in from the old schedule.
InFlight Engine::in_flight_of(const Schedule& schedule) {
    InFlight map;
    for (std::size_t i = 0; i < schedule.entries.size(); ++i) {
        const ScheduledNode& e = schedule.entries[i];
        if (e.kind == NodeKind::Processing && (e.node || e.take_over))
            map.emplace(e.id, i);
    }
    return map;
}

bool Engine::replace_processor() {
    reclaim_retired();
    // Without a processor there is nothing to swap; the next one compiles the graph as it then
    // stands.
    if (!commands)
        return true;
    prepare_nodes(stream_rate, static_cast<std::size_t>(max_block));
    auto schedule = Schedule::compile(graph, in_flight, static_cast<std::size_t>(max_block));
    // The map is built before the schedule moves into the command, and becomes `in_flight` only
    // once the push succeeds. After a failed push the old map still describes what the processor
    // runs.
    InFlight next = in_flight_of(*schedule);
    transport->output_latency.store(schedule->output_latency);
    EngineCommand command = EngineCommand::new_schedule(std::move(schedule));
    if (!commands.push(std::move(command))) {
        log::warn(detail::k_log_engine, "engine command queue full, graph change dropped");
        // The refused schedule holds nodes taken from the graph; without this step they would be
        // destroyed with the command.
        restore_nodes(*command.schedule);
        return false;
    }
    in_flight = std::move(next);
    return true;
}

// Moves nodes back to their graph entries by id. A node whose entry has since been removed is
// destroyed here.
void Engine::restore_nodes(Schedule& schedule) {
    for (ScheduledNode& e : schedule.entries) {
        if (!e.node)
            continue;
        if (NodeEntry* entry = graph.find(e.id))
            entry->node = std::move(e.node);
        else
            e.node.reset();
    }
}

void Engine::drain(ReturnConsumer& ring, bool current) {
    std::vector<std::unique_ptr<Schedule>> finals;
    while (auto item = ring.pop()) {
        if (item->kind == RetiredObject::Kind::FinalSchedule)
            finals.push_back(std::move(item->schedule));
        // Everything else is freed as `item` goes out of scope.
    }
    for (auto& schedule : finals) {
        restore_nodes(*schedule);
        // Only the current processor's final schedule empties the audio side;
        // an earlier processor's nodes were already left out of `in_flight`.
        if (current)
            in_flight.clear();
    }
}

void Engine::reclaim_retired() {
    // A recorder stop that is still owed is tried again on each call, and counts as settled when
    // no processor is left to receive it.
    if (recorder_stop_owed) {
        if (!commands || commands.push(EngineCommand::set_recorder(nullptr)))
            recorder_stop_owed = false;
    }
    for (auto it = previous_returns.begin(); it != previous_returns.end();) {
        // Read the flag before draining: an item pushed before the producer
        // was dropped is then certain to be drained.
        const bool gone = it->producer_dropped();
        drain(*it, false);
        it = gone ? previous_returns.erase(it) : it + 1;
    }
    if (!returns)
        return;
    const bool gone = returns.producer_dropped();
    drain(returns, true);
    // Emptying both ends makes later tests of `commands` fall back to the engine's own position
    // and playing members.
    if (gone) {
        returns = ReturnConsumer();
        commands = CommandProducer();
    }
}

// Rescales a frame count between rates, rounding to nearest: 100 frames at 44100 become 109 at
// 48000, from 108.84.
std::uint64_t convert_frames(std::uint64_t x, std::uint32_t to, std::uint32_t from) noexcept {
    if (to == from || from == 0)
        return x;
    const double v = std::round(static_cast<double>(x) * static_cast<double>(to) / static_cast<double>(from));
    if (!(v > 0.0))
        return 0;
    // The literal rounds to 2^64 as a double. Casting such a value to 64 bits is undefined, so the
    // result saturates.
    if (v >= 18446744073709551615.0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
}

std::unique_ptr<EngineProcessor> Engine::build_processor(std::uint32_t sample_rate, std::uint64_t max_block) {
    if (sample_rate != stream_rate) {
        for (auto& [id, state] : tracks) {
            state.clips.reset();
            for (auto& [clip_id, clip] : state.clip_strips)
                clip.clip.reset();
        }
        sent_loop.reset();
    }
    const std::uint64_t block = std::max<std::uint64_t>(max_block, 1);
    // Block size counts here as well as rate: a larger block alone also forces hosted plug-ins to
    // be loaded again.
    if (sample_rate != built_rate || block != built_block) {
        built_rate = sample_rate;
        built_block = block;
        // Hosted plug-ins were activated for the old rate and block; built-ins
        // are prepared again by the processor build itself.
        std::vector<std::pair<ChainOwner, std::uint64_t>> hosted;
        auto collect = [&](ChainOwner owner, const EngineChannel& channel) {
            for (const EngineInsert& insert : channel.inserts)
                if (insert.plugin)
                    hosted.emplace_back(owner, insert.insert_id);
        };
        collect(ChainOwner::master(), master);
        // Monitor inserts are listed under the master owner too.
        collect(ChainOwner::master(), monitor);
        for (const auto& [id, state] : tracks) {
            collect(ChainOwner::track(id), state.strip);
            for (const auto& [clip_id, clip] : state.clip_strips)
                collect(ChainOwner::clip(clip_id), clip.strip);
        }
        // Their states carry over to the instances loaded for the new stream.
        for (const auto& [owner, insert_id] : hosted)
            unload_insert(owner, insert_id, true);
    }
    return EngineProcessor::create(*this, sample_rate, block);
}

// While a processor is attached the shared transport holds the current position; otherwise the
// member does. Both count stream frames, and the caller gets project frames.
std::uint64_t Engine::get_position() const {
    const std::uint64_t stream = commands ? transport->position.load() : position;
    return convert_frames(stream, project_rate, stream_rate);
}

bool Engine::is_playing() const {
    return commands ? transport->playing.load() : playing;
}

void Engine::seek(std::uint64_t project_frame) {
    // The position is kept in stream frames, the unit that both the command and the next processor
    // use.
    position = convert_frames(project_frame, stream_rate, project_rate);
    send(EngineCommand::seek(position));
}

void Engine::set_tempo_map(TempoMap map) {
    tempo_map = std::make_shared<const TempoMap>(std::move(map));
    send(EngineCommand::set_tempo_map(tempo_map));
}

} // namespace orvella::engine
