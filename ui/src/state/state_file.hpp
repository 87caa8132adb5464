#pragma once
/** Where the interface keeps its own small state files, and how they are
    stored: "{name}" in the "orvella" folder of the configuration folder,
    replaced whole through a temporary file and a rename, so that a crash or a
    full disk never leaves a cut file that the next run would read as empty.
    A missing configuration folder means nothing is stored.  [ui] */

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvella::ui {

/** config/orvella/{name}; none without a configuration folder.  [any] */
std::optional<std::filesystem::path> state_file_path(std::string_view name);

/** The same within a given configuration folder (config_dir_for), so that
    the rule can be checked against an environment of one's own.  [any] */
std::optional<std::filesystem::path> state_file_path_in(const std::optional<std::filesystem::path>& config,
                                                        std::string_view name);

/** Replaces the file's text, creating its folder; failures are dropped, the
    state stays in memory.  [ui] */
void store_state_text(const std::optional<std::filesystem::path>& path, std::string_view text);

/** The file's text when it can be read and is UTF-8; none otherwise.  [ui] */
std::optional<std::string> read_state_text(const std::optional<std::filesystem::path>& path);

} // namespace orvella::ui
