// The assistant's tools that edit the arrangement or render audio: split,
// delete a range, consolidate, process clips and export the mix.
#include "control/project_tools.hpp"
#include "control/unloaded_sources.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/edits/tool_edits.hpp"
#include "menus/panel_text.hpp"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace orvella::ui {

namespace {

/** The highest normalisation targets a render can reach. */
constexpr float k_highest_lufs = 0.0f;
constexpr float k_highest_peak_db = 24.0f;

std::uint32_t rate_of(const ToolContext& context) {
    return context.document.project().sample_rate;
}

/** The tool's answer once the job it started has ended, in the window as
    headless (an answer at the start told a job that failed as done): its
    failures, a cancel in the window, or else what `then` gives.
    `notices_from` is the count of notices before the job started. */
ToolResult<json> after_job(ToolContext& context, std::size_t notices_from, ToolThen then) {
    const std::shared_ptr<const JobEnding> ending = watch_job(context.document);
    auto answer = after_work(context, notices_from,
                      [ending, then = std::move(then)](ToolContext& c) -> ToolResult<json> {
                          // The window's Export window can cancel it, or another job take
                          // its place: neither wrote what the tool was asked for.
                          if (ending && ending->cancelled)
                              return fail(std::string("cancelled in the window before it ended"));
                          if (ending && !ending->ended)
                              return fail(std::string("the render was stopped before it ended"));
                          return then(c);
                      });
    if (context.waiting && ending) {
        // Told and stopped only while the slot still holds this job: one
        // that took its place is somebody else's.
        const auto own = [ending](const Document& d) {
            return !ending->ended && d.export_job && d.export_job->ending.get() == ending.get();
        };
        context.waiting->progress = [own](const Document& d) -> std::optional<ToolProgress> {
            if (!own(d))
                return std::nullopt;
            auto shown = export_progress_text(d);
            if (!shown)
                return std::nullopt;
            return ToolProgress{ shown->first, std::move(shown->second) };
        };
        // A job no longer in the slot has ended, or was let go: either way
        // what its call answers is what happened.
        context.waiting->cancel = [own](Document& d) { return own(d) && cancel_export(d); };
    }
    return answer;
}

/** What a consolidation made: the new clip at `start` on the track, its
    file and length, and what its notes were rendered through (an audio
    span through nothing: its effects stay on the track). */
ToolResult<json> consolidated_answer(Document& document, std::uint64_t track_id, std::uint64_t start,
                                     const std::vector<std::string>& played_by) {
    const Project& project = document.project();
    const Track* track = project.track(track_id);
    const Clip* made = nullptr;
    if (track != nullptr)
        for (const Clip& clip : track->clips)
            if (!clip.is_midi() && clip.start == start && (made == nullptr || clip.id > made->id))
                made = &clip;
    if (made == nullptr)
        return fail(std::string("the consolidated clip is not on the track any more"));
    json answer{ { "clip", made->id },
                 { "name", made->name },
                 { "track", track->name },
                 { "seconds", static_cast<double>(made->length) / static_cast<double>(project.sample_rate) },
                 { "rendered_through", played_by } };
    if (const auto source = project.sources.find(made->source); source != project.sources.end())
        answer["file"] = source->second.path.str();
    return answer;
}

ToolThen answer_with(json answer) {
    return [answer = std::move(answer)](ToolContext&) -> ToolResult<json> { return answer; };
}

/** A normalisation target no render reaches in finite samples is refused
    before anything renders: a loudness above 0 LUFS or a peak above +24 dB
    asks for more gain than any mix can take, and a number beyond the 32
    bits the render stores it in is no level at all. The refusal names the
    value as `given` and what is wrong with it: the bound it breaks, or
    the whole range when it lies below every 32-bit number. */
std::optional<std::string> unreachable_target(std::string_view key, double given, float highest,
                                              std::string_view unit) {
    const float stored = static_cast<float>(given);
    if (std::isfinite(stored) && stored <= highest)
        return std::nullopt;
    const std::string named = fmt::format("`{}` is {:g}", key, given);
    if (given > static_cast<double>(highest))
        return fmt::format("{}, above {:g} {}, the highest a render can reach", named, highest,
                           unit);
    // Below the lowest 32-bit number: the bound it breaks is the low one,
    // so the whole range is told.
    return fmt::format(
        "{}, beyond what a level of 32 bits can hold: give a number from {:g} to {:g} {}", named,
        static_cast<double>(std::numeric_limits<float>::lowest()), highest, unit);
}

ToolResult<json> split(ToolContext& context, const json& args) {
    const auto at = position_arg(args, rate_of(context), "at");
    if (!at)
        return fail("`at` is needed");
    std::vector<std::uint64_t> clips;
    if (const json* track = member_arg(args, "track")) {
        auto id = plain_track_arg(context.document.project(), track);
        if (!id)
            return fail(std::move(id).error());
        clips = clip_ids_of_track(context.document.project(), *id);
        // An empty list would mean every clip of every track.
        if (clips.empty())
            return json{ { "new_clips", 0 } };
    }
    std::vector<std::uint64_t> made;
    // The undo step's name: the verb, not the de-esser's "Split" mode.
    edit_split_clips(context.document.history, std::string(editors::tr_sense("Split##clips")), made, *at, clips);
    return json{ { "new_clips", made.size() } };
}

ToolResult<json> delete_range(ToolContext& context, const json& args) {
    const Project& project = context.document.project();
    const auto start = position_arg(args, rate_of(context), "start");
    if (!start)
        return fail("`start` is needed");
    const auto end = position_arg(args, rate_of(context), "end");
    if (!end)
        return fail("`end` is needed");
    std::vector<std::uint64_t> tracks;
    if (const json* given = member_arg(args, "tracks"); given && given->is_array()) {
        const auto& elements = given->get_ref<const json::array_t&>();
        auto ids = range_tracks_arg(elements, project);
        if (!ids)
            return fail(std::move(ids).error());
        tracks = std::move(*ids);
    } else {
        for (const auto& track : project.tracks)
            tracks.push_back(track->id);
    }
    const bool ripple = bool_arg(args, "ripple").value_or(false);
    edit_tool_delete_range(context.document.history, panel::t("Delete range"), tracks, *start, *end, ripple);
    return json("ok");
}

ToolResult<json> consolidate(ToolContext& context, const json& args) {
    auto track = plain_track_arg(context.document.project(), member_arg(args, "track"));
    if (!track)
        return fail(std::move(track).error());
    const auto start = position_arg(args, rate_of(context), "start");
    if (!start)
        return fail("`start` is needed");
    const auto end = position_arg(args, rate_of(context), "end");
    if (!end)
        return fail("`end` is needed");
    std::vector<std::string> played_by;
    if (const Track* found = context.document.project().track(*track); found != nullptr && *start < *end) {
        auto sound = consolidated_sound(context.document, *found, *start, *end);
        if (!sound)
            return fail(std::move(sound).error());
        for (std::size_t i = 0; i < *sound; ++i)
            played_by.push_back(found->inserts[i].effect);
    }
    const std::size_t notices_from = context.document.notices.size();
    if (auto started = consolidate_clips(context.document, { ConsolidateItem{ *track, *start, *end } }); !started)
        return fail(std::move(started).error());
    const std::uint64_t track_id = *track;
    const std::uint64_t at = *start;
    return after_job(context, notices_from, [track_id, at, played_by](ToolContext& c) -> ToolResult<json> {
        return consolidated_answer(c.document, track_id, at, played_by);
    });
}

ToolResult<json> process_clips_tool(ToolContext& context, const json& args) {
    auto track = plain_track_arg(context.document.project(), member_arg(args, "track"));
    if (!track)
        return fail(std::move(track).error());
    const auto process = string_arg(args, "process");
    if (!process)
        return fail("`process` is needed");
    ProcessSpec spec;
    if (*process == "reverse") {
        spec = ProcessSpec::reverse();
    } else if (*process == "normalize") {
        const json* given = member_arg(args, "peak_db");
        const double peak_db = given != nullptr && given->is_number() ? given->get<double>() : -1.0;
        if (auto refused = unreachable_target("peak_db", peak_db, k_highest_peak_db, "dB"))
            return fail(std::move(*refused));
        spec = ProcessSpec::normalize(static_cast<float>(peak_db));
    } else {
        if (dsp::find_descriptor(*process) == nullptr)
            return fail("unknown process " + *process);
        auto params = effect_params_arg(args, *process);
        if (!params)
            return fail(std::move(params).error());
        spec = ProcessSpec::effect_of(*process, std::move(*params), bool_arg(args, "tail").value_or(false));
    }
    const auto clips = clip_ids_of_track(context.document.project(), *track);
    const std::size_t notices_from = context.document.notices.size();
    if (auto started = process_clips(context.document, clips, spec); !started)
        return fail(std::move(started).error());
    return after_job(context, notices_from, answer_with("ok"));
}

/** `path` with the format's extension in place of its own (or added). */
std::filesystem::path export_file_name(std::filesystem::path path, media::ExportFormat format) {
    using media::ExportFormat;
    const char* extension = "wav";
    if (format == ExportFormat::Flac16 || format == ExportFormat::Flac24)
        extension = "flac";
    else if (format == ExportFormat::Mp3)
        extension = "mp3";
    else if (format == ExportFormat::Opus)
        extension = "opus";
    if (path.has_filename())
        path.replace_extension(extension);
    return path;
}

/** The export once the media are in: its job started, and the answer
    once the job has ended. */
ToolResult<json> start_export_job(ToolContext& context, const ExportSettings& settings,
                                  const std::filesystem::path& path,
                                  const std::filesystem::path& file) {
    const std::size_t notices_from = context.document.notices.size();
    // The export makes the file's extension itself from the path as given.
    if (auto started = start_export(context.document, settings, path); !started)
        return fail(std::move(started).error());
    // The mix goes out without what could not be loaded.
    json answer{ { "file", file.string() } };
    note_unloaded_sources(context.document, answer);
    return after_job(
        context, notices_from, [answer = std::move(answer)](ToolContext& c) -> ToolResult<json> {
            json answered = answer;
            // Known only once the job has ended.
            if (!c.document.export_left_out.empty()) {
                std::vector<std::string> notes;
                if (const auto held = answered.find("note");
                    held != answered.end() && held->is_string())
                    notes.push_back(held->get<std::string>());
                notes.push_back(fmt::format("leaving out what did not load: {}",
                                            fmt::join(c.document.export_left_out, ", ")));
                answered["note"] = joined_notes(notes);
            }
            // The mix plays them, but not as the project stores them.
            add_notes(answered, c.document.export_held_values);
            return answered;
        });
}

ToolResult<json> export_mix(ToolContext& context, const json& args) {
    const auto path = path_arg(args, "path");
    if (!path)
        return fail("`path` is needed");
    ExportSettings settings;
    const json* lufs = member_arg(args, "lufs");
    const json* peak = member_arg(args, "peak_db");
    if (lufs != nullptr && lufs->is_number()) {
        if (auto refused = unreachable_target("lufs", lufs->get<double>(), k_highest_lufs, "LUFS"))
            return fail(std::move(*refused));
        settings.normalize = { ExportNormalize::Kind::Loudness,
                               static_cast<float>(lufs->get<double>()) };
    } else if (peak != nullptr && peak->is_number()) {
        if (auto refused =
                unreachable_target("peak_db", peak->get<double>(), k_highest_peak_db, "dB"))
            return fail(std::move(*refused));
        settings.normalize = { ExportNormalize::Kind::Peak,
                               static_cast<float>(peak->get<double>()) };
    }
    auto format = export_format_arg(string_arg(args, "format"));
    if (!format)
        return fail(std::move(format).error());
    settings.format = *format;
    // The project's own rate: the export must not follow a sound card's.
    settings.sample_rate = rate_of(context);
    settings.tail = 2.0f;
    settings.dither = true;
    settings.range = ExportRange::Project;
    settings.mix = true;
    settings.stems = bool_arg(args, "stems").value_or(false);
    settings.without_master_fx = false;

    const std::filesystem::path file = export_file_name(*path, *format);
    // Only the media are waited for: a render already running refuses the
    // export with its own words, as a second call must be told.
    return settle_for_tool(
        context,
        [settings, path = *path, file](ToolContext& c) {
            return start_export_job(c, settings, path, file);
        },
        Settle::Media);
}

using Tool = ToolResult<json> (*)(ToolContext&, const json&);

struct Entry {
    std::string_view name;
    Tool run;
};

constexpr Entry k_editing_tools[] = {
    { "split", split },
    { "delete_range", delete_range },
    { "consolidate", consolidate },
    { "process_clips", process_clips_tool },
    { "export_mix", export_mix },
};

} // namespace

std::optional<ToolResult<json>> run_editing_tool(ToolContext& context, std::string_view name, const json& args) {
    for (const auto& tool : k_editing_tools)
        if (tool.name == name)
            return tool.run(context, args);
    return std::nullopt;
}

} // namespace orvella::ui
