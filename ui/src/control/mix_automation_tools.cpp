// The automation tools: every lane of a track or the master read in seconds,
// and points written into the lane of one target.
#include "control/mix_tools.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/ui/document/live_control.hpp"
#include "orvella/ui/edits/tool_edits.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

std::string_view shape_text(CurveShape shape) {
    switch (shape) {
    case CurveShape::Step: return "step";
    case CurveShape::Smooth: return "smooth";
    case CurveShape::Linear: break;
    }
    return "linear";
}

json target_json(const Project& project, const AutomationTarget& target) {
    switch (target.kind) {
    case AutomationTarget::Kind::Gain: return "gain";
    case AutomationTarget::Kind::Pan: return "pan";
    case AutomationTarget::Kind::Mute: return "mute";
    case AutomationTarget::Kind::Send: {
        const Track* track = project.track(target.id);
        return json{ { "send", track != nullptr ? json(track->name) : json(nullptr) } };
    }
    case AutomationTarget::Kind::Param: break;
    }
    return json{ { "insert", target.id }, { "param", target.param } };
}

json point_json(const AutomationPoint& point, std::uint32_t sample_rate) {
    json row = json::array({ seconds_of(point.time, sample_rate), float_json(point.value), shape_text(point.shape) });
    if (point.tension != 0.0f)
        row.push_back(float_json(point.tension));
    return row;
}

const std::vector<AutomationLane>* lanes_of(const Project& project, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Master: return &project.master.automation;
    case ChainOwner::Kind::Track: {
        const Track* track = project.track(owner.id);
        return track != nullptr ? &track->automation : nullptr;
    }
    case ChainOwner::Kind::Clip: break;
    }
    return nullptr;
}

const std::string k_target_forms =
    "`target`: \"gain\", \"pan\", \"mute\", {\"send\": track} or {\"insert\": id, \"param\": name}";

ToolResult<AutomationTarget> target_arg(const Project& project, const json* value) {
    if (value == nullptr)
        return fail("`target` is needed");
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (text == "gain")
            return AutomationTarget::gain();
        if (text == "pan")
            return AutomationTarget::pan();
        if (text == "mute")
            return AutomationTarget::mute();
    } else if (value->is_object()) {
        if (const json* send = member_arg(*value, "send")) {
            auto track = plain_track_arg(project, send);
            if (!track)
                return fail(std::move(track).error());
            return AutomationTarget::send(*track);
        }
        const std::optional<std::uint64_t> insert = id_number(member_arg(*value, "insert"));
        if (const json* param = member_arg(*value, "param"); insert && param != nullptr)
            return AutomationTarget::param_of(*insert, param->is_string() ? param->get<std::string>() : param->dump());
    }
    return fail(k_target_forms);
}

/** A built-in effect's parameter named by its id or its display name is
    kept under its id, the only name the engine finds it by. Any other name
    is written as given: a lane may be drawn before its parameter exists (a
    plug-in not yet loaded, a parameter of a later version).  [ui] */
void name_param_as_engine_finds_it(AutomationTarget& target, const Insert& insert) {
    if (const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(insert.effect))
        if (const auto index = dsp::find_param(*descriptor, target.param))
            target.param = descriptor->params[*index].id;
}

/** An element of a point array, or the member of a point object. */
const json* point_part(const json& point, std::string_view key, std::size_t index) {
    if (point.is_object())
        return member_arg(point, key);
    return index < point.size() ? &point[index] : nullptr;
}

/** A point of the lane; `range` bounds the values of a strip's own targets
    (gain, pan, mute, a send), null for the parameter `param` of the insert
    of `effect`.  [ui] */
