// Track strips and sends: the nodes a track gets when first seen, and the
// cells, input channels, chain, MIDI output and sends every update writes.

#include "graph_update.hpp"

#include "orvella/dsp/processor_registry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvella::engine::detail {

namespace {

// Keeps each track's engine nodes and shared cells in step with the project. ensure_track_state()
// makes the lasting parts once, the strip and the clip player; update_strip() then stores levels,
// mute, solo and console values into cells and adds or drops nodes only where the project differs.
// update_master_chains() does the like for the master and monitor chains. Nodes to drop are put on
// u.removed rather than deleted here, and u.changed records that the graph was altered.
constexpr std::uint64_t k_last_stereo_input = k_hardware_channels - 2;

// For connections that can fail only if the program itself is wrong, since the nodes' channel
// counts are fixed where they are made. A failure ends the process instead of leaving a strip
// unconnected.
void connect_or_abort(Graph& graph, NodeId from, std::size_t from_channel, NodeId to, std::size_t to_channel,
                      const char* why) {
    if (!graph.connect(from, from_channel, to, to_channel).ok()) {
        std::fprintf(stderr, "%s\n", why);
        std::abort();
    }
}

// 0 dB gives 1, 20 dB gives 10 and -20 dB gives 0.1.
float db_to_gain(float db) { return std::pow(10.0f, db / 20.0f); }

/** The console colour model a chain is loaded with: 0 unless the colour is on. */
std::int32_t active_console(const Console& console) {
    return console.amount > 0.0f && console.model != ConsoleModel::Clean ? static_cast<std::int32_t>(console.model)
                                                                          : 0;
}

// exchange() returns the previous flag, so the shared count moves only when membership flips.
// Every update calls this, mostly with an unchanged value, and without that test the count would
// drift.
void set_solo_member(const StripCells& cells, const U32Cell& count, bool member) {
    if (cells.soloed->exchange(member, std::memory_order_relaxed) == member)
        return;
    if (member)
        count->fetch_add(1, std::memory_order_relaxed);
    else
        count->fetch_sub(1, std::memory_order_relaxed);
}

// A parent link counts only while the child's main output is on; a send counts even when it is
// muted.
bool receives(const Project& project, std::uint64_t id) {
    for (const auto& t : project.tracks) {
        if (t->master_send && t->parent == id)
            return true;
        for (const TrackSend& s : t->sends)
            if (s.target == id)
                return true;
    }
    return false;
}

/** Whether the track can hear or meter its hardware input: it monitors it
    (Input, or Auto while armed) or records, and the mixer shows its input
    meter while it is armed. Any other track would only add silence (+0,
    which leaves the sum as it is) to its strip's input, at the price of a
    node and a two-source sum per chunk; an offline render has no device
    input at all. */
bool needs_monitor(const Engine& engine, const Track& track) {
    return !engine.offline && (track.armed || track.monitor == MonitorMode::Input);
}

/** The monitor node between the hardware input channels and the strip
    input, made directly, never part of the routing edges the update manages. */
void add_monitor(Graph& g, const Track& track, TrackState& s, std::uint64_t first, std::uint64_t second) {
    auto monitor = std::make_unique<MonitorNode>(s.monitor_gain, s.record_cell);
    monitor->input_levels = s.input_levels;
    s.monitor_node = g.add_node(track.name, NodeKind::Processing, 2, 2, std::move(monitor));
    g.find(s.monitor_node)->latency_exempt = true;
    for (std::size_t c = 0; c < 2; ++c)
        connect_or_abort(g, s.monitor_node, c, s.strip.input_node, c, "stereo nodes have two channels");
    connect_or_abort(g, g.input(), static_cast<std::size_t>(first), s.monitor_node, 0, "hardware channels exist");
    connect_or_abort(g, g.input(), static_cast<std::size_t>(second), s.monitor_node, 1, "hardware channels exist");
    s.input_channels = { first, second };
}

} // namespace

