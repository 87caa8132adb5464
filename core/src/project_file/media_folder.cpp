// Bringing media files into the project's "Audio Files" folder.
#include "orvella/core/project_file/media_folder.hpp"

#include "orvella/core/file_copy.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/whole_path.hpp"

#include <array>
#include <cerrno>
#include <unistd.h>
#include <string>
#include <type_traits>

namespace orvella {

namespace fs = std::filesystem;

namespace {

ProjectFileError io_error(const std::error_code& ec) {
    return ProjectFileError::io(ec.value());
}

ProjectFileError not_a_file(const fs::path& path) {
    return ProjectFileError::format("not a file: " + path.string());
}

using PathChange = std::function<FilePath(const FilePath&)>;

/** Whether a file path of the chain's inserts changes (`Chain` const), or
    changes them. */
template <class Chain>
bool move_chain(Chain& chain, const PathChange& change) {
    bool changed = false;
    for_each_insert(chain, [&](auto& insert) {
        for (auto& [slot, file] : insert.files) {
            FilePath next = change(file);
            if (next.str() == file.str())
                continue;
            changed = true;
            if constexpr (!std::is_const_v<Chain>)
                file = std::move(next);
        }
    });
    return changed;
}

bool track_paths_change(const Track& track, const PathChange& change) {
    bool changed = move_chain(track.inserts, change);
    track.for_each_clip([&](const Clip& clip) { changed = move_chain(clip.inserts, change) || changed; });
    return changed;
}

// The name for the n-th clash: "take (2).wav", or "kick (2)" without an extension.
std::string clash_name(std::string_view name, std::uint64_t n) {
    const std::string_view stem = file_stem(name);
    std::string out(stem);
    out += " (" + std::to_string(n) + ")";
    out += name.substr(stem.size());
    return out;
}


} // namespace

Result<FilePath, ProjectFileError> import_media_file(const fs::path& project_file,
                                                     const fs::path& audio_file, bool* copied, fs::path* failed_at) {
    if (copied != nullptr)
        *copied = false;
    const fs::path media = project_folder(project_file) / std::string(k_media_folder);
    if (path_within(audio_file, media))
        return FilePath(relative_media_path(project_file, audio_file));
    const auto written_side = [failed_at](const fs::path& at) {
        if (failed_at != nullptr)
            *failed_at = at;
    };

    std::error_code ec;
    fs::create_directories(media, ec);
    if (ec) {
        written_side(media);
        return fail(io_error(ec));
    }

    const std::string name(FilePath(audio_file).file_name());
    if (name.empty() || name == "..")
        return fail(not_a_file(audio_file));

    const fs::file_status status = fs::status(audio_file, ec);
    if (ec)
        return fail(io_error(ec));
    // A FIFO or a device would hang the copy or fill the disk.
    if (!fs::is_regular_file(status))
        return fail(not_a_file(audio_file));
    const std::uintmax_t size = fs::file_size(audio_file, ec);
    if (ec)
        return fail(io_error(ec));

    for (std::uint64_t n = 1;; ++n) {
        const fs::path candidate = media / (n == 1 ? name : clash_name(name, n));
        const fs::file_status existing = fs::symlink_status(candidate, ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            return fail(io_error(ec));
        if (!fs::exists(existing)) {
            ec = copy_file_bytes(audio_file, candidate, false);
            if (ec) {
                // A copy cut short (a full disk) would otherwise stay as a
                // truncated media file that a later save finds and uses; a
                // file that appeared under the name meanwhile is not ours.
                if (ec != std::errc::file_exists) {
                    // The source still readable, the failure was the copy's
                    // own (a full disk, a folder it cannot write in).
                    if (::access(audio_file.c_str(), R_OK) == 0) {
                        std::error_code there;
                        written_side(fs::exists(fs::symlink_status(candidate, there)) ? candidate : media);
                    }
                    std::error_code ignored;
                    fs::remove(candidate, ignored);
                }
                return fail(io_error(ec));
            }
            if (copied != nullptr)
                *copied = true;
            return FilePath(relative_media_path(project_file, candidate));
        }
        if (!fs::is_regular_file(fs::status(candidate, ec)) || fs::file_size(candidate, ec) != size || ec)
            continue;
        // Same-sized but different takes must not share one copy: the second
        // would play the first.
        auto same = same_file_bytes(audio_file, candidate);
        if (!same)
            return fail(same.error());
        if (*same)
            return FilePath(relative_media_path(project_file, candidate));
    }
}

std::string MediaCopyFailure::display() const { return file.string() + ": " + error.display(); }

void take_back(const MadeCopies& made) noexcept {
    std::error_code ignored;
    for (const fs::path& file : made.files)
        fs::remove(file, ignored);
    for (const fs::path& folder : made.folders)
        if (fs::is_empty(folder, ignored))
            fs::remove(folder, ignored);
}

Result<std::vector<std::pair<std::uint64_t, FilePath>>, MediaCopyFailure>
collect_media_files(const Project& project, const fs::path& new_project_file,
                    const std::optional<fs::path>& previous_project_file,
                    const std::set<std::uint64_t>& left_where_they_are, MadeCopies* made) {
    const fs::path folder = project_folder(new_project_file);
    // A save that fails leaves nothing of it: the folders it will make are
    // known now, the copies as they are made.
    MadeCopies making;
    std::error_code ec;
    for (fs::path at = folder / std::string(k_media_folder);
         !at.empty() && !fs::exists(fs::symlink_status(at, ec)); at = at.parent_path()) {
        making.folders.push_back(at);
        if (at == at.parent_path())
            break;
    }
    std::vector<std::pair<std::uint64_t, FilePath>> brought;
    for (const auto& [id, source] : project.sources) {
        if (left_where_they_are.contains(id))
            continue;
        fs::path path = source.path.fs();
        // An empty stored path names no file; joined to a folder it would
        // name that folder and stop the whole collection.
        if (path.empty())
            continue;
        // A previous project file given by a relative path names its media
        // relative to the working folder: made whole, they are copied like
        // any other, never skipped for not being absolute.
        if (previous_project_file && path.is_relative())
            path = whole_path(resolve_media_path(*previous_project_file, path));
        if (path.empty() || !path.is_absolute() || path_within(path, folder))
            continue;
        bool copied = false;
        fs::path failed_at;
        auto imported = import_media_file(new_project_file, path, &copied, &failed_at);
        if (!imported) {
            take_back(making);
            return fail(MediaCopyFailure{ failed_at.empty() ? path : failed_at, std::move(imported).error() });
        }
        if (copied)
            making.files.push_back(resolve_media_path(new_project_file, imported->fs()));
        brought.emplace_back(id, std::move(*imported));
    }
    if (made != nullptr)
        *made = std::move(making);
    return brought;
}

void move_stored_paths(Project& project, const std::optional<fs::path>& previous_project_file,
                       const fs::path& new_project_file, MovedPaths& moved) {
    const PathChange change = [&](const FilePath& stored) {
        if (stored.empty())
            return stored;
        if (auto known = moved.find(stored.str()); known != moved.end())
            return known->second;
        const fs::path file = previous_project_file ? resolve_media_path(*previous_project_file, stored.fs())
                                                    : stored.fs();
        FilePath next(relative_media_path(new_project_file, whole_path(file)));
        moved.emplace(stored.str(), next);
        return next;
    };
    for (auto& [id, source] : project.sources)
        source.path = change(source.path);
    if (project.reference)
        project.reference->path = change(project.reference->path);
    for (auto& box : project.tracks) {
        // Asked first: an undo snapshot shares its tracks with the project,
        // and only a track whose paths change may take a box of its own.
        if (!track_paths_change(*box, change))
            continue;
        Track& track = box.make_mut();
        move_chain(track.inserts, change);
        track.for_each_clip_mut([&](Clip& clip) { move_chain(clip.inserts, change); });
    }
    move_chain(project.master.inserts, change);
}

} // namespace orvella
