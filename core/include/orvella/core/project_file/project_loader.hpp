#pragma once
/** Loading a project file: text in, a Project ready for editing out, or the
    one ProjectFileError that stopped it. A fixed pipeline: parse, check the
    "format" marker and the version, migrate older trees, read the records,
    apply the record fixes of older versions, check the sample rate and the
    ids, clamp every value into its range (sanitize_project), and run the two
    normalisation passes. Never returns a partly loaded project. Only
    read_project_file touches the disk; everything else is pure. Runs on
    the caller's thread.  [any] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

/** The largest position or length a loaded project holds: 2^40 samples. */
inline constexpr std::uint64_t k_max_position = std::uint64_t{ 1 } << 40;
/** The largest id, and `next_id`, a loaded project may hold: 2^48. */
inline constexpr std::uint64_t k_max_object_id = std::uint64_t{ 1 } << 48;

/** The largest project file (a project, its autosave or a kept version)
    that is read: hundreds of times the largest real project, and small
    enough that reading and parsing it stays within the memory of any
    machine that runs the program.  [any] */
inline constexpr std::uint64_t k_max_project_file_bytes = std::uint64_t{ 256 } << 20;

/** Reads the whole text of a project file.  [any] */
Result<Project, ProjectFileError> project_from_json(std::string_view bytes);

/** Reads the project file (a project, its autosave or a kept version) at
    `path`, refused beyond k_max_project_file_bytes, and loads it with
    project_from_json; a read failure is read_whole_file's error.  [ui] [worker] */
Result<Project, ProjectFileError> read_project_file(const std::filesystem::path& path);

/** A reader's message with its place: "{} at line {} column {}", or the
    message alone when the line is 0 (errors found in the value tree).  [any] */
std::string json_error_text(std::string_view message, std::size_t line, std::size_t column);

/** Clamps every value of a read project into its legal range, in place:
    positions at most 2^40, gains, pans and trims finite and within their
    ranges, a stretch within k_unit_stretch_tolerance of 1 exactly 1, drum
    pattern clips at most k_max_pattern_bars bars long, lanes sorted with one
    point per time, markers and controller points sorted, fades fitted into
    their clips, groups holding only existing tracks. Every other float a
    reader narrowed is made finite the way the writer writes it: gains,
    levels, bounds, console amounts and parameter values at the largest
    finite float of their sign, pans at 0, track and lane heights at 1.
    Touched tracks and note lists are made unique.  [any] */
void sanitize_project(Project& project);

/** Cleans one lane list: point times at most 2^40, finite values and
    tensions (tension within -1..1), points sorted stably by time and only the
    first of each run of equal times kept.  [any] */
void sanitize_automation_lanes(std::vector<AutomationLane>& lanes);

/** The playlist name of a track read without one.  [any] */
inline std::string default_playlist_name() {
    return "Main";
}

} // namespace orvella