ToolResult<AutomationPoint> point_arg(const json& point, std::uint32_t sample_rate, const TargetRange* range,
                                      std::string_view effect, std::string_view param) {
    const std::string no_time = "each point needs a time (seconds)";
    if (!point.is_object() && !point.is_array())
        return fail(no_time);
    AutomationPoint out;
    const json* at = point_part(point, "at", 0);
    if (at != nullptr && at->is_object()) {
        const auto samples = id_number(member_arg(*at, "samples"));
        if (!samples)
            return fail(no_time);
        out.time = *samples;
    } else if (at != nullptr && at->is_number()) {
        const double seconds = at->get<double>();
        // -0.0 passes: it is not below zero
        if (!std::isfinite(seconds) || seconds < 0.0)
            return fail(no_time);
        out.time = round_to_u64(seconds * static_cast<double>(sample_rate));
    } else {
        return fail(no_time);
    }
    // An insert's parameter is stored as given, in its own unit: the engine
    // holds a built-in's values to their range as it plays them, and a lane
    // may be written before its plug-in runs. A strip's gain or a send is
    // played as given, so a gain of 1e30 dB would put infinity into the
    // mix: those are held to what their fader takes. A number past what a
    // 32-bit float holds (1e308) would be stored as infinity, which no lane
    // can play: refused as set_insert refuses it for the same parameter.
    const json* value = point_part(point, "value", 1);
    if (value == nullptr || !value->is_number())
        return fail("each point needs a value");
    const double given = value->get<double>();
    out.value = range ? static_cast<float>(std::clamp(given, static_cast<double>(range->min),
                                                      static_cast<double>(range->max)))
                      : narrow_to_f32(given);
    if (range == nullptr && !std::isfinite(out.value))
        return fail(error_not_a_float(effect, param, given));
    if (!std::isfinite(given) || !std::isfinite(out.value))
        return fail("each point needs a value");
    if (const json* shape = point_part(point, "shape", 2); shape != nullptr && shape->is_string()) {
        if (*shape == "smooth")
            out.shape = CurveShape::Smooth;
        else if (*shape == "step")
            out.shape = CurveShape::Step;
    }
    // Held to -1..1 rather than refused: a bend of 3 curves as far as a
    // bend can, and anything but a finite number is no bend.
    if (const json* bend = point_part(point, "bend", 3); bend != nullptr && bend->is_number())
        if (const double tension = bend->get<double>(); std::isfinite(tension))
            out.tension = static_cast<float>(std::clamp(tension, -1.0, 1.0));
    return out;
}

} // namespace

ToolResult<json> read_automation_tool(ToolContext& context, const json& args) {
    const Project& project = context.document.project();
    auto owner = resolve_track_arg(project, member_arg(args, "track"));
    if (!owner)
        return fail(std::move(owner).error());
    json list = json::array();
    if (const std::vector<AutomationLane>* lanes = lanes_of(project, *owner))
        for (const AutomationLane& lane : *lanes) {
            json points = json::array();
            for (const AutomationPoint& point : lane.points)
                points.push_back(point_json(point, project.sample_rate));
            list.push_back(json{ { "enabled", lane.enabled },
                                 { "points", std::move(points) },
                                 { "target", target_json(project, lane.target) } });
        }
    return list;
}

ToolResult<json> write_automation_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const Project& project = document.project();
    auto owner = resolve_track_arg(project, member_arg(args, "track"));
    if (!owner)
        return fail(std::move(owner).error());
    auto target = target_arg(project, member_arg(args, "target"));
    if (!target)
        return fail(std::move(target).error());
    std::string_view effect;
    if (target->kind == AutomationTarget::Kind::Param) {
        const Insert* insert = project.insert(*owner, target->id);
        if (insert == nullptr)
            return fail("no insert " + std::to_string(target->id) + " on that track");
        name_param_as_engine_finds_it(*target, *insert);
        effect = insert->effect;
    }
    const TargetRange strip_range = target_range(target->kind);
    const TargetRange* range = target->kind == AutomationTarget::Kind::Param ? nullptr : &strip_range;
    const std::string mode = string_arg(args, "mode").value_or("replace");
    std::vector<AutomationPoint> points;
    if (const json* given = member_arg(args, "points"); given != nullptr && given->is_array()) {
        points.reserve(given->size());
        for (const json& element : *given) {
            auto point = point_arg(element, project.sample_rate, range, effect, target->param);
            if (!point)
                return fail(std::move(point).error());
            points.push_back(*point);
        }
    }
    if (points.empty() && mode != "clear")
        return fail("`points` are needed");
    edit_write_automation(document.history, *owner, *target, mode, points);
    return json{ { "points_written", points.size() } };
}

} // namespace orvella::ui
