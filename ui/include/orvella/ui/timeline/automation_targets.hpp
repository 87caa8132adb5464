#pragma once
/** What a track or the master can automate: the description of one
    automation target (AutomationTargetInfo: name, value range, logarithmic
    flag, the value now and the plug-in's own text for it), the list of
    targets a track offers in its menus, and which parameters of a built-in
    effect are offered at all.

    The descriptions are asked per lane per frame by the timeline, the lane
    headers, the master lanes, the automation editor and the lane painters;
    the list is built while a target menu is open. Both only read the
    project. Hosted plug-ins are asked through their main-thread interface;
    the name and range of a track's or clip's plug-in parameter are kept in
    the view's `plugin_param_cache`.

    Threads: [ui] only. */

#include <orvella/core/project.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvella::dsp {
struct ParamSpec;
}
namespace orvella::engine {
class Engine;
}

namespace orvella::ui {

class Document;
struct TimelineView;

/** How a target's values are shown and mapped. Level: volume and sends,
    −60 … +12 dB on the fader law; Pan: −1 … +1; Toggle: mute, 0 … 1;
    BuiltinParam: a built-in processor's parameter (with its ParamSpec);
    Other: a hosted plug-in's parameter, or a target that cannot be resolved. */
enum class TargetKind : std::uint8_t { Level, Pan, Toggle, BuiltinParam, Other };

/** The description of one automation target, filled whole by each of the
    describing functions below; the caller owns it. The default value is the
    description of a target that cannot be resolved: "?", Other, 0 … 1. */
struct AutomationTargetInfo {
    TargetKind kind = TargetKind::Other;
    /** The built-in parameter's record (BuiltinParam only); it lives as long
        as the process. */
    const dsp::ParamSpec* spec = nullptr;
    std::string name = "?";
    /** The hosted plug-in's own text for the current value. */
    std::optional<std::string> value_text{};
    /** The controlled value now, when known. */
    std::optional<float> value{};
    float min = 0.0f;
    float max = 1.0f;
    bool log_scale = false;

