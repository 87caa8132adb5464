// The assistant's tools for whole projects and files: undo and redo, new,
// open and save, audio and MIDI file imports and MIDI export.
#include "control/project_tools.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/ui/control/project_inspection.hpp"
#include "control/unloaded_sources.hpp"
#include "document/midi_files.hpp"

#include "orvella/core/text.hpp"
#include "orvella/core/whole_path.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_set>

namespace orvella::ui {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t k_new_project_rate = 48000;

json label_or_null(const std::optional<std::string>& label) {
    return label ? json(*label) : json(nullptr);
}

ToolResult<json> undo(ToolContext& context, const json&) {
    return json{ { "undone", label_or_null(context.document.history.undo()) } };
}

ToolResult<json> redo(ToolContext& context, const json&) {
    return json{ { "redone", label_or_null(context.document.history.redo()) } };
}

/** Puts `next` in the place of the current document; the engine's list of
    installed plug-ins goes over to it, nothing else of the old one stays. */
void replace_document(ToolContext& context, Document next) {
    if (next.engine && context.document.engine) {
        next.engine->take_over_from(*context.document.engine);
        if (engine::Engine* engine = next.engine->handle())
            engine->set_plugin_database(plugin_database(*context.document.engine));
    }
    context.document = std::move(next);
}

ToolResult<json> new_project(ToolContext& context, const json& args) {
    const std::string name = string_arg(args, "name").value_or("Untitled");
    const std::uint64_t rate = id_number(member_arg(args, "sample_rate")).value_or(k_new_project_rate);
    // The rates a project file may declare: any other could not be saved
    // and opened again.
    if (rate < k_lowest_project_rate || rate > k_highest_project_rate)
        return fail("`sample_rate` must be from " + std::to_string(k_lowest_project_rate) + " to " +
                    std::to_string(k_highest_project_rate) + " Hz");
    Document next = Document::untitled(context.document.folders, context.document.env);
    next.history.reset(Project::create(name, static_cast<std::uint32_t>(rate)), false);
    replace_document(context, std::move(next));
    return json("ok");
}

ToolResult<json> open_project(ToolContext& context, const json& args) {
    const auto path = path_arg(args, "path");
    if (!path)
        return fail("`path` is needed");
    auto opened = Document::open(*path, context.document.folders, context.document.env);
    if (!opened)
        return fail(project_file_error_text(opened.error()));
    replace_document(context, std::move(*opened));
    if (auto failed = settle_and_collect_messages(context.document, context.wait))
        return fail(std::move(*failed));
    json answer = inspect_project_json(context.document, false);
    note_unloaded_sources(context.document, answer);
    // The project plays, but not every value it stores: the plug-ins were
    // given them held to their own ranges.
    add_notes(answer, std::exchange(context.document.held_value_notes, {}));
    return answer;
}

ToolResult<json> save_project(ToolContext& context, const json& args) {
    Document& document = context.document;
    const auto path = string_arg(args, "path");
    if (!path && !document.path)
        return fail("the project has no file yet: give a `path`");
    auto saved = [&] {
        if (!path)
            return document.save();
        // The extension goes on the name as given ("song/" names no file),
        // then the path is made whole as every assistant's path is.
        fs::path file(*path);
        if (file.has_filename())
            file.replace_extension("kesto");
        return document.save_as(whole_path(file));
    }();
    if (!saved)
        return fail(std::move(saved).error().message);
    const SaveReport report = std::move(saved).value();
    json answer{ { "file", document.path ? json(document.path->string()) : json(nullptr) } };
    if (report.version_not_kept)
        answer["notice"] = version_not_kept_notice(*report.version_not_kept, false);
    // The assistant sees neither the window's notices nor the log.
    if (!report.media_left_out.empty()) {
        json left = json::array();
        for (const MediaLeftOut& media : report.media_left_out)
            left.push_back(media_left_out_notice(media, false));
        answer["not_copied"] = std::move(left);
    }
    return answer;
}

/** Says on each track of `tracks` what of its clips goes unheard: that only
    the first two channels play of a newly imported file of more than two,
    and each source of its clips that could not be loaded. The window says it
    in its notices, which the assistant does not see. */
void note_unheard_sources(const Document& document, const std::set<std::uint64_t>& sources_before, json& tracks) {
    const Project& project = document.project();
    for (const auto& track : project.tracks) {
        std::vector<std::string> notes;
        std::set<std::uint64_t> sources;
        for (const Clip& clip : track->clips) {
            sources.insert(clip.source);
            const auto source = project.sources.find(clip.source);
            if (source == project.sources.end() || source->second.channels <= 2 || sources_before.contains(clip.source))
                continue;
            notes.assign(1, "only the first two of the " + std::to_string(source->second.channels) + " channels of " +
                                utf8_lossy(source->second.path.file_name()) + " play");
        }
        for (std::string& unloaded : unloaded_source_notes(document, &sources))
            notes.push_back(std::move(unloaded));
        if (notes.empty())
            continue;
        const std::string note = joined_notes(notes);
        for (json& entry : tracks)
            if (entry.is_object() && entry.value("id", std::uint64_t{ 0 }) == track->id)
                entry["note"] = note;
    }
}

/** Each track that plays a source not in `sources_before`, in track
    order, as "track {id} ({name})". A MIDI clip plays no source (its
    source is 0, in no list): its track was given nothing. */
std::vector<std::string> tracks_given_sources(const Project& project,
                                              const std::set<std::uint64_t>& sources_before) {
    std::vector<std::string> named;
    for (const auto& track : project.tracks)
        if (std::any_of(track->clips.begin(), track->clips.end(), [&](const Clip& clip) {
                return !clip.is_midi() && project.sources.contains(clip.source)
                       && !sources_before.contains(clip.source);
            }))
            named.push_back(fmt::format("track {} ({})", track->id, track->name));
    return named;
}

ToolResult<json> import_audio(ToolContext& context, const json& args) {
    const json* given = member_arg(args, "paths");
    if (given == nullptr || !given->is_array())
        return fail("`paths` is a list of files");
    // Each file once, where it is first named: a list of 10,000 times one
    // path once read and copied the file 10,000 times.
    std::vector<fs::path> paths;
    std::unordered_set<std::string> seen;
    for (const auto& element : *given) {
        auto path = path_value(&element);
        if (!path || !seen.insert(path->string()).second)
            continue;
        std::error_code ec;
        if (!fs::exists(*path, ec))
            // Named as the assistant gave it.
            return fail("no file " + element.get<std::string>());
        paths.push_back(std::move(*path));
    }
    // `at` places the clips on `track`, or on new tracks without one.
    const auto at = position_arg(args, context.document.project().sample_rate, "at").value_or(0);
    ImportPlacement placement = ImportPlacement::new_tracks_at(at);
    if (const json* track = member_arg(args, "track")) {
        auto id = plain_track_arg(context.document.project(), track);
        if (!id)
            return fail(std::move(id).error());
        placement = ImportPlacement::on_track(*id, at);
    }
    std::set<std::uint64_t> sources_before;
    for (const auto& [id, source] : context.document.project().sources)
        sources_before.insert(id);
    const std::size_t notices_from = context.document.notices.size();
    context.document.import_media(paths, placement);
    // The window waits as well: the answer lists the tracks, and the new
    // ones exist only once their files are placed. A file that failed is
    // named as headless, its notice staying the window's to show too.
    return after_work_told(
        context, notices_from,
        [sources_before](ToolContext& c, std::optional<std::string> failed) -> ToolResult<json> {
            if (failed) {
                // What went in all the same is told too, or a caller who
                // tries the good files again gets them twice.
                const std::vector<std::string> placed =
                    tracks_given_sources(c.document.project(), sources_before);
                if (placed.empty())
                    return fail(std::move(*failed));
                return fail(
                    fmt::format("{}; imported all the same: {}", *failed, fmt::join(placed, ", ")));
            }
            json summary = inspect_project_json(c.document, false);
            const auto tracks = summary.find("tracks");
            if (tracks == summary.end())
                return json(nullptr);
            note_unheard_sources(c.document, sources_before, *tracks);
            return json(std::move(*tracks));
        },
        Settle::Media);
}

ToolResult<json> import_midi_file(ToolContext& context, const json& args) {
    const auto path = path_arg(args, "path");
    if (!path)
        return fail("`path` is needed");
    auto added = import_document_midi_file(context.document, *path);
    if (!added)
        return fail(std::move(added).error());
    return json{ { "tracks_added", *added } };
}

ToolResult<json> export_midi_file(ToolContext& context, const json& args) {
    const auto given = string_arg(args, "path");
    const auto path = path_arg(args, "path");
    if (!path)
        return fail("`path` is needed");
    std::optional<std::uint64_t> track;
    if (const json* given = member_arg(args, "track")) {
        auto owner = resolve_track_arg(context.document.project(), given);
        if (!owner)
            return fail(std::move(owner).error());
        // The master or a clip stand for the whole project.
        if (owner->kind == ChainOwner::Kind::Track)
            track = owner->id;
    }
    if (auto written = export_document_midi_file(context.document, *path, track); !written)
        return fail(std::move(written).error());
    return json{ { "file", *given } };
}

using Tool = ToolResult<json> (*)(ToolContext&, const json&);

struct FileToolEntry {
    std::string_view name;
    Tool run;
    bool headless_only = false;
};

constexpr FileToolEntry k_file_tools[] = {
    { "undo", undo },
    { "redo", redo },
    { "new_project", new_project, true },
    { "open_project", open_project, true },
    { "save_project", save_project },
    { "import_audio", import_audio },
    { "import_midi_file", import_midi_file },
    { "export_midi_file", export_midi_file },
};

} // namespace

std::optional<ToolResult<json>> run_file_tool(ToolContext& context, std::string_view name, const json& args) {
    for (const auto& tool : k_file_tools)
        if (tool.name == name && !(tool.headless_only && context.in_window))
            return tool.run(context, args);
    return std::nullopt;
}

} // namespace orvella::ui
