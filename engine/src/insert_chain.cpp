/*
 * Brings a channel's running effect nodes in line with the project's insert chain. load_chain
 * keeps the nodes that still fit, builds the others as built-in processors or hosted plug-ins,
 * writes current values into their shared cells and hands back the ids of nodes no longer wanted.
 * chain_shape reduces the chain to a plan of serial and parallel items, and connect_chain later
 * turns that plan and the channel's entries into edges. Values a plug-in cannot take are replaced
 * by PluginPart and reported. The returned flag tells whether nodes, order or reported latency
 * changed.
 */
#include "orvella/engine/engine.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/dsp/effect_latency.hpp"
#include "orvella/dsp/processor_factory.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include "orvella/core/base64.hpp"

#include "file_slots.hpp"
#include "log.hpp"
#include "nodes/plugin.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::engine {

namespace {

constexpr std::string_view k_parallel = "parallel";
constexpr std::size_t k_insert_max_block = 1024;

/** Gives a new insert node the chain's MIDI: its own source for the
    instrument slot, the slot's events for an instrument layered on it. */
template <class N>
void attach_midi(N& node, EngineChannel& channel, const SharedMidiQueue* midi, bool is_slot, bool is_layered) {
    // Both the pointer and the queue it points to may be empty; without a queue the slot's node
    // gets no MIDI source.
    if (is_slot && midi != nullptr && *midi) {
        // The source starts from the queue's written count at this moment. Its share must be set
        // before the source is moved into the node, and it is also kept on the channel, where
        // layered instruments created afterwards pick it up.
        auto [source, source_handle] = MidiSource::create(*midi, (*midi)->written());
        channel.midi_share = std::make_shared<MidiShare>();
        source.share = channel.midi_share;
        channel.midi_handle = std::make_shared<MidiSourceHandle>(std::move(source_handle));
        node.midi.emplace(std::move(source));
    } else if (is_layered && channel.midi_share) {
        node.shared_midi.emplace(channel.midi_share);
    }
}

/** Remembers why a plug-in insert did not load, so that later updates do
    not try it again.  [ui] */
void fail_plugin(PluginContext& plugins, const Insert& insert, std::string reason) {
    // The log line is built before the reason is moved into the map; the other order would log an
    // emptied string.
    detail::warn_with(detail::k_log_inserts, "cannot load " + insert.effect + ": ", reason);
    plugins.failed.insert_or_assign(insert.id, std::move(reason));
}

/** Loads (or takes back) the plug-in of a hosted insert and adds its node;
    none when it cannot be loaded now.  [ui] */
std::optional<EngineInsert> load_plugin_insert(Engine& engine, EngineChannel& channel, const Insert& insert,
                                               const SharedMidiQueue* midi, bool is_slot, bool is_layered,
                                               bool& changed) {
    PluginContext& plugins = engine.plugins;
    // A remembered failure ends the attempt at once, with neither a lookup nor another log line.
    if (plugins.failed.count(insert.id) != 0)
        return std::nullopt;

    // An earlier node of this insert may have left its instance in the detached list. This search
    // goes by insert id alone, so it also finds an instance of a different plug-in.
    auto detached = std::find_if(plugins.detached.begin(), plugins.detached.end(),
                                 [&](const DetachedPlugin& d) { return d.insert_id == insert.id; });
    if (detached != plugins.detached.end()) {
        detached->claimed = true;
        // The old node may still run in the schedule on the audio side; the
        // instance is taken back only once its processor is gone.
        if (!detached->instance->deactivate()) {
            // Nothing is recorded in failed here, so the next update tries this insert again. The
            // flags tell the caller that the chain is not settled yet; meanwhile the insert is
            // wired around.
            plugins.rebuild = true;
            changed = true;
            return std::nullopt;
        }
    }

    std::optional<plugins::PluginDescriptor> descriptor;
    // Without a loader the descriptor stays empty and the insert fails below like an unknown
    // plug-in.
    if (plugins.loader)
        descriptor = plugins.loader->find_plugin(plugins.scan_database, insert.effect);
    if (!descriptor) {
        // Without any scan on this profile the plug-in may well be installed:
        // only the list is empty.
        fail_plugin(plugins, insert,
                    plugins.scan_database.files.empty()
                        ? "plugin " + insert.effect + " is not in the plug-in list yet: `orvella plugins` scans"
                        : "plugin " + insert.effect + " is not installed");
        return std::nullopt;
    }

    std::unique_ptr<plugins::PluginInstance> instance;
    // This time the plug-in must match too: when the insert now names another effect, the old
    // instance stays in the list and a new one is loaded.
    detached = std::find_if(plugins.detached.begin(), plugins.detached.end(), [&](const DetachedPlugin& d) {
        return d.insert_id == insert.id && d.instance->descriptor().id == descriptor->id;
    });
    if (detached != plugins.detached.end()) {
        // The instance is taken out first, because the last entry then overwrites this slot and
        // the list shrinks by one. The order of the detached list is therefore not kept.
        instance = std::move(detached->instance);
        *detached = std::move(plugins.detached.back());
        plugins.detached.pop_back();
    } else {
        Result<std::unique_ptr<plugins::PluginInstance>> loaded = [&] {
            // The marker goes as soon as the load returns, whatever came of it.
            std::optional<plugins::LoadGuard> guard = plugins.loader->guard_plugin_load(*descriptor);
            // An empty guard does not stop the load. The guard is local to this lambda, so it
            // lives through the call and ends before the result is examined.
            return plugins.loader->load_plugin(*descriptor);
        }();
        if (!loaded) {
            fail_plugin(plugins, insert, std::move(loaded.error().message));
            return std::nullopt;
        }
        instance = std::move(loaded.value());
        // A state saved in this session wins over the one stored in the project, and it is erased
        // once used. An instance taken back from the detached list skips this whole step and keeps
        // the state it already holds.
        if (auto saved = plugins.saved_states.find(insert.id); saved != plugins.saved_states.end()) {
            (void)instance->load_state(saved->second);
            plugins.saved_states.erase(saved);
        } else if (insert.state) {
            // A state that does not decode leaves the plug-in at its defaults.
            if (std::optional<std::vector<std::uint8_t>> bytes = base64_decode(*insert.state))
                (void)instance->load_state(*bytes);
        }
    }

    const bool sidechain_inputs = instance->has_sidechain();
    const bool sidechain_active = sidechain_inputs && insert.sidechain.has_value();
    // The sidechain choice is made before activation. load_chain compares it later with the
    // project and asks for a reactivation when the two differ.
    if (sidechain_inputs)
        instance->set_sidechain_active(sidechain_active);

    // From here on the processor goes to the audio node while the instance stays in the insert's
    // entry for the interface side.
    Result<std::unique_ptr<plugins::PluginProcessor>> processor
        = instance->activate(engine.stream_rate, static_cast<std::size_t>(engine.max_block));
    if (!processor) {
        // An instance that cannot be activated is dropped, even one just taken back, and the
        // insert counts as failed from now on.
        instance.reset();
        fail_plugin(plugins, insert, std::move(processor.error().message));
        return std::nullopt;
    }
    processor.value()->set_offline(engine.offline);
    // Latency is read after activation, which has given the plug-in its sample rate and block
    // size.
    const std::uint32_t latency = instance->latency();
    auto [node, handle] = PluginNode::create(std::move(processor.value()));
    attach_midi(*node, channel, midi, is_slot, is_layered);

    EngineInsert entry;
    // Inputs 0 and 1 carry the chain's signal, as wire_chain connects them; a plug-in with a
    // sidechain gets two more.
    entry.node = engine.graph.add_node(descriptor->name, NodeKind::Processing, sidechain_inputs ? 4 : 2, 2,
                                       std::move(node));
    if (NodeEntry* e = engine.graph.find(entry.node))
        e->latency = latency;
    entry.latency = latency;
    // Starts as the full latency; load_chain lowers the reported figure to 0 afterwards when the
    // insert is bypassed.
    entry.reported_latency = latency;
    entry.effect = insert.effect;
    entry.handle = std::move(handle);
    entry.insert_id = insert.id;
    entry.files = insert.files;
    entry.instrument_slot = is_slot;
    entry.layered = is_layered;
    // The presence of this part is how load_chain tells a hosted plug-in from a built-in effect.
    entry.plugin.emplace();
    entry.plugin->instance = std::move(instance);
    entry.plugin->sidechain_inputs = sidechain_inputs;
    entry.plugin->sidechain_active = sidechain_active;
    entry.plugin->reported = latency;
    // Must follow the assignment of the instance: without one, learn_ranges leaves the table empty
    // and values would pass unbounded.
    entry.plugin->learn_ranges();
    changed = true;
    return entry;
}

/** Sends the project's values of a plug-in's parameters that changed since
    last sent; a value the full ring refuses is not remembered, so the next
    update sends it again.  [ui] */
void send_plugin_params(PluginContext& plugins, EngineInsert& entry, const Insert& insert) {
    PluginPart& part = *entry.plugin;
    for (const auto& [key, value] : insert.params) {
        // Keys that are not plug-in parameter ids are skipped, so they neither reach the plug-in
        // nor raise an error.
        const std::optional<std::uint32_t> index = parse_param_id(key);
        if (!index)
            continue;
        // A stored NaN is the same value at every update: told once, as any.
        if (auto sent = part.sent.find(*index);
            sent != part.sent.end()
            && (static_cast<float>(sent->second) == value || (std::isnan(sent->second) && std::isnan(value))))
            continue;
        const double wide = static_cast<double>(value);
        // Every stored value reaches the plug-in here: a file, an assistant
        // or a preset may hold one the plug-in never declared, which some
        // plug-ins take unchecked (a gain of +280 dB, a VST3 value past 1).
        const double held = part.held(*index, wide);
        // The processor gets the value through the ring and the instance through set_param below.
        // The push comes first, so a refusal leaves both the instance and the memory untouched.
        if (!entry.handle.from_interface.push(plugins::ParamChange { *index, held }))
            continue;
        // The given value is remembered, so that an unchanged one is not
        // held and told again at every update.
        part.sent.insert_or_assign(*index, wide);
        part.instance->set_param(*index, held);
        // With a range of 0 to 1 and a stored 2.0, the plug-in gets 1.0, sent remembers 2.0 and
        // one report is queued. The next update finds 2.0 unchanged and stays silent.
        if (held != wide)
            plugins.held_values.push_back(part.told(insert.id, *index, wide, held, false));
    }
}

/** The parameter values a built-in gets from its insert, in descriptor order. */
std::vector<float> parameter_values(const dsp::ProcessorDescriptor& d, const Insert& insert, std::int32_t console,
                                    bool minimise_lookahead) {
    // Position i belongs to descriptor parameter i; load_chain relies on this both for set_param
    // and for the handle's cells. Project keys the descriptor does not declare are ignored.
    std::vector<float> values;
    values.reserve(d.params.size());
    for (const dsp::ParamSpec& spec : d.params) {
        const auto it = insert.params.find(spec.id);
        float v = it != insert.params.end() ? dsp::clamp_to_range(spec, it->second) : spec.default_value;
        // The console choice replaces whatever the project stores for this parameter, and it is
        // not clamped to the declared range.
        if (insert.effect == "channel" && spec.id == "character")
            v = static_cast<float>(console);
        // Shortens the look-ahead of an effect to its declared minimum, whatever the project asks
        // for; the stored value itself is not altered.
        if (minimise_lookahead && (spec.id == "window" || spec.id == "lookahead"))
            v = spec.min;
        values.push_back(v);
    }
    return values;
}

} // namespace

