// Connecting recorders to the running engine: the raw inputs of armed tracks
// through the block processing, a track's processed signal through a Print
// node, and the punch windows of the record cells.

#include "orvella/engine/engine.hpp"

#include "log.hpp"

#include <algorithm>

namespace orvella::engine {

namespace {

// Recorder::start yields a handle for the caller and a sink for the audio side, and the two start
// paths differ in how the sink gets there. start_recorder sends it through the command queue,
// while start_print gives it to a graph node remembered in `taps`. set_recording_tracks writes the
// punch window and flags into the tracks' atomic cells. stop_recording takes the taps out, sends a
// null sink and switches the cells off; it does not touch the handles, which stay with whoever
// started the recorders.
std::string cannot_start(const std::string& why) { return "cannot start recording: " + why; }

} // namespace

Result<RecorderHandle, std::string> Engine::start_recorder(std::vector<RecordTrack> record_tracks,
                                                           const std::filesystem::path& folder,
                                                           std::optional<RecordRange> range) {
    // The sink can reach the audio side only through this queue, so it is checked before a
    // recorder is started.
    if (!commands)
        return fail("no audio stream is running");
    auto started = Recorder::start(std::move(record_tracks), folder, stream_rate, range);
    if (!started)
        return fail(cannot_start(started.error().message));
    if (!send(EngineCommand::set_recorder(std::move(started->sink)))) {
        // The sink went with the refused command: the thread ends at once.
        (void)Recorder::stop(started->handle);
        return fail(cannot_start("engine command queue full"));
    }
    // A newer sink replaces the old one on the audio side just as a stop would.
    recorder_stop_owed = false;
    return std::move(started->handle);
}

// Records what feeds the track's fader: the edges into the fader node are repeated onto a new node
// without outputs, so the track's own path keeps its wiring.
Result<RecorderHandle, std::string> Engine::start_print(std::uint64_t track, std::string name, bool stereo,
                                                        const std::filesystem::path& folder,
                                                        std::optional<RecordRange> range) {
    auto found = tracks.find(track);
    if (found == tracks.end())
        return fail("unknown track");
    const TrackState& state = found->second;

    std::uint32_t latency = 0;
    // Inserts with latencies 64 and 128 give 192, passed to the print node with its sink.
    for (const EngineInsert& insert : state.strip.inserts)
        latency += insert.latency; // wraps like the latency sums of the schedule

    const NodeId post_inserts = state.strip.fader_node;
    // Collected before the node is added, since connecting it changes the edge list this loop
    // walks.
    std::vector<Edge> sources;
    for (const Edge& e : graph.edges())
        if (e.to == post_inserts && e.to_channel < 2)
            sources.push_back(e);

    if (range) {
        range->start = convert_frames(range->start, stream_rate, project_rate);
        // UINT64_MAX marks an open end and has to stay exact; scaled, it would become an ordinary
        // position.
        if (range->end != UINT64_MAX)
            range->end = convert_frames(range->end, stream_rate, project_rate);
    }

    // Mono records channel 0 alone, though edges to both channels are still connected.
    RecordTrack printed { std::move(name), stereo ? std::vector<std::uint32_t> { 0, 1 } : std::vector<std::uint32_t> { 0 },
                          track };
    auto started = Recorder::start({ std::move(printed) }, folder, stream_rate, range);
    if (!started)
        return fail(cannot_start(started.error().message));

    const NodeId print = graph.add_node("Print", NodeKind::Processing, 2, 0,
                                        std::make_unique<PrintNode>(std::move(started->sink), latency));
    for (const Edge& e : sources)
        (void)graph.connect(e.from, e.from_channel, print, e.to_channel);
    taps.push_back(print);
    if (!replace_processor())
        graph_dirty = true;
    return std::move(started->handle);
}

// Without a range the ids are ignored and every cell is switched off. With one, unlisted tracks
// are switched off too, and ids that match no track have no effect.
void Engine::set_recording_tracks(const std::vector<std::uint64_t>& track_ids, std::optional<RecordRange> range) {
    if (tracks.empty())
        return;
    if (!range) {
        for (auto& [id, state] : tracks)
            state.record_cell->recording.store(false, std::memory_order_relaxed);
        return;
    }
    const std::uint64_t start = convert_frames(range->start, stream_rate, project_rate);
    const std::uint64_t end =
        range->end == UINT64_MAX ? UINT64_MAX : convert_frames(range->end, stream_rate, project_rate);
    for (auto& [id, state] : tracks) {
        RecordCell& cell = *state.record_cell;
        if (std::find(track_ids.begin(), track_ids.end(), id) == track_ids.end()) {
            cell.recording.store(false, std::memory_order_relaxed);
            continue;
        }
        cell.start.store(start, std::memory_order_relaxed);
        cell.end.store(end, std::memory_order_relaxed);
        // Needs both the engine-wide setting and the track's own Auto mode.
        cell.punch_monitor.store(auto_monitoring && state.monitor == MonitorMode::Auto, std::memory_order_relaxed);
        cell.recording.store(true, std::memory_order_relaxed);
    }
}

void Engine::stop_recording() {
    std::vector<NodeId> removed = std::move(taps);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    taps.clear();
    for (NodeId id : removed)
        remove_node(id);
    if (!replace_processor())
        graph_dirty = true;
    if (commands && !commands.push(EngineCommand::set_recorder(nullptr))) {
        log::error(detail::k_log_engine, "engine command queue full");
        recorder_stop_owed = true;
    }
    recording = false;
    // No range means this clears the flag of every track, whatever the list holds.
    set_recording_tracks({}, std::nullopt);
    update_monitoring();
}

} // namespace orvella::engine
