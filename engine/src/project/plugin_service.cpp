// The interface side of hosted plug-ins in the engine: retiring inserts,
// the per-frame service of the loaded plug-ins, the scan database and the
// accessors the document uses for states and windows.

#include "orvella/engine/engine.hpp"

#include "orvella/dsp/processor_registry.hpp"

#include "log.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace orvella::engine {

namespace {

// Keeps hosted plug-ins alive and in step with the engine from the interface side. An insert
// leaves its chain in one of two ways: retired, when its instance waits until it can be
// deactivated and is then destroyed, or detached, when the instance is kept so that it can go back
// into a chain. poll_plugins drives the regular work: it drains rings, gathers requests during one
// walk over the channels, and changes the chains after that walk. Changes to the graph are marked
// in graph_dirty and settled by the next update_project, while a plain latency change tries to
// replace the processor at once.
std::mutex g_loader_mutex;
// Read and replaced under the mutex above.
std::shared_ptr<PluginLoader> g_default_loader;

constexpr std::size_t k_short_term_blocks = 30;

/** Track ids in ascending order, so that every walk over the tracks
    visits them alike whatever the hash table's order. */
std::vector<std::uint64_t> track_order(const std::unordered_map<std::uint64_t, TrackState>& tracks) {
    std::vector<std::uint64_t> ids;
    ids.reserve(tracks.size());
    for (const auto& [id, state] : tracks)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

/** Calls f(owner, channel) for the master, the monitor, then every track's
    strip followed by its clip strips; clip strips only when `clips`. */
template <class F>
void each_channel(Engine& e, bool clips, F&& f) {
    f(ChainOwner::master(), e.master);
    f(ChainOwner::master(), e.monitor);
    // The ids are copied before the walk, but each one is looked up again with at(), so the
    // callback must not remove tracks. It must not remove clip strips either, as they are walked
    // in place.
    for (std::uint64_t id : track_order(e.tracks)) {
        TrackState& state = e.tracks.at(id);
        f(ChainOwner::track(id), state.strip);
        if (!clips)
            continue;
        for (auto& [clip_id, clip] : state.clip_strips)
            f(ChainOwner::clip(clip_id), clip.strip);
    }
}

// Names an insert by ids instead of by pointer, because erasing from a chain moves the entries
// behind it.
struct Noted {
    ChainOwner owner;
    std::uint64_t insert_id = 0;
};

} // namespace

void set_default_plugin_loader(std::shared_ptr<PluginLoader> loader) {
    std::lock_guard lock(g_loader_mutex);
    g_default_loader = std::move(loader);
}

// Returns a shared copy, so the loader stays alive for the caller even if another one is set
// meanwhile.
std::shared_ptr<PluginLoader> default_plugin_loader() {
    std::lock_guard lock(g_loader_mutex);
    return g_default_loader;
}

std::optional<double> short_term_loudness(const std::vector<double>& history) {
    if (history.size() < k_short_term_blocks)
        return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = history.size() - k_short_term_blocks; i < history.size(); ++i)
        sum += history[i];
    const double m = sum / static_cast<double>(k_short_term_blocks);
    // Silence has no finite logarithm, so it is reported as minus infinity.
    if (m <= 0.0)
        return -HUGE_VAL;
    return 10.0 * std::log10(m) - 0.691;
}

// The built-in effects are asked first. Other names need a loader and an entry in the scan
// database; without them the effect does not count as an instrument.
bool Engine::is_instrument_effect(std::string_view effect) const {
    if (const dsp::ProcessorDescriptor* d = dsp::find_descriptor(effect))
        return d->instrument;
    if (!plugins.loader)
        return false;
    const std::optional<plugins::PluginDescriptor> found = plugins.loader->find_plugin(plugins.scan_database, effect);
    return found && found->instrument;
}

void Engine::settle_detached() {
    // The list is emptied before the walk, because entries that stay are pushed back into it.
    std::vector<DetachedPlugin> detached = std::exchange(plugins.detached, {});
    for (DetachedPlugin& d : detached) {
        // A claim lasts for one call: the entry is kept and its mark cleared. If nobody has
        // claimed it again or taken it by the next call, its window is closed and it is retired.
        if (d.claimed) {
            d.claimed = false;
            plugins.detached.push_back(std::move(d));
            continue;
        }
        d.instance->close_gui();
        plugins.retired.push_back(std::move(d.instance));
    }
}