void PluginPart::learn_ranges() {
    // The table is rebuilt from nothing, so parameters the plug-in no longer lists do not linger.
    ranges.clear();
    if (!instance)
        return;
    for (const plugins::ParamDesc& param : instance->params()) {
        // A range that is not a finite span declares no bounds: its values
        // are the plug-in's to take (a factor of 100 on an unbounded gain).
        const bool holds = std::isfinite(param.min) && std::isfinite(param.max) && param.min < param.max;
        const double fallback = std::isfinite(param.default_value) ? param.default_value : 0.0;
        ranges.insert_or_assign(param.id, PluginRange { param.min, param.max, holds, holds ? param.min : fallback });
    }
}

double PluginPart::held(std::uint32_t id, double value) const noexcept {
    const auto found = ranges.find(id);
    const bool holds = found != ranges.end() && found->second.holds;
    // A file's 1e308 reaches here at the largest float, where its reader
    // leaves a number no float holds. Handed on, it played at +731 dBFS
    // without a word; a range that bounds nothing has no nearer value, so it
    // goes where a NaN goes, and is told as held.
    if (std::isnan(value) || (!holds && at_float_limit(value)))
        return found == ranges.end() ? 0.0 : found->second.not_a_number;
    if (!holds)
        return value;
    const PluginRange& range = found->second;
    if (value < range.min)
        return range.min;
    return value > range.max ? range.max : value;
}

