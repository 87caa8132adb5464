// Automation curves: which targets automation drives, the cells the curves
// write, the VCA gain folded into its members, and the table the audio
// thread plays. The table is rebuilt and sent at every update.

#include "graph_update.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::engine {

std::size_t TargetKeyHash::operator()(const TargetKey& key) const noexcept {
    std::size_t h = std::hash<std::uint64_t> {}(static_cast<std::uint64_t>(key.owner.kind) << 56 ^ key.owner.id);
    h = h * 31 + static_cast<std::size_t>(key.target.kind);
    // Fields a kind does not use take no part, as in target equality.
    if (key.target.kind == AutomationTarget::Kind::Send || key.target.kind == AutomationTarget::Kind::Param)
        h = h * 31 + std::hash<std::uint64_t> {}(key.target.id);
    if (key.target.kind == AutomationTarget::Kind::Param)
        h = h * 31 + std::hash<std::string> {}(key.target.param);
    return h;
}

void TargetCell::write(float value) const {
    switch (rule) {
    case CellRule::Direct: store(cell, value); break;
    case CellRule::WithVcaOffset: store(cell, value + offset); break;
    case CellRule::FromDecibels: store(cell, std::pow(10.0f, value / 20.0f)); break;
    }
}

std::optional<std::uint32_t> parse_param_id(std::string_view name) noexcept {
    if (!name.empty() && name.front() == '+')
        name.remove_prefix(1);
    if (name.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

EngineChannel* Engine::strip(ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Master: return &master;
    case ChainOwner::Kind::Track: {
        const auto it = tracks.find(owner.id);
        return it == tracks.end() ? nullptr : &it->second.strip;
    }
    case ChainOwner::Kind::Clip:
        for (auto& [id, state] : tracks)
            if (const auto c = state.clip_strips.find(owner.id); c != state.clip_strips.end())
                return &c->second.strip;
        return nullptr;
    }
    return nullptr;
}

std::vector<EngineInsert>* Engine::chain(ChainOwner owner, std::uint64_t insert_id) {
    if (owner.kind == ChainOwner::Kind::Master) {
        const bool in_master = std::any_of(master.inserts.begin(), master.inserts.end(),
                                           [&](const EngineInsert& e) { return e.insert_id == insert_id; });
        return in_master ? &master.inserts : &monitor.inserts;
    }
    EngineChannel* channel = strip(owner);
    return channel ? &channel->inserts : nullptr;
}

std::optional<TargetCell> Engine::target_cell(const Project& project, ChainOwner owner,
                                              const AutomationTarget& target) {
    using Kind = AutomationTarget::Kind;
    float offset = 0.0f;
    if (owner.kind == ChainOwner::Kind::Track)
        if (const Track* track = project.track(owner.id); track && track->vca)
            if (const Track* vca = project.track(*track->vca))
                offset = vca->gain_db;

    switch (target.kind) {
    case Kind::Gain:
    case Kind::Pan:
    case Kind::Mute: {
        EngineChannel* s = strip(owner);
        if (s == nullptr)
            return std::nullopt;
        if (target.kind == Kind::Gain)
            return TargetCell { s->cells.gain_db, CellRule::WithVcaOffset, offset, s->cells.gain_knots };
        if (target.kind == Kind::Pan)
            return TargetCell { s->cells.pan, CellRule::Direct, 0.0f, s->cells.pan_knots };
        return TargetCell { s->cells.mute_automation, CellRule::Direct, 0.0f };
    }
    case Kind::Send: {
        if (owner.kind != ChainOwner::Kind::Track)
            return std::nullopt;
        const auto it = tracks.find(owner.id);
        if (it == tracks.end())
            return std::nullopt;
        for (const SendState& send : it->second.sends)
            if (send.target == target.id)
                return TargetCell { send.gain, CellRule::FromDecibels, 0.0f, send.knots };
        return std::nullopt;
    }
    case Kind::Param: {
        std::vector<EngineInsert>* inserts = chain(owner, target.id);
        if (inserts == nullptr)
            return std::nullopt;
        const auto entry = std::find_if(inserts->begin(), inserts->end(),
                                        [&](const EngineInsert& e) { return e.insert_id == target.id; });
        if (entry == inserts->end())
            return std::nullopt;
        if (const dsp::ProcessorDescriptor* d = dsp::find_descriptor(entry->effect)) {
            const auto spec = std::find_if(d->params.begin(), d->params.end(),
                                           [&](const dsp::ParamSpec& p) { return p.id == target.param; });
            const auto index = static_cast<std::size_t>(spec - d->params.begin());
            if (spec == d->params.end() || index >= entry->handle.params.size())
                return std::nullopt;
            const ChunkCurveCell knots
                = index < entry->handle.param_knots.size() ? entry->handle.param_knots[index] : nullptr;
            return TargetCell { entry->handle.params[index], CellRule::Direct, 0.0f, knots };
        }
        const std::optional<std::uint32_t> id = parse_param_id(target.param);
        if (!id || !entry->handle.automation)
            return std::nullopt;
        const std::size_t slot
            = entry->slot_of_param.try_emplace(*id, entry->slot_of_param.size()).first->second;
        if (slot >= k_automation_slots)
            return std::nullopt;
        AutomationSlot& s = (*entry->handle.automation)[slot];
        s.param.store(*id, std::memory_order_relaxed);
        // Published after the id, so a node that sees the slot on reads its id.
        s.enabled.store(true, std::memory_order_release);
        return TargetCell { s.value, CellRule::Direct, 0.0f };
    }
    }
    return std::nullopt;
}

const BoolCell& Engine::live_value_entry(const TargetKey& key) {
    auto it = live_values.find(key);
    if (it == live_values.end())
        it = live_values.emplace(key, make_cell(false)).first;
    return it->second;
}

} // namespace orvella::engine

