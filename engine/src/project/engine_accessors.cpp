// The interface's small handles on the running engine: live MIDI, panic,
// input monitoring, insert meters and latencies, and held controls.

#include "orvella/engine/engine.hpp"

#include "orvella/dsp/processor_registry.hpp"

#include <algorithm>

namespace orvella::engine {

namespace {

// Works on tracks and inserts that already exist, through the cells and queues they share with the
// audio side, and leaves nodes and edges as they are. Insert queries find the chain by owner and
// then the entry by id; an unknown insert gives an empty result, 0 or the unchanged value. Held
// controls write their value into the target's cell, passing it through the plug-in first where
// one is loaded, and releasing a parameter restores the project's value. The monitoring gains are
// derived afresh at each call, which both update_project and poll_plugins make.
const EngineInsert* find_insert_entry(const std::vector<EngineInsert>* chain, std::uint64_t insert_id) {
    if (chain == nullptr)
        return nullptr;
    const auto it = std::find_if(chain->begin(), chain->end(),
                                 [&](const EngineInsert& e) { return e.insert_id == insert_id; });
    return it == chain->end() ? nullptr : &*it;
}

} // namespace

// An armed track's message goes to the capture queue with its position; otherwise it goes straight
// to the instrument's keys. An unknown track, or one without a MIDI handle, gives false.
bool Engine::send_midi(std::uint64_t track_id, std::uint32_t message) {
    const auto it = tracks.find(track_id);
    if (it == tracks.end() || !it->second.strip.midi_handle)
        return false;
    // Keeps the three low bytes, so that the message cannot run into the position packed above it.
    const std::uint64_t bytes = message & 0xFFFFFFu;
    if (it->second.armed) {
        // With a command queue the transport knows the position; without one the engine's own
        // counter is used.
        const std::uint64_t playhead = commands ? transport->position.load() : position;
        // The position sits above the 24 message bits, which leaves it 40 bits. Position 2 with
        // message 0x403C90 becomes 0x2403C90.
        capture_queue->push(playhead << 24 | bytes);
    } else {
        it->second.strip.midi_handle->keys->push(bytes);
    }
    return true;
}

void Engine::panic() {
    for (auto& [id, state] : tracks)
        if (state.strip.midi_handle)
            midi_panic(*state.strip.midi_handle);
    send(EngineCommand::reset_nodes());
}

void Engine::update_monitoring() {
    // True during plain playback with automatic monitoring on. An armed track in Auto mode is then
    // heard while stopped or recording but not while playing back; Input mode ignores this.
    const bool tape = auto_monitoring && !recording && is_playing();
    for (auto& [id, state] : tracks) {
        bool on = false;
        // A track whose chain begins with an instrument stays at gain 0, whatever its monitor
        // mode.
        if (!state.first_is_instrument)
            on = state.monitor == MonitorMode::Input || (!tape && state.monitor == MonitorMode::Auto && state.armed);
        // Stored only when it changes: a store every 16 ms to each track's
        // cell would take its line from the audio thread's cache.
        const float gain = on ? 1.0f : 0.0f;
        if (load(state.monitor_gain) != gain)
            store(state.monitor_gain, gain);
    }
}

// Reports inserts whose non-finite flag is set, and does not clear the flag. Inserts of the
// monitor chain are reported under the master's owner, as in the other walks over the channels.
std::vector<NonFiniteInsert> Engine::non_finite_inserts() const {
    std::vector<NonFiniteInsert> found;
    const auto collect = [&](ChainOwner owner, const EngineChannel& strip) {
        for (const EngineInsert& e : strip.inserts)
            if (e.handle.non_finite && load(e.handle.non_finite))
                found.push_back({ owner, e.insert_id, e.effect });
    };
    collect(ChainOwner::master(), master);
    collect(ChainOwner::master(), monitor);
    std::vector<std::uint64_t> ids;
    for (const auto& entry : tracks)
        ids.push_back(entry.first);
    // The tracks are kept in a hash table, so sorting the ids gives the report a steady order.
    std::sort(ids.begin(), ids.end());
    for (const std::uint64_t id : ids) {
        const TrackState& track = tracks.at(id);
        collect(ChainOwner::track(id), track.strip);
        for (const auto& [clip, state] : track.clip_strips)
            collect(ChainOwner::clip(clip), state.strip);
    }
    return found;
}

// The result is 0 both for an insert that is not loaded and for one without latency. A bypassed
// plug-in still gives its own latency here, because poll_plugins updates this value even during
// bypass.
std::uint32_t Engine::insert_latency(ChainOwner owner, std::uint64_t insert_id) {
    const EngineInsert* entry = find_insert_entry(chain(owner, insert_id), insert_id);
    return entry ? entry->latency : 0;
}

std::optional<std::array<float, 7>> Engine::insert_levels(ChainOwner owner, std::uint64_t insert_id) {
    const EngineInsert* entry = find_insert_entry(chain(owner, insert_id), insert_id);
    if (entry == nullptr)
        return std::nullopt;
    std::array<float, 7> levels {};
    // A meter the insert does not provide has no cell and reads as 0; an insert that is not loaded
    // gives no array at all.
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = entry->handle.meters[i] ? load(entry->handle.meters[i]) : 0.0f;
    return levels;
}

// Passes the value through the loaded plug-in's own conversion. It comes back unchanged for a
// target that is not a parameter, an id that does not parse, or an insert without a plug-in.
float Engine::plugin_value_held(ChainOwner owner, const AutomationTarget& target, float value) {
    if (target.kind != AutomationTarget::Kind::Param)
        return value;
    const std::optional<std::uint32_t> id = parse_param_id(target.param);
    std::vector<EngineInsert>* inserts = chain(owner, target.id);
    if (!id || inserts == nullptr)
        return value;
    const auto entry = std::find_if(inserts->begin(), inserts->end(),
                                    [&](const EngineInsert& e) { return e.insert_id == target.id; });
    if (entry == inserts->end() || !entry->plugin)
        return value;
    return static_cast<float>(entry->plugin->held(*id, static_cast<double>(value)));
}

void Engine::set_live_value(const Project& project, ChainOwner owner, const AutomationTarget& target, bool held,
                            float value) {
    // The held state is recorded even when no cell exists yet for the target.
    store(live_value_entry({ owner, target }), held);
    if (held) {
        if (auto cell = target_cell(project, owner, target))
            cell->write(plugin_value_held(owner, target, value));
        return;
    }
    // A released gain, pan, mute or send waits for the next automation pass
    // or update; a parameter returns to its stored value at once.
    if (target.kind != AutomationTarget::Kind::Param)
        return;
    const Insert* insert = project.insert(owner, target.id);
    if (insert == nullptr)
        return;
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor(insert->effect);
    // Stays null for an effect outside the built-in table, such as a hosted plug-in, and for a
    // parameter the effect does not list. The choice below depends on that.
    const dsp::ParamSpec* spec = nullptr;
    if (d != nullptr)
        if (const auto s = std::find_if(d->params.begin(), d->params.end(),
                                        [&](const dsp::ParamSpec& p) { return p.id == target.param; });
            s != d->params.end())
            spec = &*s;
    // A stored value is clamped when the range is known, so 1.5 in a range of 0 to 1 becomes 1,
    // and goes through the plug-in otherwise. With nothing stored, the default is used. With
    // neither, the cell keeps its last value.
    float stored = 0.0f;
    if (const auto it = insert->params.find(target.param); it != insert->params.end())
        // The stored value comes from the file: into the range, as at load.
        stored = spec ? dsp::clamp_to_range(*spec, it->second) : plugin_value_held(owner, target, it->second);
    else if (spec)
        stored = spec->default_value;
    else
        return;
    if (auto cell = target_cell(project, owner, target))
        cell->write(stored);
}

} // namespace orvella::engine