// Takes the insert over and returns its node, which the caller still has to remove from the graph.
// The instance is not destroyed here but joins the retired list, which poll_plugins clears.
NodeId Engine::retire_insert(EngineInsert insert, bool save) {
    if (insert.plugin && insert.plugin->instance) {
        plugins::PluginInstance& instance = *insert.plugin->instance;
        if (save) {
            // When the plug-in gives no state, one saved earlier under this id stays as it was.
            if (std::optional<std::vector<std::uint8_t>> state = instance.save_state())
                plugins.saved_states.insert_or_assign(insert.insert_id, std::move(*state));
        }
        instance.close_gui();
        // The node may still run this instance's processor on the audio side.
        plugins.retired.push_back(std::move(insert.plugin->instance));
    }
    return insert.node;
}

// Only collects the nodes for later removal. Clearing the inserts means that a second call adds
// nothing and that node lists made afterwards leave them out.
void Engine::retire_channel(EngineChannel& channel, bool save, std::vector<NodeId>& removed) {
    for (EngineInsert& insert : channel.inserts)
        removed.push_back(retire_insert(std::move(insert), save));
    channel.inserts.clear();
}

// Unlike retire_channel, this removes the node from the graph at once. An unknown owner or insert
// changes nothing.
void Engine::unload_insert(ChainOwner owner, std::uint64_t insert_id, bool save) {
    std::vector<EngineInsert>* inserts = chain(owner, insert_id);
    if (inserts == nullptr)
        return;
    const auto it = std::find_if(inserts->begin(), inserts->end(),
                                 [&](const EngineInsert& e) { return e.insert_id == insert_id; });
    if (it == inserts->end())
        return;
    // The entry is moved out before the erase, which would otherwise destroy the instance while
    // its processor may still be running.
    EngineInsert entry = std::move(*it);
    inserts->erase(it);
    remove_node(retire_insert(std::move(entry), save));
    graph_dirty = true;
}

void Engine::set_plugin_database(plugins::Database database) {
    plugins.scan_database = std::move(database);
    // Plug-ins that failed under the old table get another attempt with the new one.
    plugins.failed.clear();
    // Not a graph change: a table that makes nothing new loadable must not
    // swap the schedule (each swap fades the output).
    plugins.rebuild = true;
}

void Engine::retry_plugin(std::uint64_t insert_id) {
    // The status text goes in any case, but a rebuild is asked for only if a failure was recorded.
    insert_status.erase(insert_id);
    if (plugins.failed.erase(insert_id) != 0)
        plugins.rebuild = true;
}

std::vector<PluginState> Engine::save_plugin_states() {
    std::vector<PluginState> states;
    // Clip chains too: a clip's plug-in state is written into the project
    // like any other, or saving would lose it.
    each_channel(*this, true, [&](ChainOwner owner, EngineChannel& channel) {
        for (EngineInsert& insert : channel.inserts) {
            if (!insert.plugin || !insert.plugin->instance)
                continue;
            // A plug-in that gives no state is left out of the result, so a caller can tell it
            // from one with an empty state.
            if (std::optional<std::vector<std::uint8_t>> bytes = insert.plugin->instance->save_state())
                states.push_back({ owner, insert.insert_id, std::move(*bytes) });
        }
    });
    return states;
}

// Null means that nothing was recorded for this slot; a recorded failure comes back as a result of
// its own. The pointer refers to the engine's own table.
const Result<std::string>* Engine::file_slot_status(std::uint64_t insert_id, std::string_view slot) const {
    const auto found = plugins.file_status.find({ insert_id, std::string(slot) });
    return found != plugins.file_status.end() ? &found->second : nullptr;
}

