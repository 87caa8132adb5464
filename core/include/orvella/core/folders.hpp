#pragma once
/** Where the program keeps its per-user files, and its per-process scratch folder.

    Four base folders hold everything a user's runs leave behind: configuration,
    data, cache and state. Callers append the product subfolder "orvella" and their
    file name. A profile folder, fixed once at start by the program entry, replaces
    all four by subfolders of one folder; without it the XDG Base Directory rules
    apply, where a variable counts only when it holds an absolute path.

    The scratch folder is `<temp>/orvella/<pid>`. Because that path is predictable
    in a folder every user can write to, both levels are created private (0700) and
    used only when they are real folders owned by the current user; otherwise
    `scratch_dir` fails instead of handing out a folder someone else controls.

    The profile cell is written once on the main thread before anything asks for a
    folder, then only read: every function here is safe on any thread.  [any] */

#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvella {

/** The parts of the process environment that decide the per-user folders. A value
    is absent when the variable is unset (an empty variable is kept as empty). */
struct FolderEnvironment {
    std::optional<std::string> home;
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> xdg_cache_home;
    std::optional<std::string> xdg_state_home;

    /** Reads HOME (falling back to the password database) and the XDG variables. */
    static FolderEnvironment from_process();
};

/** The four base folders for one environment and optional profile folder. */
std::optional<std::filesystem::path>
config_dir_for(const FolderEnvironment& env, const std::optional<std::filesystem::path>& profile);
std::optional<std::filesystem::path>
data_dir_for(const FolderEnvironment& env, const std::optional<std::filesystem::path>& profile);
std::optional<std::filesystem::path>
cache_dir_for(const FolderEnvironment& env, const std::optional<std::filesystem::path>& profile);
/** Falls back to the cache folder when neither XDG_STATE_HOME nor a home folder exists. */
std::optional<std::filesystem::path>
state_dir_for(const FolderEnvironment& env, const std::optional<std::filesystem::path>& profile);

/** Sets the process-wide profile folder. Only the first call counts; later calls
    return false and change nothing.  [ui] (program entry, before any folder is read) */
bool set_profile_folder(std::filesystem::path folder);

/** The process-wide profile folder, if one was set.  [any] */
std::optional<std::filesystem::path> profile_folder();

/** Base folders of this process: the profile's subfolders when a profile is set,
    else the XDG folders of the process environment as it stands at the call;
    none when neither is known.  [any] */
std::optional<std::filesystem::path> config_dir();
std::optional<std::filesystem::path> data_dir();
std::optional<std::filesystem::path> cache_dir();
std::optional<std::filesystem::path> state_dir();

/** The system's temporary folder: TMPDIR when set and not empty, else "/tmp". */
std::filesystem::path temp_folder();

/** Tells whether a process with this id still runs (its /proc entry exists). */
bool process_runs(std::uint32_t pid);

/** Creates (or checks) `<temp>/orvella/<pid>` as a private folder of the current
    user, first removing the scratch folders of processes that no longer run.
    Fails with the reason when either level is a symbolic link, not a folder, or
    owned by someone else. The stale clearing never follows symbolic links.
    Exposed with its inputs so that tests can use their own folders.  [any] */
Result<std::filesystem::path> make_scratch_dir(const std::filesystem::path& temp, std::uint32_t pid,
                                               const std::function<bool(std::uint32_t)>& runs);

/** This process's scratch folder, made on first use by `make_scratch_dir` with the
    system's temporary folder and process id. Later calls give the first answer
    again; concurrent first callers wait for one clearing.  [any] */
Result<std::filesystem::path> scratch_dir();

} // namespace orvella