// Builds the report of a replaced value for display. Without an instance, the names and texts stay
// empty and the numbers alone are given.
HeldPluginValue PluginPart::told(std::uint64_t insert_id, std::uint32_t id, double given, double held,
                                 bool automated) const {
    HeldPluginValue told { insert_id, id, given, held, automated, {}, {}, {}, {} };
    if (!instance)
        return told;
    told.plugin_name = instance->descriptor().name;
    for (const plugins::ParamDesc& param : instance->params())
        if (param.id == id)
            told.param_name = param.name;
    const auto text = [&](double value) {
        if (std::isnan(value))
            return std::string("NaN");
        // A VST2 plug-in writes only its current value: another gets a number.
        // So does a number no float holds, which is no value of any plug-in's
        // (an LV2 port's text of it has 39 digits).
        if (std::optional<std::string> own = at_float_limit(value) ? std::nullopt : instance->value_text(id, value);
            own && !own->empty())
            return *own;
        char buffer[32];
        // Nine significant digits tell any two floats apart, and the longest result fits well
        // within the buffer.
        std::snprintf(buffer, sizeof buffer, "%.9g", value);
        return std::string(buffer);
    };
    told.given_text = text(given);
    told.held_text = text(held);
    return told;
}

// Describes order and nesting without looking at what is loaded. Insert 1 followed by parallel 2
// with branches [3] and [] gives item 1, then item 2 holding one plan with item 3 and one empty
// plan.
std::vector<PlanItem> chain_shape(const std::vector<Insert>& chain) {
    std::vector<PlanItem> plan;
    for (const Insert& insert : chain) {
        if (insert.effect == k_parallel) {
            // A bypassed parallel leaves the plan with everything inside it, so the signal passes
            // straight by. A bypassed ordinary insert stays in the plan, because its own node does
            // the bypassing through a cell.
            if (insert.bypass)
                continue;
            PlanItem item { insert.id, true, {} };
            for (const Branch& branch : insert.branches)
                item.branches.push_back(chain_shape(branch.inserts));
            plan.push_back(std::move(item));
        } else {
            plan.push_back({ insert.id, false, {} });
        }
    }
    return plan;
}