// The engine keeps ownership. A later poll_plugins can retire and destroy the instance, so the
// pointer must not be kept across polls. Null covers an unknown insert, a built-in effect and a
// plug-in without an instance.
plugins::PluginInstance* Engine::plugin_instance(ChainOwner owner, std::uint64_t insert_id) {
    std::vector<EngineInsert>* inserts = chain(owner, insert_id);
    if (inserts == nullptr)
        return nullptr;
    const auto it = std::find_if(inserts->begin(), inserts->end(),
                                 [&](const EngineInsert& e) { return e.insert_id == insert_id; });
    if (it == inserts->end() || !it->plugin)
        return nullptr;
    return it->plugin->instance.get();
}

// The order matters: requests are gathered first, restarts detach their inserts, waiting values go
// to the inserts that remain, and crashed ones are unloaded. Instances retired on the way are
// tried for destruction at the end.
void Engine::poll_plugins() {
    reclaim_retired();
    update_monitoring();

    loudness.poll();
    std::vector<double>& history = loudness.history;
    // Drops the oldest blocks from the front; five entries over the limit remove the first five.
    if (history.size() > k_loudness_history_limit)
        history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(k_loudness_history_limit));

    if (loudness.peak) {
        // Reading and resetting in one step counts a peak once and loses none that arrives in
        // between.
        const float taken = loudness.peak->exchange(0.0f, std::memory_order_relaxed);
        // A hold of NaN means there is no peak yet. It needs its own test, because any comparison
        // with NaN is false.
        if (std::isnan(peak_hold) || taken > peak_hold)
            peak_hold = taken;
    }

    for (std::uint64_t id : track_order(tracks)) {
        TrackState& state = tracks.at(id);
        // Drains what the audio side has handed back. The popped values are dropped here, on the
        // interface side, and the ring gets room again.
        if (state.player.returns)
            while (state.player.returns.pop()) {
            }
        for (auto& [clip_id, clip] : state.clip_strips)
            if (clip.player.returns)
                while (clip.player.returns.pop()) {
                }
    }

    // Restarts and crashes are only noted during the walk, since acting on them erases from the
    // very vectors being walked.
    std::vector<Noted> reactivations;
    std::vector<Noted> crashes;
    bool rebuild_processor = false;
    each_channel(*this, true, [&](ChainOwner owner, EngineChannel& channel) {
        for (EngineInsert& insert : channel.inserts) {
            if (!insert.plugin || !insert.plugin->instance)
                continue;
            PluginPart& part = *insert.plugin;
            plugins::PluginInstance& instance = *part.instance;
            if (part.reactivate) {
                part.reactivate = false;
                log::debug(detail::k_log_inserts, "plugin: activated again for its sidechain input");
                reactivations.push_back({ owner, insert.insert_id });
            }
            bool took = false;
            if (insert.handle.to_interface) {
                // Values changed inside the plug-in's processor are passed on to the instance,
                // remembered as known, and queued for the rest of the interface.
                while (std::optional<plugins::ParamChange> change = insert.handle.to_interface.pop()) {
                    took = true;
                    part.known_values.insert_or_assign(change->id, change->value);
                    instance.set_param(change->id, change->value);
                    param_changes.push_back({ owner, insert.insert_id, change->id, change->value });
                }
            }
            if (took)
                log::debug(detail::k_log_inserts, "plugin: values changed by the plugin itself");
            for (plugins::PluginRequest& request : instance.poll()) {
                if (std::holds_alternative<plugins::request::Restart>(request)) {
                    log::debug(detail::k_log_inserts, "plugin: deactivated and activated again in place");
                    reactivations.push_back({ owner, insert.insert_id });
                } else if (std::holds_alternative<plugins::request::RescanParams>(request)) {
                    part.learn_ranges();
                } else if (std::holds_alternative<plugins::request::LatencyChanged>(request)) {
                    const std::uint32_t latency = instance.latency();
                    // A repeated report of the same latency is skipped, so it causes no new
                    // processor. The jump goes on to the plug-in's next request.
                    if (latency == part.reported)
                        continue;
                    part.reported = latency;
                    insert.latency = latency;
                    // A bypassed insert stores its new latency but leaves the node as it is. An
                    // insert without a bypass cell counts as active.
                    if (!(insert.handle.bypassed && load(insert.handle.bypassed))) {
                        insert.reported_latency = latency;
                        if (NodeEntry* node = graph.find(insert.node))
                            node->latency = latency;
                        rebuild_processor = true;
                    }
                    graph_dirty = graph_dirty || rebuild_on_latency;
                } else if (auto* changed = std::get_if<plugins::request::ParamChanged>(&request)) {
                    // Keeps one waiting value per parameter. Changes to 0.2 and then 0.5 within
                    // one poll send only 0.5 to the processor, while param_changes records both.
                    auto pending = std::find_if(part.pending_values.begin(), part.pending_values.end(),
                                                [&](const PluginValue& v) { return v.id == changed->id; });
                    if (pending != part.pending_values.end())
                        pending->value = changed->value;
                    else
                        part.pending_values.push_back({ changed->id, changed->value });
                    param_changes.push_back({ owner, insert.insert_id, changed->id, changed->value });
                } else if (std::holds_alternative<plugins::request::Crashed>(request)) {
                    crashes.push_back({ owner, insert.insert_id });
                } else if (auto* key = std::get_if<plugins::request::Key>(&request)) {
                    forwarded_keys.emplace_back(key->keysym, key->modifiers);
                }
            }
        }
    });

    for (const Noted& noted : reactivations) {
        std::vector<EngineInsert>* inserts = chain(noted.owner, noted.insert_id);
        if (inserts == nullptr)
            continue;
        // Looked up afresh, because an insert can be noted twice, by its own flag and by a restart
        // request. The first pass erases the entry, and the second finds nothing and moves on.
        const auto it = std::find_if(inserts->begin(), inserts->end(), [&](const EngineInsert& e) {
            return e.insert_id == noted.insert_id && e.plugin && e.plugin->instance;
        });
        if (it == inserts->end())
            continue;
        EngineInsert entry = std::move(*it);
        inserts->erase(it);
        // The instance is kept with its insert id instead of being retired, so it can be taken
        // back without loading the plug-in anew.
        plugins.detached.push_back({ std::move(entry.plugin->instance), entry.insert_id, true });
        remove_node(entry.node);
        graph_dirty = true;
    }

    each_channel(*this, true, [&](ChainOwner, EngineChannel& channel) {
        for (EngineInsert& insert : channel.inserts) {
            if (!insert.plugin || !insert.handle.from_interface)
                continue;
            PluginPart& part = *insert.plugin;
            std::size_t sent = 0;
            for (const PluginValue& v : part.pending_values) {
                // A full ring ends the sending and the rest keeps its order for the next poll. If
                // it takes three of five values, those three are erased and two stay.
                if (!insert.handle.from_interface.push(plugins::ParamChange { v.id, v.value }))
                    break;
                part.known_values.insert_or_assign(v.id, v.value);
                ++sent;
            }
            part.pending_values.erase(part.pending_values.begin(),
                                      part.pending_values.begin() + static_cast<std::ptrdiff_t>(sent));
        }
    });

    for (const Noted& noted : crashes) {
        std::vector<EngineInsert>* inserts = chain(noted.owner, noted.insert_id);
        // An insert that is already gone, for instance after a second crash note, is passed over.
        if (inserts == nullptr
            || std::none_of(inserts->begin(), inserts->end(),
                            [&](const EngineInsert& e) { return e.insert_id == noted.insert_id; }))
            continue;
        // A crashed plug-in is not asked for its state, so a state saved earlier is left
        // untouched.
        unload_insert(noted.owner, noted.insert_id, false);
        // Kept out of later updates like a failed load, until reloaded by hand.
        static constexpr std::string_view k_crashed = "the plugin crashed; right-click to reload it";
        insert_status.insert_or_assign(noted.insert_id, std::string(k_crashed));
        plugins.failed.insert_or_assign(noted.insert_id, std::string(k_crashed));
    }

    // Tried at once so that the new latency takes effect without a project update. If the
    // processor cannot be handed over, the next update makes up for it.
    if (rebuild_processor && !replace_processor())
        graph_dirty = true;

    auto& retired = plugins.retired;
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [](std::unique_ptr<plugins::PluginInstance>& instance) {
                                     // True allows the instance to be destroyed here; false keeps
                                     // it in the list for the next poll.
                                     return instance->deactivate();
                                 }),
                  retired.end());
}

} // namespace orvella::engine
