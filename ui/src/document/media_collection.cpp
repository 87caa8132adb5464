/*
 * Gathers the files a project refers to under the project's own folder, in two steps. Planning
 * works on a copy of the project: a Planner resolves each stored path, picks a destination
 * relative to the folder, and rewrites the path in the copy while listing the copy to make. It
 * looks at the disk but changes nothing there. The copying itself is a separate call for one
 * source and destination, and the last function settles the name of an archive.
 */
#include "orvella/ui/document/media_collection.hpp"

#include "orvella/core/file_copy.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/project_file/media_folder.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/whole_path.hpp"

#include <fmt/format.h>

#include <map>
#include <system_error>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

// A name's stem and extension suffix: up to the last dot, unless that dot is
// the first character (".hidden" is all stem).
std::pair<std::string, std::string> split_name(const std::string& name) {
    const auto dot = name.rfind('.');
    // Only the last dot counts: "take.tar.gz" splits into "take.tar" and ".gz", so its numbered
    // form is "take.tar (2).gz".
    if (dot == std::string::npos || dot == 0)
        return { name, "" };
    return { name.substr(0, dot), name.substr(dot) };
}

// State of one planning run. Entry i of copies and of identities describe the same file, so the
// two must grow together.
struct Planner {
    fs::path project_file;
    fs::path folder;
    std::vector<MediaCopy> copies;
    // What each copy's source is, when it can be examined: one file named by
    // two paths (a link to its folder) is brought in once.
    std::vector<std::optional<FileIdentity>> identities;
    // Destinations given out, for unique names.
    std::vector<fs::path> given;

    bool taken(const fs::path& candidate) const {
        for (const auto& d : given)
            if (paths_equal(d.native(), candidate.native()))
                return true;
        // The link itself is examined, not its target, so a dangling link still occupies its name.
        // A status that can't be read also counts as taken.
        std::error_code ec;
        return fs::symlink_status(folder / candidate, ec).type() != fs::file_type::not_found;
    }

    FilePath place(const FilePath& stored, std::string_view target) {
        // An empty path names no file: there is nothing to bring, and an
        // empty source would stop the whole collection.
        if (stored.empty())
            return stored;
        const fs::path source = whole_path(resolve_media_path(project_file, stored.fs()));
        // The identity is tested for presence below because two files that can't be examined both
        // have none, and would otherwise pass for the same file.
        const std::optional<FileIdentity> identity = file_identity(source);
        for (std::size_t i = 0; i < copies.size(); ++i)
            if (paths_equal(copies[i].source.native(), source.native()) || (identity && identities[i] == identity))
                return FilePath(copies[i].destination);

        fs::path destination;
        // A file already under the project folder keeps its relative place. It skips the search
        // for a free name, which would find the file itself and number it.
        if (auto inside = path_within(source, folder); inside && !inside->empty()) {
            destination = *inside;
        } else {
            const std::string name(FilePath(source).file_name());
            const auto [stem, suffix] = split_name(name);
            destination = fs::path(target) / name;
            // With "kick.wav" taken the next tries are "kick (2).wav", then "kick (3).wav".
            for (std::uint64_t n = 2; taken(destination); ++n)
                destination = fs::path(target) / fmt::format("{} ({}){}", stem, n, suffix);
        }
        given.push_back(destination);
        copies.push_back({ source, destination });
        identities.push_back(identity);
        return FilePath(destination);
    }
};

} // namespace

// Sources are placed first, then the reference, the track inserts and the master's, so on a name
// clash the earlier one keeps the plain name. A source listed in left_where_they_are keeps its
// path and adds no copy.
MediaPlan plan_media_collection(const Project& project, const fs::path& project_file,
                                const std::set<std::uint64_t>& left_where_they_are) {
    MediaPlan plan{ project, {} };
    Planner planner{ project_file, project_folder(project_file), {}, {}, {} };
    Project& p = plan.project;
    for (auto& [id, source] : p.sources)
        if (!left_where_they_are.contains(id))
            source.path = planner.place(source.path, k_media_folder);
    if (p.reference)
        p.reference->path = planner.place(p.reference->path, k_media_folder);
    auto place_chain = [&](std::vector<Insert>& chain) {
        for (auto& insert : chain)
            for (auto& [slot, file] : insert.files)
                file = planner.place(file, k_models_folder);
    };
    // The inserts are read first, and make_mut is called only for a track that has a file to
    // rewrite.
    for (auto& box : p.tracks) {
        bool has_files = false;
        for (const auto& insert : box->inserts)
            has_files = has_files || !insert.files.empty();
        if (has_files)
            place_chain(box.make_mut().inserts);
    }
    place_chain(p.master.inserts);
    plan.copies = std::move(planner.copies);
    return plan;
}

Status<> copy_media_path(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    if (destination.has_parent_path()) {
        fs::create_directories(destination.parent_path(), ec);
        if (ec)
            return fail(ec.message());
    }
    // A missing source is no directory either, so it falls through to the file copy, whose error
    // is the one reported.
    if (fs::is_directory(source, ec)) {
        fs::create_directories(destination, ec);
        if (ec)
            return fail(ec.message());
        fs::directory_iterator it(source, ec);
        if (ec)
            return fail(ec.message());
        // Folders are copied by recursion, and the first entry that fails ends the walk with its
        // error.
        for (const auto& entry : it) {
            auto copied = copy_media_path(entry.path(), destination / entry.path().filename());
            if (!copied)
                return copied;
        }
        return k_ok;
    }
    ec = copy_file_bytes(source, destination, false);
    if (ec) {
        // Nothing half copied stays behind; a file already there is not ours.
        if (ec != std::errc::file_exists) {
            std::error_code ignored;
            fs::remove(destination, ignored);
        }
        return fail(ec.message());
    }
    return k_ok;
}

fs::path archive_destination(const fs::path& chosen) {
    const std::string name = chosen.filename().string();
    // Without this test "song.tar.gz" would become "song.tar.tar.gz", since replace_extension
    // drops only ".gz". The length test asks for something before the ending.
    if (name.size() > 7 && name.ends_with(".tar.gz"))
        return chosen;
    fs::path result = chosen;
    result.replace_extension("tar.gz");
    return result;
}

} // namespace orvella::ui
