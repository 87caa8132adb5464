// The routing tools: sends, a track's output, VCA, group and feed to the
// master, sidechain sources and console colour. Routing refusals are named
// by their variant ("Cycle", "NotBus"), as assistants match on them.
#include "control/mix_tools.hpp"

#include "orvella/ui/edits/tool_edits.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

bool has_send(const Project& project, std::uint64_t from, std::uint64_t to) {
    // An unknown source track counts as having no send. Only the target is compared, so the send's
    // gain or mute state does not matter.
    const Track* track = project.track(from);
    return track != nullptr && std::ranges::any_of(track->sends, [&](const TrackSend& s) { return s.target == to; });
}

std::optional<float> float_member(const json& args, std::string_view key) {
    // A missing member and one that is not a number both read as "not given". A JSON integer
    // counts as a number, so -6 and -6.0 give the same gain, while the text "-6" gives none.
    const json* value = member_arg(args, key);
    if (value == nullptr || !value->is_number())
        return std::nullopt;
    return static_cast<float>(value->get<double>());
}

} // namespace

ToolResult<json> set_send_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const Project& project = document.project();
    // Sends run between tracks proper, so both ends are resolved to plain track identifiers, and
    // both are checked before anything is edited.
    auto from = plain_track_arg(project, member_arg(args, "from"));
    if (!from)
        return fail(std::move(from).error());
    auto to = plain_track_arg(project, member_arg(args, "to"));
    if (!to)
        return fail(std::move(to).error());
    const bool exists = has_send(project, *from, *to);
    // An absent `remove` compares unequal to true, so only an explicit true takes this branch. It
    // returns at once, and any gain or mute given beside it is not applied.
    if (bool_arg(args, "remove") == true) {
        edit_remove_send(document.history, *from, *to);
        return json("removed");
    }
    if (!exists) {
        RoutingError result = RoutingError::Ok;
        // The edit reports through `result`. On a refusal the call must stop here, because the
        // settings step below expects the send to exist.
        edit_add_send(document.history, result, *from, *to);
        if (result != RoutingError::Ok)
            return fail(std::string(routing_error_name(result)));
    }
    // A second step when the new send's defaults are changed: the Edit menu
    // shows what was added and what was set.
    const SendChange change{ float_member(args, "gain_db"), bool_arg(args, "pre_fader"), bool_arg(args, "mute") };
    // Members left out stay empty in the change. With only "gain_db": -6 on an existing send, no
    // second send is added and the change carries the gain alone.
    edit_send_settings(document.history, *from, *to, change);
    return json("ok");
}

ToolResult<json> set_routing_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const Project& project = document.project();
    auto track = plain_track_arg(project, member_arg(args, "track"));
    if (!track)
        return fail(std::move(track).error());
    // Every argument is gathered into this one change before the edit runs, so a bad `group` fails
    // the call without a `parent` already moved.
    RoutingChange change;
    auto parent = optional_track_arg(project, args, "parent");
    if (!parent)
        return fail(std::move(parent).error());
    change.parent = *parent;
    auto vca = optional_track_arg(project, args, "vca");
    if (!vca)
        return fail(std::move(vca).error());
    change.vca = *vca;
    if (const json* group = member_arg(args, "group")) {
        // Three cases are kept apart: no `group` member leaves the field as it was built, null
        // assigns an empty optional to take the track out of its group, and a number assigns that
        // index.
        if (group->is_null()) {
            change.group = std::optional<std::size_t>{};
        } else if (const auto index = id_number(group)) {
            // Indices count from zero: with three groups 0 to 2 pass and 3 gives "no group 3". The
            // test comes before the cast to a list index.
            if (*index >= project.groups.size())
                return fail("no group " + std::to_string(*index));
            change.group = std::optional<std::size_t>{ static_cast<std::size_t>(*index) };
        } else {
            return fail("`group`: an index from inspect_project, or null");
        }
    }
    change.to_master = bool_arg(args, "to_master");
    std::optional<std::string> message;
    // Arguments can be well formed and still be refused by the routing rules. That refusal comes
    // back as text in `message`, which stays empty on success.
    edit_set_routing(document.history, *track, change, message);
    if (message)
        return fail(std::move(*message));
    return json("ok");
}

ToolResult<json> set_sidechain_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const Project& project = document.project();
    auto ref = insert_ref_arg(project, args);
    if (!ref)
        return fail(std::move(ref).error());
    // Stays empty when `source` is missing or null, and the edit is then given no source, so
    // leaving the member out acts like null.
    std::optional<std::uint64_t> source;
    if (const json* value = member_arg(args, "source"); value != nullptr && !value->is_null()) {
        auto id = plain_track_arg(project, value);
        if (!id)
            return fail(std::move(id).error());
        // The engine cannot feed an insert from a track its own audio reaches:
        // the key would wait on the insert's output. Told here, not skipped there.
        if (project.sidechain_error(ref->owner, *id) == RoutingError::FeedbackLoop) {
            // Asking for the insert's own track is also a loop, but it gets its own wording
            // because the general text speaks of a track feeding another one.
            if (project.track_of_owner(ref->owner) == *id)
                return fail("an insert cannot take its sidechain from its own track");
            return fail("this sidechain would make a feedback loop: the track feeds its source");
        }
        source = *id;
    }
    edit_set_sidechain(document.history, ref->owner, ref->insert, source);
    return json("ok");
}

ToolResult<json> set_console_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const Project& project = document.project();
    const std::optional<std::string> model_text = string_arg(args, "model");
    std::optional<float> amount;
    // Amounts outside the range are pulled in rather than refused: 150 becomes 100 and -5 becomes
    // 0. A value that is not a number is ignored.
    if (const json* value = member_arg(args, "amount"); value != nullptr && value->is_number())
        amount = static_cast<float>(std::clamp(value->get<double>(), 0.0, 100.0));
    ConsoleChange change;
    change.off = bool_arg(args, "off");
    std::optional<ChainOwner> owner;
    if (const json* track = member_arg(args, "track")) {
        auto resolved = resolve_track_arg(project, track);
        if (!resolved)
            return fail(std::move(resolved).error());
        owner = *resolved;
    }
    std::optional<ConsoleModel> model;
    // "none" is a valid request without a model to parse, so `model` stays empty for it just as
    // when no model is given. `model_text` travels along in the change to tell the two apart.
    if (model_text && *model_text != "none") {
        model = parse_console_model(*model_text);
        if (!model)
            return fail("unknown console " + *model_text);
    }
    // A clip has no console of its own: only the switch applies there.
    if (!owner || owner->kind != ChainOwner::Kind::Clip) {
        // Only a track's identifier is set. For the master the field stays empty, exactly as when
        // the call names no track.
        if (owner && owner->kind == ChainOwner::Kind::Track)
            change.track = owner->id;
        change.model = model;
        change.amount = amount;
        change.model_text = model_text;
    }
    edit_set_console(document.history, change);
    return json("ok");
}

} // namespace orvella::ui