namespace orvella::engine::detail {

using SharedPoints = Engine::SharedPoints;

namespace {

bool active(const AutomationLane& lane) { return lane.enabled && !lane.points.empty(); }

const AutomationLane* first_active_gain(const std::vector<AutomationLane>& lanes) {
    for (const AutomationLane& lane : lanes)
        if (lane.target.kind == AutomationTarget::Kind::Gain && active(lane))
            return &lane;
    return nullptr;
}

bool has_effects(const Clip& clip) { return !clip.inserts.empty() && !clip.notes; }

/** The VCA gain lane that drives a track, when its VCA automates gain. */
const AutomationLane* vca_gain_lane(const Project& project, const Track& track) {
    if (!track.vca)
        return nullptr;
    const Track* vca = project.track(*track.vca);
    if (vca == nullptr || vca->automation_mode == AutomationMode::Off)
        return nullptr;
    return first_active_gain(vca->automation);
}

// The insert whose parameter a lane drives, or null for any other target.
const EngineInsert* param_insert(Engine& e, ChainOwner owner, const AutomationTarget& target) {
    if (target.kind != AutomationTarget::Kind::Param)
        return nullptr;
    const std::vector<EngineInsert>* inserts = e.chain(owner, target.id);
    if (inserts == nullptr)
        return nullptr;
    const auto entry = std::find_if(inserts->begin(), inserts->end(),
                                    [&](const EngineInsert& i) { return i.insert_id == target.id; });
    return entry == inserts->end() ? nullptr : &*entry;
}

// The range of the built-in parameter a lane drives, or null for any other
// target.
const dsp::ParamSpec* param_range(Engine& e, ChainOwner owner, const AutomationTarget& target) {
    const EngineInsert* entry = param_insert(e, owner, target);
    const dsp::ProcessorDescriptor* d = entry == nullptr ? nullptr : dsp::find_descriptor(entry->effect);
    if (d == nullptr)
        return nullptr;
    const auto spec = std::find_if(d->params.begin(), d->params.end(),
                                   [&](const dsp::ParamSpec& p) { return p.id == target.param; });
    return spec == d->params.end() ? nullptr : &*spec;
}

// The hosted plug-in whose parameter a lane drives, or null for any other
// target.
const PluginPart* plugin_part(Engine& e, ChainOwner owner, const AutomationTarget& target) {
    const EngineInsert* entry = param_insert(e, owner, target);
    return entry == nullptr || !entry->plugin ? nullptr : &*entry->plugin;
}

// The range a lane's values are held to: a built-in's parameter's, a hosted
// plug-in's own, or none.
struct LaneRange {
    const dsp::ParamSpec* spec = nullptr;
    const PluginPart* plugin = nullptr;
    std::uint32_t param = 0;

