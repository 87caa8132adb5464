/*
 * Decides when a changed project is written to its autosave file, and finds or removes such files
 * later. AutosaveState carries the change count last written and the time of the last timed
 * attempt; a tick checks both and then hands over to autosave_now, which turns the project into
 * JSON and writes it. An empty result means nothing was due, while a filled one holds the success
 * or failure of a write. On the reading side, modification times tell whether an autosave is newer
 * than its project and put a folder's projects in order.
 */
#include "orvella/core/project_file/autosave.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/project_file/project_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

/** The modification time of a file (links followed), or none. */
std::optional<timespec> modified_time(const std::filesystem::path& path) {
    // Any failure of stat, not just a missing file, comes out as no time.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_mtim;
}

// Nanoseconds decide only within the same second: 5 s 900 ns is earlier than 6 s 100 ns.
bool earlier(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

} // namespace

AutosaveState AutosaveState::create(bool starts_modified, Clock::time_point now) {
    AutosaveState state;
    // UINT64_MAX stands for a count that the history does not reach, so a project that starts
    // modified is due without a further edit; otherwise a count of 1 is taken as already saved.
    state.last_count = starts_modified ? UINT64_MAX : 1;
    // Starting the clock here puts the first timed autosave at least one interval after creation.
    state.last_attempt = now;
    return state;
}

std::filesystem::path autosave_path(const std::filesystem::path& project_file) {
    // A trailing separator still names its last component ("dir/song/" is "song").
    std::string text = project_file.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    std::filesystem::path trimmed(text);
    std::string name = trimmed.filename().native();
    // These names cannot carry a suffix, so the file goes inside the folder: "/" gives
    // "/.autosave" and ".." gives "../.autosave". Elsewhere the suffix follows the full name, as
    // in "song.kesto.autosave".
    if (name.empty() || name == "." || name == "..")
        return trimmed / ".autosave";
    trimmed += ".autosave";
    return trimmed;
}

std::optional<Status<ProjectFileError>> autosave_tick(AutosaveState& state, const History& history,
                                                      const std::filesystem::path& target,
                                                      AutosaveState::Clock::time_point now) {
    std::uint64_t count = history.change_count;
    if (count == state.last_count)
        return std::nullopt;
    // A time before the last attempt counts as no time passed, so the difference is never
    // negative.
    auto since = now > state.last_attempt ? now - state.last_attempt
                                          : AutosaveState::Clock::duration::zero();
    if (since < state.interval)
        return std::nullopt;
    // Set before the write, so a failing one is tried again after a full interval and not on each
    // tick.
    state.last_attempt = now;
    return autosave_now(state, history, target);
}

// Ignores the interval and leaves last_attempt as it is; only an unchanged count holds it back.
std::optional<Status<ProjectFileError>> autosave_now(AutosaveState& state, const History& history,
                                                     const std::filesystem::path& target) {
    const std::uint64_t count = history.change_count;
    if (count == state.last_count)
        return std::nullopt;
    auto text = project_to_json(history.project);
    if (!text)
        return Status<ProjectFileError>(fail(ProjectFileError::format(text.error().message)));
    auto written = write_file_atomically(target, *text);
    if (!written)
        return Status<ProjectFileError>(fail(written.error().about(target)));
    // Reached only after a successful write: a failure keeps the old count, and the project stays
    // due.
    state.last_count = count;
    return Status<ProjectFileError>(k_ok);
}

std::optional<Status<ProjectFileError>> autosave_tick(AutosaveState& state, const History& history,
                                                      const std::filesystem::path& target) {
    return autosave_tick(state, history, target, AutosaveState::Clock::now());
}

std::optional<std::filesystem::path>
autosave_newer_than_project(const std::filesystem::path& project_file) {
    std::filesystem::path autosave = autosave_path(project_file);
    auto autosave_time = modified_time(autosave);
    if (!autosave_time)
        return std::nullopt;
    auto project_time = modified_time(project_file);
    // A missing project file makes the autosave the only copy, so it is offered; equal times do
    // not count as newer.
    if (!project_time || earlier(*project_time, *autosave_time))
        return autosave;
    return std::nullopt;
}

std::vector<std::filesystem::path> project_files_newest_first(const std::filesystem::path& folder) {
    struct Found {
        std::filesystem::path path;
        timespec modified;
    };
    std::vector<Found> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return {};
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().native();
        auto dot = name.rfind('.');
        // The last extension must match exactly, case included: "song.kesto.autosave",
        // "song.KESTO" and a bare ".kesto" are passed over.
        if (dot == std::string::npos || dot == 0 ||
            name.compare(dot + 1, std::string::npos, "kesto") != 0)
            continue;
        std::filesystem::path path = folder / name;
        // An entry whose time cannot be read, such as a dangling link, is left out.
        if (auto modified = modified_time(path))
            found.push_back({ std::move(path), *modified });
    }
    // The swapped arguments put the newest first; files with equal times keep the order in which
    // the folder listed them.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return earlier(b.modified, a.modified);
    });
    std::vector<std::filesystem::path> out;
    out.reserve(found.size());
    for (auto& f : found)
        out.push_back(std::move(f.path));
    return out;
}

void remove_autosave(const std::filesystem::path& autosave_file) {
    if (::unlink(autosave_file.c_str()) == 0)
        return;
    // Saved at once, because building the text below may overwrite errno.
    int error = errno;
    // A file already gone is the wanted outcome; other failures are only logged, and the caller is
    // not told.
    if (error == ENOENT)
        return;
    std::string text = "cannot remove autosave " + autosave_file.string() + ": " +
                       ProjectFileError::io(error).display();
    log::warn("orvella_core::autosave", text);
}

} // namespace orvella