// Returns chain itself when effects are on, otherwise the copy in storage, so storage must live as
// long as the result is used. Working on a copy leaves the project's bypass flags as they are. An
// instrument in the first slot keeps its own setting, because bypassing it would take away the
// track's sound source: synth, EQ, reverb becomes synth with the other two bypassed.
const std::vector<Insert>& apply_fx_off(const Engine& engine, const std::vector<Insert>& chain, bool off,
                                       std::vector<Insert>& storage) {
    if (!off)
        return chain;
    storage = chain;
    for (std::size_t i = 0; i < storage.size(); ++i)
        if (i != 0 || !engine.is_instrument_effect(storage[i].effect))
            storage[i].bypass = true;
    return storage;
}

// Live audio input outranks being a live bus, so a track that is both gets LiveInput. An armed
// track of another kind falls through to the live_buses test.
LoadMode live_mode(const GraphUpdate& u, const Track& track) {
    if (track.kind == TrackKind::Audio && (track.armed || track.monitor == MonitorMode::Input))
        return LoadMode::LiveInput;
    return u.live_buses.count(track.id) != 0 ? LoadMode::Monitoring : LoadMode::Normal;
}

// A second call for the same id returns the existing state and changes nothing. A new state enters
// e.tracks only once its nodes are made and joined.
TrackState& ensure_track_state(GraphUpdate& u, const Track& track) {
    Engine& e = u.engine;
    if (auto it = e.tracks.find(track.id); it != e.tracks.end())
        return it->second;
    Graph& g = e.graph;
    TrackState s;
    s.strip = e.add_strip(e.solo_count, e.console_off, track.name, false);
    s.record_cell = std::make_shared<RecordCell>();

    auto [player, handle] = ClipPlayerNode::create({});
    player->record_cell = s.record_cell;
    s.player = std::move(handle);
    s.player_node = g.add_node(track.name, NodeKind::Processing, 0, 2, std::move(player));

    // The monitor node comes with the first update that needs it.
    s.monitor_gain = make_cell(0.0f);

    // Made directly, never part of the routing edges the update manages.
    for (std::size_t c = 0; c < 2; ++c)
        connect_or_abort(g, s.player_node, c, s.strip.input_node, c, "stereo nodes have two channels");
    u.changed = true;
    return e.tracks.emplace(track.id, std::move(s)).first->second;
}

