/*
 * Describes what automation can control on tracks, the master and clips: it lists the available
 * targets and resolves each one to a name, range and, where known, a current value. Built-in
 * processors are answered from their descriptors, while hosted plug-ins are asked through the
 * instance the engine has loaded, with fallbacks when there is none. A plug-in parameter's id
 * travels as decimal text in the target: the listing functions write it and parse_plugin_param_id
 * reads it back. Names and ranges of plug-in parameters on a chain are kept in a cache owned by
 * the caller, but current values are read afresh.
 */
#include "orvella/ui/timeline/automation_targets.hpp"

#include "orvella/core/hash_mix.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace orvella::ui {

namespace {

// Counted for each plug-in separately, not for the whole track.
constexpr std::size_t k_max_plugin_targets = 200;

/** An effect's parameter as the lanes name it; a template, since French
    sets a space before the colon. */
std::string joined(std::string_view effect, std::string_view param) {
    return editors::fill_placeholders(editors::tr("{effect}: {param}"),
                                      {{"effect", std::string(effect)}, {"param", std::string(param)}});
}

// Shared by track volume, sends and master volume, so all three use the same range of -60 to 12.
AutomationTargetInfo level_info(std::string name, std::optional<float> value) {
    AutomationTargetInfo info;
    info.kind = TargetKind::Level;
    info.name = std::move(name);
    info.value = value;
    info.min = -60.0f;
    info.max = 12.0f;
    return info;
}

/** The built-in description, or none when the effect key is not a built-in
    processor; "?" when it is one without that parameter. */
std::optional<AutomationTargetInfo> builtin_info(const Insert& insert, const AutomationTarget& target) {
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(insert.effect);
    if (descriptor == nullptr) {
        return std::nullopt;
    }
    const auto spec = std::find_if(descriptor->params.begin(), descriptor->params.end(),
                                   [&](const dsp::ParamSpec& s) { return s.id == target.param; });
    if (spec == descriptor->params.end()) {
        // A filled optional holding a default info, not nullopt: callers take nullopt to mean a
        // hosted plug-in and would go on to look for one.
        return AutomationTargetInfo{};
    }
    AutomationTargetInfo info;
    info.kind = TargetKind::BuiltinParam;
    // Points into the processor's descriptor; the info does not own the spec.
    info.spec = &*spec;
    info.name = joined(editors::tr(descriptor->name), editors::tr(spec->name));
    info.min = spec->min;
    info.max = spec->max;
    info.log_scale = param_log_scale(*spec);
    // An insert stores a parameter only once it has a value of its own, so a missing entry means
    // the default.
    const auto stored = insert.params.find(spec->id);
    info.value = stored != insert.params.end() ? stored->second : spec->default_value;
    return info;
}

// Falls back to the effect key itself when there is no engine or the scan database does not list
// the plug-in.
std::string plugin_name(engine::Engine* engine, const std::string& effect) {
    if (engine != nullptr) {
        if (const plugins::PluginDescriptor* found = plugins::find_plugin(engine->plugins.scan_database, effect)) {
            return found->name;
        }
    }
    return effect;
}

/** Name and range of a hosted plug-in's parameter: the plug-in's own when
    it is loaded and has the parameter, else the identifier over 0 … 1. */
AutomationTargetInfo hosted_info(const std::string& name, plugins::PluginInstance* instance,
                                 std::optional<std::uint32_t> id, const std::string& identifier) {
    AutomationTargetInfo info;
    // Without an instance or a numeric id there is nothing to search, and the default range stays.
    if (instance != nullptr && id) {
        for (const plugins::ParamDesc& param : instance->params()) {
            if (param.id == *id) {
                info.name = joined(name, param.name);
                info.min = static_cast<float>(param.min);
                info.max = static_cast<float>(param.max);
                return info;
            }
        }
    }
    info.name = joined(name, identifier);
    return info;
}

const Insert* find_in_chain(const std::vector<Insert>& chain, std::uint64_t id) {
    // Searches the flattened chain, so the insert need not be one of the vector's own elements.
    for (const Insert* insert : flatten_inserts(chain)) {
        if (insert->id == id) {
            return insert;
        }
    }
    return nullptr;
}

plugins::PluginInstance* loaded_plugin(engine::Engine* engine, ChainOwner owner, std::uint64_t insert) {
    return engine != nullptr ? engine->plugin_instance(owner, insert) : nullptr;
}

TargetSources sources_of(Document& document) {
    // A document without an engine gives a null handle, which the helpers here answer with
    // fallback names and ranges.
    return {document.project(), document.engine ? document.engine->handle() : nullptr};
}

} // namespace

