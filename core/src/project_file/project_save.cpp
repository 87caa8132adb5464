#include "orvella/core/project_file/project_save.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/text.hpp"
#include "project_file/parse_decimal.hpp"
#include "project_file/project_save_text.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

std::string file_name_of(const std::filesystem::path& p) {
    return p.filename().native();
}

/** The extension by the rule of stems: what follows the last dot, unless
    that dot is the first character. */
std::string_view file_extension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

/** The name a project's versions start with. A ".kesto" project uses its
    stem ("song v12.kesto" for song.kesto); any other name uses the whole
    file name, so song.KESTO or song.json beside song.kesto keep histories of
    their own instead of numbering into, and pruning, the same files. */
std::string version_stem(const std::filesystem::path& project_file) {
    std::string name = file_name_of(project_file);
    if (file_extension(name) == "kesto")
        return std::string(file_stem(name));
    return name;
}

} // namespace

std::filesystem::path backup_path(const std::filesystem::path& project_file) {
    std::filesystem::path out = project_file;
    out += ".bak";
    return out;
}

std::filesystem::path versions_folder(const std::filesystem::path& project_file) {
    return project_folder(project_file) / "Versions";
}

std::vector<VersionEntry> list_project_versions(const std::filesystem::path& project_file) {
    std::vector<VersionEntry> out;
    // Matched on the exact bytes: two names that only display alike (invalid
    // UTF-8 shown as the replacement character) are different projects.
    const std::string prefix = version_stem(project_file) + " v";
    std::error_code ec;
    std::filesystem::directory_iterator it(versions_folder(project_file), ec);
    if (ec)
        return out;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        // The name straight from the entry's text: building a path for it
        // costs more than the rest of the check.
        const std::string& whole = it->path().native();
        const std::string_view name = std::string_view(whole).substr(whole.rfind('/') + 1);
        std::string_view stem = file_stem(name);
        if (stem.size() <= prefix.size() || stem.compare(0, prefix.size(), prefix) != 0)
            continue;
        auto number = project_file::parse_decimal(stem.substr(prefix.size()), UINT32_MAX);
        if (!number || file_extension(name) != "kesto")
            continue;
        out.push_back({ static_cast<std::uint32_t>(*number), it->path() });
    }
    std::stable_sort(out.begin(), out.end(), [](const VersionEntry& a, const VersionEntry& b) {
        return a.number > b.number;
    });
    return out;
}

namespace project_file {

namespace {

/** Whether the file at `path` holds exactly `bytes`. The sizes are compared
    first and the content then read a piece at a time, so a kept version of
    any size costs no more memory than one piece; a file that cannot be read
    holds nothing. */
bool holds_bytes(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{ fd };
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != bytes.size())
        return false;
    char piece[1 << 16];
    std::size_t at = 0;
    for (;;) {
        // [streams] a comparison, piece by piece.
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return at == bytes.size();
        const auto got = static_cast<std::size_t>(n);
        if (got > bytes.size() - at || bytes.compare(at, got, std::string_view(piece, got)) != 0)
            return false;
        at += got;
    }
}

} // namespace

Result<SaveReport, ProjectFileError> save_project_text(std::string_view text,
                                                       const std::filesystem::path& target) {
    SaveReport report;
    // A pipe or folder under the name is refused before anything is
    // written; a link there is replaced by the save like any other file's.
    if (auto checked = check_write_target(target); !checked)
        return fail(checked.error().about(target));
    // Only a file has bytes to keep: what a link leads to otherwise (a
    // pipe, a folder, a device) is neither read nor kept.
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        // The backup comes first: if even that fails, nothing else is touched.
        // It is written like every other file of a save (fresh temporary,
        // rename), so a link planted at the backup's name is replaced, never
        // written through.
        auto old_bytes = read_whole_file(target, k_max_project_file_bytes);
        if (!old_bytes)
            return fail(old_bytes.error().about(target));
        const std::filesystem::path backup = backup_path(target);
        auto backed_up = write_file_atomically(backup, *old_bytes);
        if (!backed_up)
            return fail(backed_up.error().about(backup));

        std::vector<VersionEntry> versions = list_project_versions(target);
        const bool already_kept = !versions.empty() && holds_bytes(versions.front().path, *old_bytes);
        if (!already_kept) {
            std::uint32_t next = versions.empty() ? 1 : versions.front().number + 1;
            if (next == 0) // the newest was the u32 maximum: keep overwriting it
                next = versions.front().number;
            std::string name = version_stem(target);
            name += " v" + std::to_string(next) + ".kesto";
            // The old bytes are already in the backup: a Versions folder that
            // cannot take them (a file of that name, a read-only or full disk)
            // costs the history one step, never the save itself.
            const std::filesystem::path folder = versions_folder(target);
            if (auto written = write_file_atomically(folder / name, *old_bytes); !written) {
                report.version_not_kept = VersionNotKept{ folder, written.error() };
            } else {
                for (std::size_t i = k_max_project_versions - 1; i < versions.size(); ++i) {
                    std::error_code ignored;
                    std::filesystem::remove(versions[i].path, ignored);
                }
            }
        }
    }
    if (auto written = write_file_atomically(target, text); !written)
        return fail(written.error().about(target));
    return report;
}

} // namespace project_file

Result<SaveReport, ProjectFileError> save_project_file(const Project& project,
                                                       const std::filesystem::path& target) {
    auto text = project_to_json(project);
    if (!text)
        return fail(ProjectFileError::format(text.error().message));
    return project_file::save_project_text(*text, target);
}

} // namespace orvella