void update_strip(GraphUpdate& u, const Track& track, TrackState& s) {
    Engine& e = u.engine;
    const Project& p = u.project;
    Graph& g = e.graph;

    static const std::vector<Insert> k_no_inserts;
    // Declared before chain, which may refer to it until load_chain() has run. A frozen track
    // loads the empty chain instead, while its inserts stay in the project.
    std::vector<Insert> storage;
    const std::vector<Insert>& chain
        = track.frozen ? k_no_inserts : apply_fx_off(u.engine, track.inserts, track.fx_off || p.all_fx_off, storage);

    float gain = track.gain_db;
    bool mute = track.mute;
    // The VCA adds in decibels, so a track at -3 dB under a VCA at -6 dB gets -9 dB. A mute on
    // either one mutes the track.
    if (track.vca) {
        if (const Track* vca = p.track(*track.vca)) {
            gain += vca->gain_db;
            mute = mute || vca->mute;
        }
    }
    // Bounded by the track count, so a damaged project with looping parent
    // links cannot hang the update.
    std::optional<std::uint64_t> parent = track.parent;
    // A frozen bus mutes the tracks below it at any depth, not just its direct children. The
    // track's own frozen state plays no part here.
    for (std::size_t steps = 0; parent && steps < p.tracks.size(); ++steps) {
        const Track* bus = p.track(*parent);
        if (bus == nullptr)
            break;
        mute = mute || bus->frozen.has_value();
        parent = bus->parent;
    }

    const ChainOwner owner = ChainOwner::track(track.id);
    const StripCells& cells = s.strip.cells;
    // The fixed value is written only while nothing drives the target, so an update does not
    // overwrite automation. Pan and the send gains below follow the same rule.
    if (!u.driven(owner, AutomationTarget::gain()))
        store(cells.gain_db, gain);
    if (!u.driven(owner, AutomationTarget::pan()))
        store(cells.pan, track.pan);
    store(cells.mute, mute);
    // With no solo active both flags turn false, which also takes the track out of the shared
    // count.
    set_solo_member(cells, e.solo_count, u.solo && u.solo->audible.count(track.id) != 0);
    store(cells.main_off, u.solo && u.solo->send_only.count(track.id) != 0);

    const StripInputCells& input = s.strip.input_cells;
    const float trim = db_to_gain(track.trim_db);
    // Polarity is carried by the sign: a trim of 20 dB stores 10, or -10 when inverted.
    store(input.input_gain, track.invert ? -trim : trim);
    const Console& console = track.console ? *track.console : p.console;
    store(input.console_model, console.amount > 0.0f ? static_cast<float>(console.model) : 0.0f);
    store(input.console_amount, console.amount);
    store(input.console_first, receives(p, track.id));
    store(input.console_second, p.console_noise);
    store(input.console_value, track.id);
    s.armed = track.armed;
    s.monitor = track.monitor;
    // Read from the project's inserts, not from chain, so the answer holds for a frozen track
    // whose loaded chain is empty.
    s.first_is_instrument = !track.inserts.empty() && u.engine.is_instrument_effect(track.inserts.front().effect);

    // A stereo pair must fit the 64 hardware channels.
    const std::uint64_t first = std::min<std::uint64_t>(track.input, k_last_stereo_input);
    const std::uint64_t second = track.stereo ? first + 1 : first;
    if (needs_monitor(e, track) != s.has_monitor) {
        if (s.has_monitor)
            u.removed.push_back(s.monitor_node);
        else
            add_monitor(g, track, s, first, second);
        s.has_monitor = !s.has_monitor;
        u.changed = true;
    } else if (s.has_monitor && (first != s.input_channels[0] || second != s.input_channels[1])) {
        // The old edges can be named only by the channels kept in s.input_channels, so those are
        // overwritten last. Going from mono on input 4 to stereo changes the pair from 4, 4 to 4,
        // 5.
        g.disconnect({ g.input(), static_cast<std::size_t>(s.input_channels[0]), s.monitor_node, 0 });
        (void)g.connect(g.input(), static_cast<std::size_t>(first), s.monitor_node, 0);
        g.disconnect({ g.input(), static_cast<std::size_t>(s.input_channels[1]), s.monitor_node, 1 });
        (void)g.connect(g.input(), static_cast<std::size_t>(second), s.monitor_node, 1);
        s.input_channels = { first, second };
        u.changed = true;
    }

    if (e.load_chain(s.strip, chain, u.removed, u.params_of(owner), &e.capture_queue, live_mode(u, track),
                     active_console(console)))
        u.changed = true;

    // The node is made or dropped only when the output is switched on or off. A changed port alone
    // is just stored: node and queue stay, and u.changed is not set.
    if (!track.midi_out && s.midi_out) {
        u.removed.push_back(s.midi_out->node);
        s.midi_out.reset();
        u.changed = true;
    } else if (track.midi_out && !s.midi_out) {
        auto [source, handle] = MidiSource::create(e.capture_queue, e.capture_queue->written());
        MidiOutState out;
        out.port = *track.midi_out;
        out.source = std::make_shared<MidiSourceHandle>(std::move(handle));
        out.queue = MidiQueue::create();
        out.node = g.add_node("MIDI out", NodeKind::Processing, 0, 2,
                              std::make_unique<MidiOutNode>(std::move(source), out.queue));
        s.midi_out = std::move(out);
        u.changed = true;
    } else if (track.midi_out) {
        s.midi_out->port = *track.midi_out;
    }

    update_midi_schedules(u, track, s);

    // The states are taken out and claimed back one by one in project order. Whatever is left in
    // old at the end has no usable send any more, for instance because its target is gone, and
    // loses its node.
    std::vector<SendState> old = std::exchange(s.sends, {});
    for (const TrackSend& send : track.sends) {
        const Track* target = p.track(send.target);
        if (target == nullptr || target->kind == TrackKind::Vca)
            continue;
        // Switching between pre- and post-fader makes a new node, because that choice is fixed
        // when the node is constructed. Claimed states leave old, so two equal sends to one target
        // keep separate nodes.
        const auto kept = std::find_if(old.begin(), old.end(), [&](const SendState& o) {
            return o.target == send.target && o.pre_fader == send.pre_fader;
        });
        SendState state;
        if (kept != old.end()) {
            state = std::move(*kept);
            old.erase(kept);
        } else {
            state.gain = make_cell(0.0f);
            state.knots = make_chunk_curve();
            state.target = send.target;
            state.pre_fader = send.pre_fader;
            // A pre-fader send follows the strip's mute and solo; a
            // post-fader one already hears the fader's result.
            auto node = send.pre_fader ? std::make_unique<SendNode>(s.strip.cells, 0, state.gain, state.knots)
                                       : std::make_unique<SendNode>(StripCells {}, 2, state.gain, state.knots);
            state.node = g.add_node(track.name + " send", NodeKind::Processing, 2, 2, std::move(node));
            u.changed = true;
        }
        // Muting a send stores a gain of 0 and keeps the node, so toggling it does not alter the
        // graph.
        if (!u.driven(owner, AutomationTarget::send(send.target)))
            store(state.gain, send.mute ? 0.0f : db_to_gain(send.gain_db));
        s.sends.push_back(std::move(state));
    }
    for (const SendState& gone : old) {
        u.removed.push_back(gone.node);
        u.changed = true;
    }

    update_track_clips(u, track, s);
    update_clip_strips(u, track, s);
}

