// The assistant's tools that strip the silences of a track's clips and heal
// clips cut from one recording.
#include "control/project_tools.hpp"

#include "orvella/ui/timeline/processing/strip_and_heal.hpp"

namespace orvella::ui {

namespace {

// Without `start` and `end` the whole song is healed. position_arg gives none for negative or
// unreadable values as well, so these also fall back to the song's two ends.
ToolResult<json> heal(ToolContext& context, const json& args) {
    const Project& project = context.document.project();
    auto track = plain_track_arg(project, member_arg(args, "track"));
    if (!track)
        return fail(std::move(track).error());
    const auto start = position_arg(args, project.sample_rate, "start").value_or(0);
    const auto end = position_arg(args, project.sample_rate, "end").value_or(project.end());
    const std::uint64_t joined = heal_clips(context.document, { *track }, start, end);
    return json{ { "joined", joined } };
}

/** "extract" and "separate" exactly; any other text strips. */
StripMode strip_mode(const std::optional<std::string>& text) {
    // An optional without a value equals no text, so a missing `mode` passes both comparisons and
    // strips.
    if (text == "extract")
        return StripMode::Extract;
    if (text == "separate")
        return StripMode::Separate;
    return StripMode::Strip;
}

// All arguments are read before settle_for_tool, and the step captures them by value: it must not
// hold on to `args` or `context`, but use the context it is handed. The clip ids are looked up
// inside the step, so they belong to the project as it is when the step runs.
ToolResult<json> strip_silence(ToolContext& context, const json& args) {
    auto track = plain_track_arg(context.document.project(), member_arg(args, "track"));
    if (!track)
        return fail(std::move(track).error());
    StripSilenceSettings settings;
    settings.threshold_db = number_arg_or(args, "threshold_db", -48.0f);
    settings.shortest_silence_ms = number_arg_or(args, "min_silence_ms", 100.0f);
    settings.keep_before_ms = number_arg_or(args, "pad_before_ms", 5.0f);
    settings.keep_after_ms = number_arg_or(args, "pad_after_ms", 30.0f);
    const StripMode mode = strip_mode(string_arg(args, "mode"));
    return settle_for_tool(context, [track = *track, settings, mode](ToolContext& c) {
        const auto clips = clip_ids_of_track(c.document.project(), track);
        // Long files take a while to go through: beside the window, which
        // cuts the clips once the analysis is back.
        return work_beside<ClipSoundRanges>(
            c,
            [jobs = silence_jobs(c.document, clips, settings)]() mutable {
                // The work touches nothing but its own jobs. silence_jobs reads the document while
                // the lambda is being made, before the work begins; `mutable` is what lets the
                // jobs be moved out.
                return detect_silences(std::move(jobs));
            },
            [mode](ToolContext& after, ClipSoundRanges results) -> ToolResult<json> {
                const auto remaining = apply_strip_silence(after.document, results, mode);
                return json{ { "clips", remaining.size() } };
            });
    });
}

using Tool = ToolResult<json> (*)(ToolContext&, const json&);

struct SilenceToolEntry {
    std::string_view name;
    Tool run;
};

// A new tool of this family needs its function and a row here; run_silence_tool searches the rows
// in order and takes the first match.
constexpr SilenceToolEntry k_silence_tools[] = {
    { "heal", heal },
    { "strip_silence", strip_silence },
};

} // namespace

std::optional<ToolResult<json>> run_silence_tool(ToolContext& context, std::string_view name, const json& args) {
    for (const auto& tool : k_silence_tools)
        if (tool.name == name)
            return tool.run(context, args);
    return std::nullopt;
}

} // namespace orvella::ui
