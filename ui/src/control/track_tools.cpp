// The assistant's tools for tracks, inserts, sends, tempo and markers.
#include "control/project_tools.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/routing.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/plugins/plugin_records.hpp"
#include "orvella/ui/edits/tool_edits.hpp"
#include "menus/panel_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

/** Whether a scanned plug-in of the document's engine has the key. */
bool plugin_installed(Document& document, std::string_view key) {
    // Without an engine there is no plug-in database to look in, so nothing counts as installed.
    if (!document.engine)
        return false;
    const plugins::Database database = plugin_database(*document.engine);
    for (const auto& [path, entry] : database.files) {
        // A file without a scan result has no plug-ins to compare.
        if (!entry.result)
            continue;
        for (const auto& plugin : *entry.result)
            if (plugin.key() == key)
                return true;
    }
    return false;
}

ToolResult<json> add_track(ToolContext& context, const json& args) {
    const std::string kind = string_arg(args, "kind").value_or("audio");
    // Counted before the edit, so in a project with 2 tracks the new one gets 3.
    const std::uint64_t n = context.document.project().tracks.size() + 1;
    std::optional<std::uint64_t> id;
    edit_tool_add_track(context.document.history, panel::t("Add track"), id, kind, args, n);
    // The id is filled in by the edit; if it stays empty, the answer holds null and is still a
    // success.
    return json{ { "id", id ? json(*id) : json(nullptr) } };
}

// Gathers the given members into one TrackChange and applies it as a single edit. Members left out
// stay unset in it, so they can be told from values such as 0 or false.
ToolResult<json> set_track(ToolContext& context, const json& args) {
    auto owner = resolve_track_arg(context.document.project(), member_arg(args, "track"));
    if (!owner)
        return fail(std::move(owner).error());
    // A value of another kind is not given, and the answer is "ok" all the
    // same: callers send what they change and read the result back.
    TrackChange change;
    if (const json* gain = member_arg(args, "gain_db"); gain != nullptr && gain->is_number()) {
        const double db = gain->get<double>();
        // Out-of-range gains are pulled to the nearest limit, so 20 becomes 12 and -200 becomes
        // -144; infinities and NaN count as not given.
        if (std::isfinite(db))
            change.gain_db = std::clamp(static_cast<float>(db), -144.0f, 12.0f);
    }
    if (const json* pan = member_arg(args, "pan"); pan != nullptr && pan->is_number()) {
        const float value = static_cast<float>(pan->get<double>());
        // NaN compares false with both limits and would pass through the clamp, so it is dropped
        // first. An infinite pan, unlike an infinite gain, ends at the limit.
        if (!std::isnan(value))
            change.pan = std::clamp(value, -1.0f, 1.0f);
    }
    change.mute = bool_arg(args, "mute");
    change.solo = bool_arg(args, "solo");
    change.name = string_arg(args, "name");
    // A clip has none of these: the call is answered and changes nothing.
    if (owner->kind != ChainOwner::Kind::Clip) {
        // An empty `track` stands for the owner that is neither a track nor a clip, the master.
        const auto track = owner->kind == ChainOwner::Kind::Track ? std::optional(owner->id) : std::nullopt;
        edit_tool_set_track(context.document.history, panel::t("Change track"), track, change);
    }
    return json("ok");
}

ToolResult<json> delete_track(ToolContext& context, const json& args) {
    auto track = plain_track_arg(context.document.project(), member_arg(args, "track"));
    if (!track)
        return fail(std::move(track).error());
    edit_tool_delete_track(context.document.history, panel::t("Delete track"), *track);
    return json("ok");
}

