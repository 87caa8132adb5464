#pragma once
/** Which files may hold plug-ins: the folders searched per standard and the
    candidate entries below them. Nothing here opens or loads a plug-in: a
    candidate is a path whose name carries the standard's extension (ASCII
    case ignored), whatever it is on disk (file, bundle folder, link).

    Folders per standard: the environment variable's parts first (CLAP_PATH,
    LV2_PATH, VST_PATH add folders, they replace none), then the home folder's
    entries, then the system folders; the user's own folders are searched for
    every standard after these. Plain functions without shared state.  [any] */

#include "orvella/plugins/plugin_records.hpp"

#include <compare>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::plugins {

/** The order in which a scan walks the standards. */
inline constexpr Format k_scan_order[] = { Format::Clap, Format::Vst3, Format::Vst2, Format::Lv2, Format::Au };

/** "clap", "vst3", "lv2", "component" (AU), "so" (VST2).  [any] */
std::string_view format_extension(Format format) noexcept;

/** Component-wise path order, each component by its bytes (see
    `compare_paths`); the order of candidate lists and of the scan database. */
struct PathOrder {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept;
};

/** An environment variable's bytes, or none when it is unset. */
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

/** The process environment as an `EnvLookup`.  [any] */
std::optional<std::string> process_env(const char* name);

/** The value split at every ":", in order, an empty part giving an empty
    path; an unset variable gives an empty list. Bytes need not be UTF-8.  [any] */
std::vector<std::filesystem::path> env_path_list(const char* name, const EnvLookup& env = process_env);

/** The search folders of a standard, de-duplicated by their Unicode lower
    case (first occurrence kept). Looks at no file.  [any] */
std::vector<std::filesystem::path> plugin_folders(Format format, const EnvLookup& env = process_env);

/** The candidate paths of a standard below the given folders, sorted by
    `PathOrder` and without repeats. A candidate lies at most seven names
    below its folder; folders that cannot be listed give nothing, and no
    failure is reported. For VST2, bundle folders of the other standards
    (and "app" folders) are not entered. Blocks on the file system.  [worker] */
std::vector<std::filesystem::path> find_candidates(Format format, std::span<const std::filesystem::path> folders);

/** What a scan examines for one standard: `find_candidates` over
    `plugin_folders` followed by the user's folders.  [worker] */
std::vector<std::filesystem::path> plugin_candidates(Format format,
                                                     std::span<const std::filesystem::path> user_folders,
                                                     const EnvLookup& env = process_env);

} // namespace orvella::plugins
