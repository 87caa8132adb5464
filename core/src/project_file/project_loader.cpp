/*
 * Turns the bytes of a project file into a Project, or into an error that says why not. The text
 * becomes a JSON tree, whose format marker and version are checked before anything else is read
 * from it. Older layouts are then brought up to date in two stages, first on the tree and, once
 * the typed project is read, on the project itself. Range checks and clean-up come last, so they
 * also cover what the conversions produced.
 */
#include "orvella/core/project_file/project_loader.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_file/project_migration.hpp"
#include "orvella/core/project_file/read/json_tree.hpp"
#include "orvella/core/project_file/read/record_readers.hpp"

#include <algorithm>
#include <cstdint>

namespace orvella {
namespace {

using json = nlohmann::json;

// Accepts whole numbers from 0 up, stored signed or unsigned. A negative number, a fraction or a
// string such as "3" gives none, which the caller reports as a missing version.
std::optional<std::uint64_t> version_of(const json& root) {
    auto it = root.find("version");
    if (it == root.end())
        return std::nullopt;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

} // namespace

std::string json_error_text(std::string_view message, std::size_t line, std::size_t column) {
    std::string out(message);
    if (line != 0)
        out += " at line " + std::to_string(line) + " column " + std::to_string(column);
    return out;
}

Result<Project, ProjectFileError> project_from_json(std::string_view bytes) {
    auto parsed = project_file::parse_json_tree(bytes);
    if (!parsed)
        return fail(ProjectFileError::format(parsed.error().message));
    json tree = std::move(parsed).value();

    if (!tree.is_object())
        return fail(ProjectFileError::format("missing format marker"));
    auto format = tree.find("format");
    if (format == tree.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != "orvella-project")
        return fail(ProjectFileError::format("missing format marker"));

    auto version_number = version_of(tree);
    if (!version_number)
        return fail(ProjectFileError::format("missing version"));
    auto version = static_cast<std::uint32_t>(*version_number);
    // Refused before migration, which only leads from older layouts up to the current one.
    if (version > k_project_format_version)
        return fail(ProjectFileError::too_new(version));

    auto migrated = migrate_project_tree(std::move(tree), version);
    if (!migrated)
        return fail(ProjectFileError::format(migrated.error().message));
    tree = std::move(migrated).value();
    // These two run on the tree whatever the version, and before the typed read, which consumes
    // the tree.
    migrate_amp_rig_models(tree);
    drop_folder_groups(tree);

    auto envelope = project_file::de_project_file(std::move(tree));
    if (!envelope)
        return fail(ProjectFileError::format(envelope.error().message));
    Project project = std::move(envelope->project);

    if (version <= 2) {
        // The conversion takes fresh ids for the content it moves out of a
        // folder; a counter below an id in use would hand out that id again.
        const std::uint64_t max_id = project.max_id();
        // With a highest id of 57 and a counter of 40, the counter becomes 58. At UINT64_MAX the
        // addition would wrap to 0, so the counter is left alone.
        if (max_id < UINT64_MAX)
            project.next_id = std::max(project.next_id, max_id + 1);
        convert_folder_tracks_to_buses(project);
    }
    // Tied to the version because a second halving would leave a quarter. A version 2 file passes
    // through both this step and the one above; a version 4 file through neither.
    if (version <= 3)
        halve_console_amounts(project);

    // Both limits are themselves allowed.
    if (project.sample_rate < k_lowest_project_rate || project.sample_rate > k_highest_project_rate)
        return fail(
            ProjectFileError::format("invalid sample rate " + std::to_string(project.sample_rate)));
    // Checked after the folder conversion, which takes new ids and so can move both values.
    if (project.max_id() > k_max_object_id || project.next_id > k_max_object_id)
        return fail(ProjectFileError::format("invalid object ids"));

    sanitize_project(project);
    project.normalize_midi_clips();
    project.dedupe_insert_ids();
    return project;
}

// Reading is capped at k_max_project_file_bytes, and a read error is passed on as it is.
Result<Project, ProjectFileError> read_project_file(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path, k_max_project_file_bytes);
    if (!bytes)
        return fail(std::move(bytes).error());
    return project_from_json(*bytes);
}

} // namespace orvella