// Checks owner, effect and parameters in that order before the edit, so a refused call leaves the
// project as it was.
ToolResult<json> add_insert(ToolContext& context, const json& args) {
    auto owner = resolve_track_arg(context.document.project(), member_arg(args, "track"));
    if (!owner)
        return fail(std::move(owner).error());
    const auto effect = string_arg(args, "effect");
    if (!effect)
        return fail("`effect` is needed");
    // The key must parse as a plug-in key before the database is searched, which spares built-in
    // effects the search. An effect that is not hosted must have a built-in descriptor.
    const bool hosted = plugins::parse_plugin_key(*effect) && plugin_installed(context.document, *effect);
    if (!hosted && dsp::find_descriptor(*effect) == nullptr)
        return fail("no built-in effect or installed plugin " + *effect + " (see list_effects, list_plugins)");
    auto params = effect_params_arg(args, *effect);
    if (!params)
        return fail(std::move(params).error());
    std::optional<std::uint64_t> id;
    edit_tool_add_insert(context.document.history, panel::t("Add insert"), id, *owner, *effect, {}, *params);
    // The edit reports through `id`: still empty means that no insert was added.
    if (!id)
        return fail(error_cannot_add_there());
    return insert_answer(*id);
}

/** The owner and the insert that set_insert and remove_insert work on. */
ToolResult<std::pair<ChainOwner, std::uint64_t>> existing_insert(const Project& project, const json& args) {
    auto owner = resolve_track_arg(project, member_arg(args, "track"));
    if (!owner)
        return fail(std::move(owner).error());
    const auto id = id_number(member_arg(args, "insert"));
    if (!id)
        return fail("`insert` id is needed");
    // Callers rely on this check: set_insert dereferences the looked-up insert without testing it
    // again.
    if (project.insert(*owner, *id) == nullptr)
        return fail("no insert " + std::to_string(*id) + " there");
    return std::pair{ *owner, *id };
}

ToolResult<json> remove_insert(ToolContext& context, const json& args) {
    auto found = existing_insert(context.document.project(), args);
    if (!found)
        return fail(std::move(found).error());
    edit_tool_remove_insert(context.document.history, panel::t("Remove insert"), found->first, found->second);
    return json("ok");
}

ToolResult<json> set_insert(ToolContext& context, const json& args) {
    auto found = existing_insert(context.document.project(), args);
    if (!found)
        return fail(std::move(found).error());
    // The insert's own effect decides which parameter names and ranges hold. The reference points
    // into the project and is used only before the edit changes it.
    const Insert& insert = *context.document.project().insert(found->first, found->second);
    auto params = effect_params_arg(args, insert.effect);
    if (!params)
        return fail(std::move(params).error());
    edit_tool_set_insert(context.document.history, panel::t("Change insert"), found->first, found->second, *params,
                         bool_arg(args, "bypass"));
    return json("ok");
}

ToolResult<json> add_send(ToolContext& context, const json& args) {
    const Project& project = context.document.project();
    auto from = plain_track_arg(project, member_arg(args, "from"));
    if (!from)
        return fail(std::move(from).error());
    auto to = plain_track_arg(project, member_arg(args, "to"));
    if (!to)
        return fail(std::move(to).error());
    // Set by the edit; anything but Ok is turned into the error text.
    RoutingError result = RoutingError::Ok;
    edit_tool_add_send(context.document.history, panel::t("Add send"), result, *from, *to);
    if (result != RoutingError::Ok)
        return fail(std::string(routing_error_text(result)));
    return json("ok");
}

ToolResult<json> set_tempo(ToolContext& context, const json& args) {
    const json* bpm = member_arg(args, "bpm");
    // A missing or non-numeric `bpm` becomes 0, which the range test below refuses with the same
    // message.
    const double value = bpm != nullptr && bpm->is_number() ? bpm->get<double>() : 0.0;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(value >= 10.0 && value <= 999.0))
        return fail("`bpm` between 10 and 999");
    // The numerator is clamped, the denominator refused when it does not fit: 0 beats become 1 and
    // 40 become 32, but a denominator of 3 is an error. Either one defaults to 4 when no id number
    // can be read from it.
    const std::uint64_t numerator = std::clamp<std::uint64_t>(
        id_number(member_arg(args, "numerator")).value_or(4), 1, 32);
    const std::uint64_t denominator = id_number(member_arg(args, "denominator")).value_or(4);
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8 && denominator != 16)
        return fail("`denominator` is 1, 2, 4, 8 or 16");
    edit_tool_set_tempo(context.document.history, panel::t("Tempo"), value, static_cast<std::uint32_t>(numerator),
                        static_cast<std::uint32_t>(denominator));
    return json("ok");
}

