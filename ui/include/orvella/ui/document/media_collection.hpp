#pragma once
/** Gathering what a project uses into its folder.

    One planning step decides, for every file the project refers to (its
    sources and reference file into "Audio Files", the files of its inserts'
    file slots into "Models"), where it belongs inside the project folder,
    giving clashing names " (2)", " (3)" ... Collecting copies the outside
    files there; archiving writes the project and all of them into one
    gzip-compressed GNU tar under a single folder named after the project.

    Planning and copying run on the interface thread; `archive_writer_main`
    is the body of the archive thread and owns everything it uses.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace orvella::ui {

/** The folder inside a project folder that takes the files of file slots. */
inline constexpr std::string_view k_models_folder = "Models";

/** One file to bring into the project folder. */
struct MediaCopy {
    /** Absolute path of the file as it is now. */
    std::filesystem::path source{};
    /** Relative to the project folder; the same file when already inside. */
    std::filesystem::path destination{};
    friend bool operator==(const MediaCopy&, const MediaCopy&) = default;
};

struct MediaPlan {
    /** The project with every planned path stored relative to its folder. */
    Project project{};
    std::vector<MediaCopy> copies{};
};

/** Plans where every file of the project belongs inside the folder of
    `project_file`. The sources of `left_where_they_are` (those a save
    leaves where they are, Document::media_left_out) get no copy and keep
    their stored paths. Reads the disk (names already taken), changes
    nothing.  [ui] */
MediaPlan plan_media_collection(const Project& project, const std::filesystem::path& project_file,
                                const std::set<std::uint64_t>& left_where_they_are = {});

/** Copies a file, or a folder with everything in it, creating missing parent
    folders; the first error ends the copy.  [ui] [worker] */
Status<> copy_media_path(const std::filesystem::path& source, const std::filesystem::path& destination);

/** What the archive thread receives and owns. */
struct ArchiveJob {
    std::filesystem::path archive_path{};
    std::string root_name{};
    std::string project_text{};
    std::vector<MediaCopy> copies{};
};

/** Writes the archive: "{root}/{root}.kesto" from memory, then each copy
    under "{root}/{destination}" from disk (folders whole, links followed),
    as GNU tar through gzip level 1, synced before it is closed. The
    archive's path, or the first error's text; a partial file stays.  [worker] */
Result<std::filesystem::path> archive_writer_main(ArchiveJob job);

/** The archive file for a path chosen in the save dialog: kept when it ends
    in ".tar.gz", else its extension replaced by (or given) "tar.gz".  [any] */
std::filesystem::path archive_destination(const std::filesystem::path& chosen);

} // namespace orvella::ui
