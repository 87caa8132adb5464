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
            const json reference = key;
            auto track = plain_track_arg(project, &reference);
            if (!track)
                return fail(std::move(track).error());
            out.instruments.emplace_back(*track, role->index());
        }
    }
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
    if (auto failed = settle_for_tool(context))
        return fail(std::move(*failed));
    // The run keeps its own sleep between steps; a test's clock is taken.
    ExpressMixToolWait wait = ExpressMixToolWait::system();
    if (context.wait.now)
        wait.now = context.wait.now;
    auto prepared = express_mix_tool_run(context.document, *read, wait);
    if (!prepared)
        return fail(std::move(prepared).error());
    return json{ { "tracks", *prepared } };
}

} // namespace orvella::ui