namespace {

// Walks the plan with current as the node whose stereo output feeds the next item, and returns the
// last such node for the caller to continue from. It fills the edge set and does not touch the
// graph.
template <class Edges>
NodeId wire_chain(const std::vector<EngineInsert>& inserts, const std::vector<EngineParallel>& parallels,
                  const std::vector<PlanItem>& plan, NodeId start, Edges& edges) {
    NodeId current = start;
    for (const PlanItem& item : plan) {
        if (!item.parallel) {
            const auto it = std::find_if(inserts.begin(), inserts.end(),
                                         [&](const EngineInsert& e) { return e.insert_id == item.insert_id; });
            // An insert that could not be loaded has no entry; current stays put, so its
            // neighbours are joined directly.
            if (it == inserts.end())
                continue;
            edges.insert({ current, 0, it->node, 0 });
            edges.insert({ current, 1, it->node, 1 });
            current = it->node;
            continue;
        }
        const auto it = std::find_if(parallels.begin(), parallels.end(),
                                     [&](const EngineParallel& p) { return p.insert_id == item.insert_id; });
        if (it == parallels.end())
            continue;
        const std::size_t n = std::min(item.branches.size(), it->branches.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Each branch starts from the same node, and its end goes through the branch's gain
            // node into the common parallel node. An empty branch returns current itself, which
            // makes it a dry path: source, branch gain, parallel.
            const NodeId out = wire_chain(inserts, parallels, item.branches[i], current, edges);
            const NodeId branch = it->branches[i].first;
            edges.insert({ out, 0, branch, 0 });
            edges.insert({ out, 1, branch, 1 });
            edges.insert({ branch, 0, it->node, 0 });
            edges.insert({ branch, 1, it->node, 1 });
        }
        current = it->node;
    }
    return current;
}

} // namespace