    float operator()(float value) const {
        if (spec != nullptr)
            return dsp::clamp_to_range(*spec, value);
        if (plugin != nullptr)
            return static_cast<float>(plugin->held(param, static_cast<double>(value)));
        return value;
    }
    bool holds() const { return spec != nullptr || plugin != nullptr; }
};

LaneRange lane_range(Engine& e, ChainOwner owner, const AutomationTarget& target) {
    LaneRange range { param_range(e, owner, target), nullptr, 0 };
    if (range.spec == nullptr)
        if (const PluginPart* part = plugin_part(e, owner, target))
            if (const std::optional<std::uint32_t> id = parse_param_id(target.param)) {
                range.plugin = part;
                range.param = *id;
            }
    return range;
}

// Whether the node of a target ramps to a new value across the chunk: the
// strips' gain and pan, the sends, and a built-in's continuous parameters.
// A mute, a switch, a choice and a hosted plug-in's parameter step at the
// chunk's start instead.
bool ramps_across_chunk(const AutomationTarget& target, const dsp::ParamSpec* range) {
    switch (target.kind) {
    case AutomationTarget::Kind::Gain:
    case AutomationTarget::Kind::Pan:
    case AutomationTarget::Kind::Send: return true;
    case AutomationTarget::Kind::Param: return range != nullptr && !range->is_switch() && !range->is_choice();
    case AutomationTarget::Kind::Mute: return false;
    }
    return false;
}

// The largest move between two knots of a straight stretch: 1/144 of the
// target's range, 1 dB of a gain or a send, whose curve the node ramps as
// a gain (a straight line there bends in dB by about 0.015 dB at most).
float knot_step(const AutomationTarget& target, const dsp::ParamSpec* range) {
    float low = 0.0f, high = 0.0f;
    if (range != nullptr) {
        low = range->min;
        high = range->max;
    } else {
        const AutomationValueRange r = automation_value_range(target.kind);
        low = r.min;
        high = r.max;
    }
    const float step = (high - low) / 144.0f;
    return step > 0.0f && std::isfinite(step) ? step : 1.0f;
}

// Whether a target's curve is in dB and its node ramps the gain a value
// stands for: the strips' gain, the sends, and a built-in's parameter in dB
// (the utility's gain). A built-in that ramps such a parameter in dB is
// followed as closely, through a few more knots.
bool in_decibels(const AutomationTarget& target, const dsp::ParamSpec* range) {
    switch (target.kind) {
    case AutomationTarget::Kind::Gain:
    case AutomationTarget::Kind::Send: return true;
    case AutomationTarget::Kind::Param: return range != nullptr && range->unit == "dB";
    case AutomationTarget::Kind::Pan:
    case AutomationTarget::Kind::Mute: return false;
    }
    return false;
}

// The knots a ramping target's node follows; none for any other.
ChunkCurveCell knots_for(const TargetCell& cell, const AutomationTarget& target, const dsp::ParamSpec* range) {
    return ramps_across_chunk(target, range) ? cell.knots : nullptr;
}

// Points come from the file as they were stored; far outside a parameter's
// range many processors, built in or hosted, put out NaN or infinity, so the
// copies the audio thread plays hold values brought into the range.
// A hosted plug-in's lane whose range held a point is told once, by its
// first held point, for the renders to name.
void clamp_values(std::vector<AutomationPoint>& points, const LaneRange& range, Engine& e, std::uint64_t insert_id) {
    if (!range.holds())
        return;
    bool told = range.plugin == nullptr;
    for (AutomationPoint& point : points) {
        const float given = point.value;
        point.value = range(given);
        if (!told && !(point.value == given)) {
            e.plugins.held_values.push_back(range.plugin->told(insert_id, range.param, static_cast<double>(given),
                                                               static_cast<double>(point.value), true));
            told = true;
        }
    }
}

// Whether a cached copy is what clamping the lane's points would give, so an
// unchanged lane is recognised without copying its points.
bool same_clamped(const std::vector<AutomationPoint>& cached, const std::vector<AutomationPoint>& points,
                  const LaneRange& range) {
    if (!range.holds())
        return cached == points;
    return std::equal(cached.begin(), cached.end(), points.begin(), points.end(),
                      [&](const AutomationPoint& c, AutomationPoint p) {
                          p.value = range(p.value);
                          return c == p;
                      });
}

} // namespace

void collect_targets(GraphUpdate& u) {
    const Project& p = u.project;
    auto add = [&](ChainOwner owner, const std::vector<AutomationLane>& lanes) {
        for (const AutomationLane& lane : lanes)
            if (active(lane))
                u.automated.insert({ owner, lane.target });
    };
    if (p.master.automation_mode != AutomationMode::Off)
        add(ChainOwner::master(), p.master.automation);
    for (const auto& entry : p.tracks) {
        const Track& track = *entry;
        if (track.automation_mode == AutomationMode::Off)
            continue;
        add(ChainOwner::track(track.id), track.automation);
        for (const Clip& clip : track.clips)
            if (has_effects(clip))
                add(ChainOwner::clip(clip.id), clip.automation);
    }
    for (const auto& entry : p.tracks)
        if (vca_gain_lane(p, *entry) != nullptr)
            u.automated.insert({ ChainOwner::track(entry->id), AutomationTarget::gain() });
    for (const auto& [key, flag] : u.engine.live_values)
        if (load(flag))
            u.held.insert(key);
    for (const TargetSet* set : { &u.automated, &u.held })
        for (const TargetKey& key : *set)
            if (key.target.kind == AutomationTarget::Kind::Param)
                u.driven_params.insert({ static_cast<int>(key.owner.kind), key.owner.id, key.target.id });
}

void bind_curves(GraphUpdate& u) {
    Engine& e = u.engine;
    const Project& p = u.project;
    const double ratio
        = static_cast<double>(e.stream_rate) / static_cast<double>(e.project_rate == 0 ? 1 : e.project_rate);
    AutomationTable table;
    // Unchanged lanes keep the shared point lists they were sent with, so an
    // update copies no points.
    std::unordered_map<TargetKey, SharedPoints, TargetKeyHash> cache = std::move(e.curve_cache);
    e.curve_cache.clear();
    auto shared_points = [&](const TargetKey& key, std::vector<AutomationPoint> points) {
        const auto hit = cache.find(key);
        SharedPoints shared = hit != cache.end() && *hit->second == points
            ? hit->second
            : std::make_shared<const std::vector<AutomationPoint>>(std::move(points));
        e.curve_cache.insert_or_assign(key, shared);
        return shared;
    };

    auto bind = [&](ChainOwner owner, const std::vector<AutomationLane>& lanes, bool vca_gain, const Clip* clip) {
        bool mute_lane = false;
        for (const AutomationLane& lane : lanes) {
            const TargetKey key { owner, lane.target };
            if (u.automated.count(key) == 0)
                continue;
            if (vca_gain && lane.target.kind == AutomationTarget::Kind::Gain)
                continue;
            if (lane.target.kind == AutomationTarget::Kind::Mute)
                mute_lane = true;
            const std::optional<TargetCell> cell = e.target_cell(p, owner, lane.target);
            if (!cell)
                continue;
            const LaneRange held = lane_range(e, owner, lane.target);
            const dsp::ParamSpec* range = held.spec;
            SharedPoints points;
            if (clip == nullptr) {
                const auto hit = cache.find(key);
                if (hit != cache.end() && same_clamped(*hit->second, lane.points, held)) {
                    points = hit->second;
                } else {
                    std::vector<AutomationPoint> copy = lane.points;
                    clamp_values(copy, held, e, lane.target.id);
                    points = std::make_shared<const std::vector<AutomationPoint>>(std::move(copy));
                }
                e.curve_cache.insert_or_assign(key, points);
            } else {
                std::vector<AutomationPoint> moved = lane.points;
                for (AutomationPoint& point : moved) {
                    // Clip time to the time line: start + t - offset, 0 before the line begins.
                    const std::uint64_t at = saturating_add(clip->start, point.time);
                    point.time = at < clip->offset ? 0 : at - clip->offset;
                }
                clamp_values(moved, held, e, lane.target.id);
                points = shared_points(key, std::move(moved));
            }
            table.push_back({ static_cast<std::int32_t>(cell->rule), cell->offset, std::move(points), cell->cell,
                              e.live_value_entry(key), ratio, knots_for(*cell, lane.target, range),
                              knot_step(lane.target, range), in_decibels(lane.target, range) });
        }
        if (!mute_lane)
            if (EngineChannel* s = e.strip(owner))
                store(s->cells.mute_automation, 0.0f);
    };

    bind(ChainOwner::master(), p.master.automation, false, nullptr);
    for (const auto& entry : p.tracks)
        bind(ChainOwner::track(entry->id), entry->automation, vca_gain_lane(p, *entry) != nullptr, nullptr);
    for (const auto& entry : p.tracks)
        for (const Clip& clip : entry->clips)
            if (has_effects(clip))
                bind(ChainOwner::clip(clip.id), clip.automation, false, &clip);

    for (const auto& entry : p.tracks) {
        const Track& track = *entry;
        const AutomationLane* vca = vca_gain_lane(p, track);
        const auto state = e.tracks.find(track.id);
        if (vca == nullptr || state == e.tracks.end())
            continue;
        const AutomationLane* own
            = track.automation_mode != AutomationMode::Off ? first_active_gain(track.automation) : nullptr;
        std::vector<AutomationPoint> points = automation_points_for_engine(
            own ? &own->points : nullptr, vca->points, e.project_rate / 50, track.gain_db);
        const TargetKey key { ChainOwner::track(track.id), AutomationTarget::gain() };
        table.push_back({ static_cast<std::int32_t>(CellRule::WithVcaOffset), 0.0f,
                          shared_points(key, std::move(points)), state->second.strip.cells.gain_db,
                          e.live_value_entry(key), ratio, state->second.strip.cells.gain_knots,
                          knot_step(AutomationTarget::gain(), nullptr), true });
    }

    std::erase_if(e.live_values,
                  [&](const auto& item) { return u.automated.count(item.first) == 0 && !load(item.second); });

    e.automation = table;
    e.send(EngineCommand::set_automation(std::make_unique<AutomationTable>(std::move(table))));
}

} // namespace orvella::engine::detail
