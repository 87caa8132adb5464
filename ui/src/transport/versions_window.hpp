#pragma once
/** The project versions window: the earlier saves kept in the project's
    Versions folder, newest first, with their age and what each held; a
    selected row is put back with the restore button or a double click, as
    one undo step. The owner lists the folder whenever its time moved (a
    file added, removed or renamed) while the window is open and keeps, in
    the toolkit's per-window memory, the listing, what it read of each file
    (by path and modification time, so each file is read once; the times
    are looked at again whenever the folder changed) and the selected row;
    the body only draws and answers.  [ui] */

#include <orvella/core/atomic_file.hpp>
#include <orvella/core/project.hpp>
#include <orvella/core/project_file/project_loader.hpp>
#include <orvella/core/project_file/project_save.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include "orvella/ui/dialogs/dialog_window.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;

using WallClock = std::chrono::system_clock;

/** What the owner knows of one version file. */
struct VersionInfo {
    /** None when the file system could not tell. */
    std::optional<WallClock::time_point> modified{};
    /** "{count} tracks · m:ss"; none when the file is not a readable project. */
    std::optional<std::string> summary{};
    friend bool operator==(const VersionInfo&, const VersionInfo&) = default;
};

/** Paths compare component by component. */
using VersionInfoCache = std::map<std::filesystem::path, VersionInfo>;

/** A version the user asked to have back. */
struct VersionRestoreRequest {
    std::uint32_t number = 0;
    std::filesystem::path path{};
    friend bool operator==(const VersionRestoreRequest&, const VersionRestoreRequest&) = default;
};

/** The memory ids of the selected row and of the read files. */
inline constexpr std::string_view k_selected_version = "selected_version";
inline constexpr std::string_view k_version_info_cache = "version_info_cache";

inline constexpr float k_version_row_height = 30.0f;
inline constexpr float k_version_row_gap = 2.0f;
inline constexpr float k_version_list_max_height = 340.0f;

/** What the body draws from and answers into, for one frame. */
struct VersionsWindow {
    bool has_file = false;
    /** Highest number first; empty without a project file. */
    const std::vector<VersionEntry>& versions;
    const VersionInfoCache& infos;
    std::optional<std::filesystem::path>& selected;
    /** Set by a double click or the primary restore button. */
    std::optional<VersionRestoreRequest>& restore_request;
    /** Written every frame with the "Close" button's click. */
    bool& close_requested;
    WallClock::time_point now{};
};

/** The body (`DialogPart::Content`) or the footer row of the window.  [ui] */
void versions_window(editors::Ui& ui, VersionsWindow& window, DialogPart part);

/** "just now" under a minute and for a time after `now`, "{minutes} min
    ago", "{hours} h ago", "yesterday" from one day, "{days} days ago" from
    two; whole units rounded down; "?" without a time.  [any] */
std::string version_age_text(std::optional<WallClock::time_point> modified, WallClock::time_point now);

/** "{count} tracks · m:ss": every track counted, the latest clip end in
    whole seconds at the project's rate (0 counts as 1).  [any] */
std::string version_summary(const Project& project);

/** Reads a version file whole.  */
using VersionReader = std::function<Result<std::string, ProjectFileError>(const std::filesystem::path&)>;

/** The modification time of `path` on the wall clock; none when it cannot
    be read.  [any] */
std::optional<WallClock::time_point> version_modified(const std::filesystem::path& path);

/** What the file at `path` holds: its time and its summary.  [ui] */
VersionInfo read_version_info(const std::filesystem::path& path, const VersionReader& read);

/** Keeps the cache to the listed versions: entries of paths no longer
    listed go, a listed path is read when it has no entry or, with
    `check_times`, when its file's modification time moved since (a file
    written anew under the same name).  [ui] */
void refresh_version_infos(VersionInfoCache& cache, const std::vector<VersionEntry>& versions,
                           const VersionReader& read, bool check_times);

/** The cache the owner keeps in the toolkit's memory (empty before the
    window was first shown).  [ui] */
const VersionInfoCache& version_info_cache(editors::Ui& ui);

/** The fill of the selected row: the hover shade moved 35 % toward the
    accent, channels rounded halves away from zero.  [any] */
editors::Rgba version_selected_fill(const editors::Palette& palette) noexcept;

/** What the owner reads the world through; the defaults are the system's. */
struct VersionFiles {
    std::function<WallClock::time_point()> now = [] { return WallClock::now(); };
    VersionReader read = [](const std::filesystem::path& path) {
        return read_whole_file(path, k_max_project_file_bytes);
    };
};

/** The `ProjectVersions` action: opens the window with no row selected.  [ui] */
void open_versions_window(editors::Ui& ui);

/** One frame of the window while it is open, run by the owner: lists the
    versions, refreshes the cache, shows the floating card, restores what
    the body asked for with its notice, and closes the window on "Close"
    or the header's close.  [ui] */
void versions_window_host(editors::Ui& ui, Document& document, const VersionFiles& files);

} // namespace orvella::ui