ToolResult<json> add_marker(ToolContext& context, const json& args) {
    // The position is required; the name is optional and goes on empty when not given.
    const auto at = position_arg(args, context.document.project().sample_rate, "at");
    if (!at)
        return fail("`at` is needed");
    edit_tool_add_marker(context.document.history, panel::t("Add marker"), *at, string_arg(args, "name"));
    return json("ok");
}

using Tool = ToolResult<json> (*)(ToolContext&, const json&);

// A row of the table below, found by exact name in run_track_tool.
struct TrackToolEntry {
    std::string_view name;
    Tool run;
};

// These functions have the plain signature without a wait, so a new row needs only a name and a
// function taking the context and the arguments.
constexpr TrackToolEntry k_track_tools[] = {
    { "add_track", add_track },         { "set_track", set_track },   { "delete_track", delete_track },
    { "add_insert", add_insert },       { "set_insert", set_insert }, { "remove_insert", remove_insert },
    { "add_send", add_send },           { "set_tempo", set_tempo },   { "add_marker", add_marker },
};

} // namespace

// Reads `params` into a map for add_insert and set_insert. One unknown name or refused value fails
// the whole call, so no part of the parameters is applied. Built-in effects are checked against
// their table, hosted plug-ins only for values that fit a float.
ToolResult<std::map<std::string, float>> effect_params_arg(const json& args, std::string_view effect) {
    std::map<std::string, float> params;
    // Anything but an object is no parameters, and a member holding anything
    // but a number is passed over: the map holds the numbers given.
    const json* given = member_arg(args, "params");
    if (given == nullptr || !given->is_object())
        return params;
    // A built-in effect's table names its parameters and their ranges; a
    // hosted plug-in's are known only once it is loaded.
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(effect);
    for (const auto& [name, value] : given->items()) {
        if (!value.is_number())
            continue;
        const auto index = descriptor != nullptr ? dsp::find_param(*descriptor, name) : std::nullopt;
        // Names are checked only where there is a table; for a hosted plug-in each name is taken
        // as given.
        if (descriptor != nullptr && !index)
            return fail(std::string(effect) + " has no parameter '" + name + "'");
        const double asked = value.get<double>();
        // Parameters are floats: a larger value comes out as infinity.
        const float number = narrow_to_f32(asked);
        if (!index) {
            // Nothing else bounds a plug-in's value: it would be stored,
            // saved and played as it came.
            if (!std::isfinite(number))
                return fail(error_not_a_float(effect, name, asked));
            params[name] = number;
            continue;
        }
        // `index` is set only when `descriptor` is, so both can be dereferenced here.
        const dsp::ParamSpec& spec = descriptor->params[*index];
        // Refused, not clamped: an agent told nothing would believe its value was taken.
        if (!(number >= spec.min && number <= spec.max)) {
            // A unit that begins with a colon is joined to the number and others get a space: a
            // maximum of 20 reads "20:1" with the unit ":1", but "20 dB" with "dB".
            const std::string unit =
                spec.unit.empty() ? std::string() : (spec.unit.front() == ':' ? spec.unit : " " + spec.unit);
            return fail(fmt::format("{}'s parameter '{}' is from {} to {}{} (not {})", effect, name, spec.min,
                                    spec.max, unit, asked));
        }
        // Stored under the table's id, not the name as given, so if two given names lead to one
        // parameter, the later one wins.
        params[spec.id] = number;
    }
    return params;
}

// Empty means that the name is not in this table. A tool that ran and failed still returns a
// filled optional, which keeps the error apart from "not mine".
std::optional<ToolResult<json>> run_track_tool(ToolContext& context, std::string_view name, const json& args) {
    for (const auto& tool : k_track_tools)
        if (tool.name == name)
            return tool.run(context, args);
    return std::nullopt;
}

// The first family that knows the name answers, even with an error, and the later ones are not
// asked. If none does, the empty result makes dispatch_now report an unknown tool.
std::optional<ToolResult<json>> run_project_tool(ToolContext& context, std::string_view name, const json& args) {
    if (auto answer = run_track_tool(context, name, args))
        return answer;
    if (auto answer = run_editing_tool(context, name, args))
        return answer;
    if (auto answer = run_silence_tool(context, name, args))
        return answer;
    return run_file_tool(context, name, args);
}

} // namespace orvella::ui