void update_master_chains(GraphUpdate& u) {
    Engine& e = u.engine;
    const Project& p = u.project;
    if (!u.driven(ChainOwner::master(), AutomationTarget::gain()))
        store(e.master.cells.gain_db, p.master.gain_db);

    std::vector<Insert> main_chain;
    std::vector<Insert> monitor_chain;
    for (const Insert& insert : p.master.inserts)
        (insert.monitor ? monitor_chain : main_chain).push_back(insert);
    // Monitor-only inserts are for the listener in the room, never for a file.
    if (e.offline)
        monitor_chain.clear();
    std::vector<Insert> storage;
    // With effects on, apply_fx_off() returns main_chain itself and this self-assignment changes
    // nothing; otherwise it copies from storage.
    main_chain = apply_fx_off(u.engine, main_chain, p.all_fx_off || p.master.fx_off, storage);
    const std::int32_t console = active_console(p.console);
    if (e.load_chain(e.master, main_chain, u.removed, u.params_of(ChainOwner::master()), nullptr, LoadMode::Monitoring, console))
        u.changed = true;
    // The monitor chain is loaded with console 0, so the colour model goes to the master chain
    // alone. Both chains take their parameters from the master owner.
    if (e.load_chain(e.monitor, monitor_chain, u.removed, u.params_of(ChainOwner::master()), nullptr, LoadMode::Monitoring, 0))
        u.changed = true;

    const StripInputCells& input = e.master.input_cells;
    store(input.console_model, console != 0 ? static_cast<float>(console) : 0.0f);
    store(input.console_amount, p.console.amount);
    store(input.console_first, true);
    store(input.console_second, p.console_noise);
    // The master writes the largest 64-bit value where a track writes its id.
    store(input.console_value, UINT64_MAX);
}

} // namespace orvella::engine::detail
