/*
 * Turns a JSON call into a checked argument struct, then drives a stepwise mixing run from it.
 * Reading comes first and stops at the first bad argument, so a refused call starts no run. The
 * accepted arguments move into a callback that waits for the media to settle, builds the run and
 * hands back a wait. That wait's callbacks share the run and its outcome: one advances it, one
 * turns the outcome into the answer, and one gives up at the time limit.
 */
#include "control/express_mix_tool.hpp"

#include "orvella/dsp/track_role.hpp"

namespace orvella::ui {

ToolResult<ExpressMixToolArgs> read_express_mix_args(const Project& project, const json& args) {
    ExpressMixToolArgs out;
    if (const json* tracks = member_arg(args, "tracks"); tracks != nullptr && tracks->is_array()) {
        auto ids = tracks_arg(tracks->get_ref<const json::array_t&>(), project);
        if (!ids)
            return fail(std::move(ids).error());
        out.tracks = std::move(*ids);
    }
    if (const std::optional<std::string> style = string_arg(args, "style")) {
        out.style = express_mix_style_index(*style);
        if (!out.style)
            return fail("unknown style " + *style);
    }
    if (const json* named = member_arg(args, "instruments"); named != nullptr && named->is_object()) {
        for (const auto& [key, value] : named->items()) {
            const std::string id = value.is_string() ? value.get<std::string>() : std::string{};
            const std::optional<dsp::TrackRole> role = dsp::TrackRole::from_id(id);
            if (!role)
                return fail("unknown instrument " + id);
            // The key is wrapped as JSON because `plain_track_arg` takes a pointer to a JSON
            // value; the local keeps that value alive for the call.
            const json reference = key;
            auto track = plain_track_arg(project, &reference);
            if (!track)
                return fail(std::move(track).error());
            out.instruments.emplace_back(*track, role->index());
        }
    }
    // Pairs each optional field with its JSON key through a member pointer, so one loop fills them
    // all: "depth" is read into `out.depth`.
    const std::pair<std::optional<float> ExpressMixToolArgs::*, const char*> doses[] = {
        { &ExpressMixToolArgs::clean, "clean" },       { &ExpressMixToolArgs::bring_out, "bring_out" },
        { &ExpressMixToolArgs::depth, "depth" },       { &ExpressMixToolArgs::ambience, "ambience" },
        { &ExpressMixToolArgs::wide, "wide" },         { &ExpressMixToolArgs::balance, "balance" },
        { &ExpressMixToolArgs::intensity, "intensity" },
    };
    for (const auto& [field, key] : doses)
        out.*field = percent_arg(args, key);
    out.buses = bool_arg(args, "buses");
    out.headroom = bool_arg(args, "headroom");
    return out;
}

ToolResult<json> express_mix_call(ToolContext& context, const json& args) {
    auto read = read_express_mix_args(context.document.project(), args);
    if (!read)
        return fail(std::move(read).error());
    // The tracks are heard through the media pool: what still loads would
    // be measured as silence.
    return settle_for_tool(context, [args = std::move(*read)](ToolContext& c) {
        struct Running {
            ExpressMixToolRun run;
            // Empty while the run is still working; then it holds either the track count or the
            // error text.
            std::optional<Result<std::size_t, std::string>> outcome{};
        };
        // Shared, since the callbacks below outlive this scope and must all see the same run.
        auto running = std::make_shared<Running>(Running{ ExpressMixToolRun(c.document, args) });
        // Its renders run on workers of their own; each look takes one step.
        ToolWait wait;
        wait.limit = k_express_mix_tool_limit;
        wait.over = [running](Document& document) {
            // Once there is an outcome the run is not stepped again, and further looks keep the
            // first result.
            if (!running->outcome)
                running->outcome = running->run.step(document);
            return running->outcome.has_value();
        };
        wait.then = [running](ToolContext&) -> ToolResult<json> {
            // Reads the outcome without checking that it is set, so it relies on `over` having
            // returned true first. The inner `*` reaches the result, whose own test tells success
            // from failure.
            if (!*running->outcome)
                return fail(std::move(running->outcome->error()));
            return json{ { "tracks", running->outcome->value() } };
        };
        wait.at_limit = [running](ToolContext& after) -> ToolResult<json> {
            return fail(running->run.give_up(after.document));
        };
        return wait_then(c, std::move(wait));
    });
}

} // namespace orvella::ui