    friend bool operator==(const AutomationTargetInfo&, const AutomationTargetInfo&) = default;
};

/** The key of `plugin_param_cache`: the track a chain belongs to and the target. */
struct PluginParamKey {
    std::uint64_t track = 0;
    AutomationTarget target{};
    friend bool operator==(const PluginParamKey&, const PluginParamKey&) = default;
};

struct PluginParamKeyHash {
    std::size_t operator()(const PluginParamKey& key) const noexcept;
};

/** A cached name and range, and whether the plug-in was loaded when they
    were read. An entry made while the plug-in was still loading (the
    fallback "{plugin}: {id}", 0 … 1) is read again once it has loaded, so a
    lane described early does not keep a range the plug-in does not have. */
struct CachedPluginParam {
    AutomationTargetInfo info{};
    bool loaded = false;
};

using PluginParamCache = std::unordered_map<PluginParamKey, CachedPluginParam, PluginParamKeyHash>;

/** Where an insert chain lives, for a description of one of its parameters:
    the track it belongs to (the cache key; a clip's chain belongs to the
    clip's track) and the chain's place for finding its loaded plug-ins. */
struct ChainPlace {
    std::uint64_t track = 0;
    ChainOwner chain = ChainOwner::master();
};

/** What the descriptions read besides the project: the engine that holds
    the loaded plug-ins and its scan database (null: nothing is loaded, and
    plug-ins are named by their effect key). */
struct TargetSources {
    const Project& project;
    engine::Engine* engine = nullptr;
};

/** A hosted plug-in's parameter identifier as a number: decimal digits with
    one optional leading "+", at most 4294967295; none otherwise.  [any] */
std::optional<std::uint32_t> parse_plugin_param_id(std::string_view text) noexcept;

/** Whether a built-in parameter's range is drawn logarithmically: a time
    ("s", "ms") or frequency ("Hz") range above 0 whose maximum is at least
    20 times its minimum.  [any] */
bool param_log_scale(const dsp::ParamSpec& spec) noexcept;

/** The description of a target of a track: "Volume", "Pan", "Mute",
    "Send → {name}" ("?" for a track that is gone; value 0 without such a
    send) or a parameter of the track's chain.  [ui] */
AutomationTargetInfo track_target_info(PluginParamCache& cache, const TargetSources& sources, const Track& track,
                                       const AutomationTarget& target);
AutomationTargetInfo track_target_info(TimelineView& view, Document& document, const Track& track,
                                       const AutomationTarget& target);

/** The description of a Param target within `chain` (searched in pre-order,
    parallel branches included): a built-in parameter ("{effect}: {param}",
    its range, logarithmic for time and frequency ranges of ratio 20 or
    more, its stored value), or a hosted plug-in's ("{plugin}: {param}" and
    its range once loaded, else "{plugin}: {id}" and 0 … 1, with the value
    and the plug-in's text whenever it is loaded). Any other target: "?".  [ui] */
AutomationTargetInfo insert_param_info(PluginParamCache& cache, const TargetSources& sources, ChainPlace place,
                                       const std::vector<Insert>& chain, const AutomationTarget& target);
AutomationTargetInfo insert_param_info(TimelineView& view, Document& document, ChainPlace place,
                                       const std::vector<Insert>& chain, const AutomationTarget& target);

/** The description of a target of the master: "Volume", or a parameter of
    the master chain (never cached, no value for a plug-in); Pan, Mute and
    Send give "?".  [ui] */
AutomationTargetInfo master_target_info(const TargetSources& sources, const AutomationTarget& target);
AutomationTargetInfo master_target_info(Document& document, const AutomationTarget& target);

/** Whether a parameter of an insert of effect `effect` is offered as an
    automation target, given the insert's current values by name. The
    built-in EQ hides "solo" and the parameters of bands not in use, the
    multiband compressor "solo", the limiters "compare", the two chains
    their stages' parameters and "assisted", "compare" and "order".  [any] */
bool param_offered_for_automation(std::string_view effect, const std::map<std::string, float>& values,
                                  std::string_view name);

/** The targets a track offers, in menu order: Gain (a VCA: only Gain), Pan
    and Mute; one Send per send; then, insert by insert of the track's own
    chain (branches not visited), the offered parameters of a built-in
    processor or the first 200 visible, writable parameters of a loaded
    plug-in. An insert whose plug-in is not loaded offers nothing.  [ui] */
std::vector<AutomationTarget> track_automation_targets(engine::Engine* engine, const Track& track);
std::vector<AutomationTarget> track_automation_targets(Document& document, const Track& track);

/** One parameter of a clip's effect as the clip automation menu lists it:
    its text, its target (always Param) and its value now. */
struct ClipAutomationParam {
    std::string text{};
    AutomationTarget target{};
    float value = 0.0f;
};

/** One effect of a clip with its parameters in the effect's order. */
struct ClipAutomationGroup {
    std::string text{};
    std::vector<ClipAutomationParam> params{};
};

/** The clip's effects in pre-order (branches included, the "parallel"
    containers left out), each with every parameter of a built-in processor
    (the stored value, else the default) or the visible, writable
    parameters of the plug-in the engine has loaded for it (its present
    value, else its default; an effect not loaded has none). A plug-in is
    named as the scan database names it, else by its key.  [ui] */
std::vector<ClipAutomationGroup> clip_automation_groups(engine::Engine* engine, const Clip& clip);

/** The master parameters that can get a lane, in chain order: the offered
    parameters of built-in processors and the first 200 visible, writable
    parameters of each plug-in the engine has loaded; monitor-only inserts
    and inserts the engine does not know offer nothing.  [ui] */
std::vector<AutomationTarget> master_automation_targets(engine::Engine* engine, const Master& master);

} // namespace orvella::ui