NodeId connect_chain(const std::vector<EngineInsert>& inserts, const std::vector<EngineParallel>& parallels,
                     const std::vector<PlanItem>& plan, NodeId start, std::set<Edge>& edges) {
    return wire_chain(inserts, parallels, plan, start, edges);
}

NodeId connect_chain(const std::vector<EngineInsert>& inserts, const std::vector<EngineParallel>& parallels,
                     const std::vector<PlanItem>& plan, NodeId start, EdgeSet& edges) {
    return wire_chain(inserts, parallels, plan, start, edges);
}

// Runs in three passes: parallel containers, then the plan and MIDI roles, then the inserts
// themselves. In the first and last, old entries are moved out, matched ones are moved back, and
// what remains is handed over for removal.
bool Engine::load_chain(EngineChannel& channel, const std::vector<Insert>& chain, std::vector<NodeId>& removed,
                        const IsDriven& is_driven, const SharedMidiQueue* midi, LoadMode mode, std::int32_t console) {
    bool changed = false;
    const std::vector<const Insert*> flat = flatten_inserts(chain);

    // Parallel containers.
    std::vector<EngineParallel> old_parallels = std::exchange(channel.parallels, {});
    for (const Insert* insert : flat) {
        if (insert->effect != k_parallel)
            continue;
        // A container is reused when its id and number of branches agree, as there is one gain
        // node per branch. Changed gain, mute or solo needs no new nodes, since those arrive
        // through the cells below.
        const auto kept = std::find_if(old_parallels.begin(), old_parallels.end(), [&](const EngineParallel& p) {
            return p.insert_id == insert->id && p.branches.size() == insert->branches.size();
        });
        EngineParallel entry;
        if (kept != old_parallels.end()) {
            entry = std::move(*kept);
            old_parallels.erase(kept);
        } else {
            entry.insert_id = insert->id;
            entry.node = graph.add_node("Parallel", NodeKind::Processing, 2, 2,
                                        std::make_unique<SendNode>(StripCells {}, 2, make_cell(1.0f)));
            for (std::size_t i = 0; i < insert->branches.size(); ++i) {
                // The node and the entry get the same gain cell, so the store further down reaches
                // the running node.
                F32Cell gain = make_cell(1.0f);
                const NodeId id = graph.add_node("Branch", NodeKind::Processing, 2, 2,
                                                 std::make_unique<SendNode>(StripCells {}, 2, gain));
                entry.branches.emplace_back(id, std::move(gain));
            }
            changed = true;
        }
        const bool any_solo = std::any_of(insert->branches.begin(), insert->branches.end(),
                                          [](const Branch& b) { return b.solo; });
        const std::size_t n = std::min(insert->branches.size(), entry.branches.size());
        for (std::size_t i = 0; i < n; ++i) {
            const Branch& b = insert->branches[i];
            // Mute wins over solo, and one soloed branch silences those without solo. At -6 dB an
            // audible branch gets 10^(-6/20), about 0.501.
            const float gain = b.mute || (any_solo && !b.solo) ? 0.0f : std::pow(10.0f, b.gain_db / 20.0f);
            store(entry.branches[i].second, gain);
        }
        channel.parallels.push_back(std::move(entry));
    }
    for (const EngineParallel& old : old_parallels) {
        // Containers without a match leave together with their branch gain nodes; their ids are
        // collected here for the caller.
        for (const auto& branch : old.branches)
            removed.push_back(branch.first);
        removed.push_back(old.node);
        changed = true;
    }

    std::vector<PlanItem> plan = chain_shape(chain);
    // Catches a pure reorder or a bypassed parallel, where no node is new or gone but the edges
    // differ.
    if (plan != channel.plan) {
        channel.plan = std::move(plan);
        changed = true;
    }

    // The instrument slot and the instruments layered on it.
    std::uint64_t slot_id = 0;
    bool has_slot = false;
    std::vector<std::uint64_t> layered;
    // The first insert takes the slot whatever its kind, provided there is a MIDI queue. If it is
    // a parallel container, the insert loop skips it and no node receives the source.
    if (midi != nullptr && *midi && !chain.empty()) {
        has_slot = true;
        slot_id = chain.front().id;
        if (chain.front().effect != k_parallel && is_instrument_effect(chain.front().effect)) {
            // Layering covers the unbroken run of instruments right behind the first. For synth A,
            // synth B, an equaliser and synth C, A is the slot and B is layered, while C gets
            // neither role.
            for (std::size_t i = 1; i < chain.size(); ++i) {
                if (chain[i].effect == k_parallel || !is_instrument_effect(chain[i].effect))
                    break;
                layered.push_back(chain[i].id);
            }
        }
    }

    std::vector<EngineInsert> old_inserts = std::exchange(channel.inserts, {});
    for (const Insert* insert : flat) {
        if (insert->effect == k_parallel)
            continue;
        const bool is_slot = has_slot && insert->id == slot_id;
        const bool is_layered = std::find(layered.begin(), layered.end(), insert->id) != layered.end();
        // An effect without a descriptor is not built in and is treated as a hosted plug-in; its
        // values list stays empty.
        const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(insert->effect);
        std::vector<float> values;
        if (descriptor != nullptr)
            values = parameter_values(*descriptor, *insert, console,
                                      plugins.low_latency && mode == LoadMode::LiveInput);

        // A node is reused when its identity, MIDI role and files agree. These are fixed at
        // creation, whereas parameter values can still change on a running node.
        auto kept = std::find_if(old_inserts.begin(), old_inserts.end(), [&](const EngineInsert& e) {
            if (e.insert_id != insert->id || e.effect != insert->effect || e.instrument_slot != is_slot
                || e.layered != is_layered || e.files != insert->files)
                return false;
            if (descriptor == nullptr)
                return true;
            // A built-in whose new values imply another latency is built afresh. If a look-ahead
            // moves the latency from 0 to 240 samples, the old node does not match; an unknown
            // latency counts as a match.
            const std::optional<std::uint32_t> latency = dsp::effect_latency(insert->effect, values, stream_rate);
            return !latency || *latency == e.latency;
        });

        EngineInsert entry;
        if (kept != old_inserts.end()) {
            entry = std::move(*kept);
            // Taking the match out of the old list protects it from the retirement loop at the
            // end.
            old_inserts.erase(kept);
        } else if (descriptor == nullptr) {
            // An insert whose plug-in cannot be loaded is wired around.
            std::optional<EngineInsert> loaded
                = load_plugin_insert(*this, channel, *insert, midi, is_slot, is_layered, changed);
            if (!loaded)
                continue;
            entry = std::move(*loaded);
        } else {
            std::unique_ptr<dsp::Processor> processor = dsp::create_processor(insert->effect);
            if (!processor)
                continue;
            for (const auto& file : insert->files) {
                const std::string& slot = file.first;
                const FilePath& stored = file.second;
                // Stored paths are resolved against the project when it has a location, and used
                // as they are otherwise.
                const std::filesystem::path path
                    = plugins.project_path ? resolve_media_path(*plugins.project_path, stored.fs()) : stored.fs();
                const auto declared = std::find_if(descriptor->files.begin(), descriptor->files.end(),
                                                   [&](const dsp::FileSlot& s) { return s.id == slot; });
                // Begins as the failure for an undeclared slot and is replaced once the slot is
                // found. A failed file does not stop the insert: the outcome is logged and kept
                // per insert and slot, and the processor runs without it.
                Result<std::string> outcome = fail("unknown file slot " + slot);
                if (declared != descriptor->files.end()) {
                    auto content = load_file_slot(*declared, path);
                    outcome = content ? processor->load_file(slot, std::move(content.value()))
                                      : Result<std::string>(fail(std::move(content.error().message)));
                }
                if (!outcome)
                    detail::warn_with(detail::k_log_inserts, insert->effect + ": " + slot + ": ",
                                      outcome.error().message);
                plugins.file_status.insert_or_assign({ insert->id, slot }, std::move(outcome));
            }
            // Order matters: files first, then prepare, then the values, and latency last, because
            // it can depend on both the sample rate and the values.
            processor->prepare(stream_rate, k_insert_max_block);
            for (std::size_t i = 0; i < values.size(); ++i)
                processor->set_param(i, values[i]);
            entry.latency = processor->latency();
            auto [node, handle] = InsertNode::create(std::move(processor), values, descriptor->meters.size());
            attach_midi(*node, channel, midi, is_slot, is_layered);
            const bool sidechain_input = insert->effect == "gate" || insert->effect == "compressor";
            entry.node = graph.add_node(descriptor->name, NodeKind::Processing, sidechain_input ? 4 : 2, 2,
                                        std::move(node));
            if (NodeEntry* e = graph.find(entry.node))
                e->latency = entry.latency;
            entry.reported_latency = entry.latency;
            entry.effect = insert->effect;
            entry.handle = std::move(handle);
            entry.insert_id = insert->id;
            entry.files = insert->files;
            entry.instrument_slot = is_slot;
            entry.layered = is_layered;
            changed = true;
        }
        // Runs for kept and new plug-ins alike, so a fresh one gets the project's values in the
        // same update that creates it.
        if (entry.plugin) {
            send_plugin_params(plugins, entry, *insert);
            if (entry.plugin->sidechain_inputs)
                entry.plugin->reactivate = insert->sidechain.has_value() != entry.plugin->sidechain_active;
        }

        // While monitoring in low-latency mode, an insert above the limit is bypassed on the
        // user's behalf. With a limit of 128 samples, one of 512 is bypassed, and its id is listed
        // so this can be shown.
        const bool over_limit = plugins.low_latency && mode == LoadMode::Monitoring
            && entry.latency > plugins.latency_limit;
        if (over_limit)
            plugins.latency_bypassed.push_back(insert->id);
        const bool bypassed = insert->bypass || over_limit;
        // A bypassed insert reports no latency to the graph, but entry.latency keeps the real
        // figure, so 512 returns when the bypass ends. Comparing with the last report makes an
        // unchanged state cost nothing.
        const std::uint32_t report = bypassed ? 0 : entry.latency;
        if (report != entry.reported_latency) {
            if (NodeEntry* e = graph.find(entry.node))
                e->latency = report;
            entry.reported_latency = report;
            changed = true;
        }

        store(entry.handle.sidechain, insert->sidechain.has_value());
        // A plug-in has no values here, so the count is 0 and the loop does not touch its null
        // descriptor.
        const std::size_t cells = std::min(entry.handle.params.size(), values.size());
        for (std::size_t i = 0; i < cells; ++i)
            if (!is_driven || !is_driven(insert->id, descriptor->params[i].id))
                store(entry.handle.params[i], values[i]);
        store(entry.handle.bypassed, bypassed);
        store(entry.handle.gain_db, insert->gain_db);
        channel.inserts.push_back(std::move(entry));
    }

    for (EngineInsert& old : old_inserts) {
        // What is left was deleted from the chain or replaced by a new node above. retire_insert
        // takes over the entry and yields the node id for removal.
        removed.push_back(retire_insert(std::move(old), false));
        changed = true;
    }
    return changed;
}

} // namespace orvella::engine