// Equal keys must give equal hashes. Two Gain targets that differ only in a leftover id are the
// same target, so hashing that id would make lookups miss.
std::size_t PluginParamKeyHash::operator()(const PluginParamKey& key) const noexcept {
    std::size_t h = std::hash<std::uint64_t>{}(key.track);
    const auto mix = [&h](std::size_t v) { hash_mix(h, v); };
    mix(static_cast<std::size_t>(key.target.kind));
    // Only the fields that take part in target equality may be hashed.
    if (key.target.kind == AutomationTarget::Kind::Send || key.target.kind == AutomationTarget::Kind::Param) {
        mix(std::hash<std::uint64_t>{}(key.target.id));
    }
    if (key.target.kind == AutomationTarget::Kind::Param) {
        mix(std::hash<std::string>{}(key.target.param));
    }
    return h;
}

// The whole text must be a decimal number that fits 32 bits: "42" and "+42" give 42, while "",
// "12a" and "4294967296" give none. A plug-in parameter that fails here is still named, by its raw
// text.
std::optional<std::uint32_t> parse_plugin_param_id(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars takes no sign for unsigned types, so "-1" and "+-1" fail here.
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool param_log_scale(const dsp::ParamSpec& spec) noexcept {
    // The test for a positive minimum comes first because it guards the division, and a
    // logarithmic scale cannot start at zero. 20 to 20000 Hz has a ratio of 1000 and qualifies; 1
    // to 10 ms has a ratio of 10 and stays linear.
    return spec.min > 0.0f && spec.max / spec.min >= 20.0f &&
           (spec.unit == "s" || spec.unit == "Hz" || spec.unit == "ms");
}

AutomationTargetInfo track_target_info(PluginParamCache& cache, const TargetSources& sources, const Track& track,
                                       const AutomationTarget& target) {
    switch (target.kind) {
    case AutomationTarget::Kind::Gain: return level_info(std::string(editors::tr("Volume")), track.gain_db);
    case AutomationTarget::Kind::Pan: {
        AutomationTargetInfo info;
        info.kind = TargetKind::Pan;
        info.name = editors::tr("Pan");
        info.value = track.pan;
        // Only the minimum is set; the maximum keeps the default of 1, as it does for Mute.
        info.min = -1.0f;
        return info;
    }
    case AutomationTarget::Kind::Mute: {
        AutomationTargetInfo info;
        info.kind = TargetKind::Toggle;
        info.name = editors::tr("Mute");
        info.value = track.mute ? 1.0f : 0.0f;
        return info;
    }
    case AutomationTarget::Kind::Send: {
        // For a send, the target's id is the receiving track's id, not the id of an insert.
        const Track* receiver = sources.project.track(target.id);
        const std::string name = editors::fill_placeholders(editors::tr("Send → {name}"),
                                                            {{"name", receiver != nullptr ? receiver->name : "?"}});
        const auto send = std::find_if(track.sends.begin(), track.sends.end(),
                                       [&](const TrackSend& s) { return s.target == target.id; });
        // A lane can outlast its send; it then still gets a name and reads as 0 dB.
        return level_info(name, send != track.sends.end() ? send->gain_db : 0.0f);
    }
    case AutomationTarget::Kind::Param:
        // The track's id goes in twice: once for the cache key and once as the chain owner under
        // which the engine finds the plug-in.
        return insert_param_info(cache, sources, {track.id, ChainOwner::track(track.id)}, track.inserts, target);
    }
    return {};
}

// Built-in parameters are resolved directly and never enter the cache. For a plug-in, the name and
// range come from the cache, and the current value is added from the running instance afterwards.
AutomationTargetInfo insert_param_info(PluginParamCache& cache, const TargetSources& sources, ChainPlace place,
                                       const std::vector<Insert>& chain, const AutomationTarget& target) {
    if (target.kind != AutomationTarget::Kind::Param) {
        return {};
    }
    const Insert* insert = find_in_chain(chain, target.id);
    if (insert == nullptr) {
        return {};
    }
    if (auto builtin = builtin_info(*insert, target)) {
        return std::move(*builtin);
    }
    plugins::PluginInstance* instance = loaded_plugin(sources.engine, place.chain, insert->id);
    const std::optional<std::uint32_t> id = parse_plugin_param_id(target.param);
    const PluginParamKey key{place.track, target};
    auto cached = cache.find(key);
    // An entry made before the plug-in was loaded holds only the fallback name and range, so it is
    // dropped once an instance exists. An entry made from a loaded plug-in is kept if the instance
    // later goes away, so the lane keeps its real name and range.
    if (cached != cache.end() && !cached->second.loaded && instance != nullptr) {
        cache.erase(cached);
        // Erasing invalidates the iterator; resetting it also sends the code into the branch that
        // fills the entry again.
        cached = cache.end();
    }
    if (cached == cache.end()) {
        CachedPluginParam entry{hosted_info(plugin_name(sources.engine, insert->effect), instance, id, target.param),
                                instance != nullptr};
        cached = cache.emplace(key, std::move(entry)).first;
    }
    // A copy, so the value written below does not end up in the cache and go stale there.
    AutomationTargetInfo info = cached->second.info;
    if (instance != nullptr && id) {
        // The parameter may have no value to report; the info then keeps its name and range
        // without one.
        if (const std::optional<double> value = instance->param_value(*id)) {
            info.value = static_cast<float>(*value);
            info.value_text = instance->value_text(*id, *value);
        }
    }
    return info;
}

// Uses no cache: a plug-in's parameter list is walked on each call.
AutomationTargetInfo master_target_info(const TargetSources& sources, const AutomationTarget& target) {
    const Master& master = sources.project.master;
    if (target.kind == AutomationTarget::Kind::Gain) {
        return level_info(std::string(editors::tr("Volume")), master.gain_db);
    }
    if (target.kind != AutomationTarget::Kind::Param) {
        return {};
    }
    const Insert* insert = find_in_chain(master.inserts, target.id);
    if (insert == nullptr) {
        return {};
    }
    if (auto builtin = builtin_info(*insert, target)) {
        return std::move(*builtin);
    }
    return hosted_info(plugin_name(sources.engine, insert->effect),
                       loaded_plugin(sources.engine, ChainOwner::master(), insert->id),
                       parse_plugin_param_id(target.param), target.param);
}

AutomationTargetInfo track_target_info(TimelineView& view, Document& document, const Track& track,
                                       const AutomationTarget& target) {
    return track_target_info(view.plugin_param_cache, sources_of(document), track, target);
}

AutomationTargetInfo insert_param_info(TimelineView& view, Document& document, ChainPlace place,
                                       const std::vector<Insert>& chain, const AutomationTarget& target) {
    return insert_param_info(view.plugin_param_cache, sources_of(document), place, chain, target);
}

AutomationTargetInfo master_target_info(Document& document, const AutomationTarget& target) {
    return master_target_info(sources_of(document), target);
}

// `values` are the insert's stored parameters; only the "eq" rules look at them, and other effects
// are judged by name alone.
bool param_offered_for_automation(std::string_view effect, const std::map<std::string, float>& values,
                                  std::string_view name) {
    if (effect == "eq") {
        if (name == "solo") {
            return false;
        }
        // Splits a band parameter: "b3_freq" has its underscore at 2, giving band "3" and suffix
        // "freq", and the switch looked up is "b3_used". A name without an underscore, such as
        // "bypass", is not a band parameter and is offered.
        const std::size_t underscore = name.find('_', 1);
        if (name.empty() || name.front() != 'b' || underscore == std::string_view::npos) {
            return true;
        }
        const std::string_view band = name.substr(1, underscore - 1);
        const std::string_view suffix = name.substr(underscore + 1);
        std::string used = "b";
        used += band;
        used += "_used";
        const auto switch_value = values.find(used);
        // A band whose switch is not stored counts as unused. The negated comparison also turns
        // away a value that is not a number.
        if (switch_value == values.end() || !(switch_value->second >= 0.5f)) {
            return false;
        }
        // A list of what is allowed, so other band parameters, including the "used" switch itself,
        // are not offered even on a band in use.
        static constexpr std::array<std::string_view, 8> k_band_params{"q",      "freq",   "gain",   "range",
                                                                       "thresh", "bypass", "attack", "release"};
        return std::find(k_band_params.begin(), k_band_params.end(), suffix) != k_band_params.end();
    }
    if (effect == "mb_comp") {
        return name != "solo";
    }
    if (effect == "limiter" || effect == "maximizer") {
        return name != "compare";
    }
    if (effect == "vocals" || effect == "mastering") {
        // A dot anywhere in the name rules the parameter out, whatever stands around it.
        return name.find('.') == std::string_view::npos && name != "assisted" && name != "compare" &&
               name != "order";
    }
    return true;
}

namespace {

/** The targets one insert of a chain offers: the offered parameters of a
    built-in processor, or the first 200 visible, writable parameters of
    the plug-in the engine has loaded there. */
void append_insert_targets(engine::Engine* engine, ChainOwner owner, const Insert& insert,
                           std::vector<AutomationTarget>& targets) {
    // A built-in effect is settled here without the engine, so its parameters are listed even when
    // none is running.
    if (const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(insert.effect)) {
        for (const dsp::ParamSpec& spec : descriptor->params) {
            if (param_offered_for_automation(insert.effect, insert.params, spec.id)) {
                targets.push_back(AutomationTarget::param_of(insert.id, spec.id));
            }
        }
        return;
    }
    plugins::PluginInstance* instance = loaded_plugin(engine, owner, insert.id);
    if (instance == nullptr) {
        return;
    }
    std::size_t offered = 0;
    for (const plugins::ParamDesc& param : instance->params()) {
        // Skipped parameters do not count towards the limit.
        if (param.hidden || param.read_only) {
            continue;
        }
        // Written as plain decimal digits, the form parse_plugin_param_id reads back.
        targets.push_back(AutomationTarget::param_of(insert.id, std::to_string(param.id)));
        if (++offered == k_max_plugin_targets) {
            break;
        }
    }
}

} // namespace

std::vector<AutomationTarget> track_automation_targets(engine::Engine* engine, const Track& track) {
    std::vector<AutomationTarget> targets{AutomationTarget::gain()};
    // A VCA track offers volume alone; its sends and inserts are not looked at.
    if (track.kind == TrackKind::Vca) {
        return targets;
    }
    targets.push_back(AutomationTarget::pan());
    targets.push_back(AutomationTarget::mute());
    // Keeps a fixed order: volume, pan, mute, then sends and inserts in the order the track stores
    // them.
    for (const TrackSend& send : track.sends) {
        targets.push_back(AutomationTarget::send(send.target));
    }
    for (const Insert& insert : track.inserts) {
        append_insert_targets(engine, ChainOwner::track(track.id), insert, targets);
    }
    return targets;
}

std::vector<AutomationTarget> master_automation_targets(engine::Engine* engine, const Master& master) {
    std::vector<AutomationTarget> targets;
    for (const Insert& insert : master.inserts) {
        // Monitor inserts offer nothing to automate.
        if (!insert.monitor) {
            append_insert_targets(engine, ChainOwner::master(), insert, targets);
        }
    }
    return targets;
}

// Builds one group per insert of the flattened chain, except "parallel" ones, pairing each
// parameter with its target and current value.
std::vector<ClipAutomationGroup> clip_automation_groups(engine::Engine* engine, const Clip& clip) {
    std::vector<ClipAutomationGroup> groups;
    for (const Insert* insert : flatten_inserts(clip.inserts)) {
        if (insert->effect == "parallel") {
            continue;
        }
        // The reference holds only until the next emplace_back, so the group must be filled within
        // this pass of the loop.
        ClipAutomationGroup& group = groups.emplace_back();
        if (const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(insert->effect)) {
            group.text = editors::tr(descriptor->name);
            for (const dsp::ParamSpec& spec : descriptor->params) {
                const auto stored = insert->params.find(spec.id);
                group.params.push_back({std::string(editors::tr(spec.name)),
                                        AutomationTarget::param_of(insert->id, spec.id),
                                        stored != insert->params.end() ? stored->second : spec.default_value});
            }
            continue;
        }
        group.text = plugin_name(engine, insert->effect);
        plugins::PluginInstance* instance = loaded_plugin(engine, ChainOwner::clip(clip.id), insert->id);
        // The group is already in the list, so a plug-in that is not loaded still appears by name,
        // with no parameters.
        if (instance == nullptr) {
            continue;
        }
        for (const plugins::ParamDesc& param : instance->params()) {
            if (param.hidden || param.read_only) {
                continue;
            }
            // A parameter that reports no value is listed with the plug-in's default.
            const double value = instance->param_value(param.id).value_or(param.default_value);
            group.params.push_back(
                {param.name, AutomationTarget::param_of(insert->id, std::to_string(param.id)), static_cast<float>(value)});
        }
    }
    return groups;
}

std::vector<AutomationTarget> track_automation_targets(Document& document, const Track& track) {
    return track_automation_targets(document.engine ? document.engine->handle() : nullptr, track);
}

} // namespace orvella::ui
