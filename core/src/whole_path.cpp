#include "orvella/core/whole_path.hpp"

#include "orvella/core/file_path.hpp"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvella {

namespace fs = std::filesystem;

namespace {

struct Parts {
    bool absolute = false;
    /** Set once a ".." was kept that the system refuses: nothing after it
        is worked out. */
    bool kept = false;
    std::vector<std::string> names;

    void add(std::string_view text) {
        for_each_path_component(text, [&](std::string_view name) {
            if (name != ".." || kept) {
                names.emplace_back(name);
            } else if (!names.empty() && names.back() != "..") {
                climb();
            } else if (!absolute) {
                // Nothing to climb out of on the text: a relative path keeps it.
                names.emplace_back(name);
            }
        });
    }

    /** ".." as the system takes it: out of the folder a link leads to,
        not back beside the link; a ".." after a missing folder (of a
        folder that is there) or after a file stays, to be refused as the
        system refuses it. A path none of which is there is worked out on
        its text. */
    void climb() {
        const fs::path here = joined();
        struct stat info {};
        if (::lstat(here.c_str(), &info) != 0) {
            struct stat above {};
            const fs::path parent = here.parent_path();
            if (errno == ENOTDIR || (errno == ENOENT && !parent.empty() && ::lstat(parent.c_str(), &above) == 0))
                return keep();
            names.pop_back();
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            names.pop_back();
            return;
        }
        std::error_code ec;
        const fs::path target = S_ISLNK(info.st_mode) ? fs::canonical(here, ec) : fs::path();
        if (target.empty() || ec || !fs::is_directory(target, ec))
            return keep();
        absolute = true;
        names.clear();
        for_each_path_component(target.parent_path().native(), [&](std::string_view name) { names.emplace_back(name); });
    }

    void keep() {
        kept = true;
        names.emplace_back("..");
    }

    fs::path joined() const {
        std::string out = absolute ? "/" : "";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                out += '/';
            out += names[i];
        }
        if (out.empty())
            out = ".";
        return fs::path(std::move(out));
    }
};

bool begins_absolute(const fs::path& path) { return !path.native().empty() && path.native().front() == '/'; }

std::vector<std::string_view> components_of(const fs::path& path) {
    std::vector<std::string_view> out;
    for_each_path_component(path.native(), [&](std::string_view name) { out.push_back(name); });
    return out;
}

/** The rest of `path` after `folder`, both whole, by their components. */
std::optional<fs::path> rest_after(const fs::path& path, const fs::path& folder) {
    if (begins_absolute(path) != begins_absolute(folder))
        return std::nullopt;
    const auto p = components_of(path);
    const auto f = components_of(folder);
    if (p.size() < f.size() || !std::equal(f.begin(), f.end(), p.begin()))
        return std::nullopt;
    fs::path rest;
    for (std::size_t i = f.size(); i < p.size(); ++i) {
        // A ".." left in a whole path is one the system refuses (after a
        // missing folder or a file): what follows is reached nowhere, and
        // least of all inside the folder.
        if (p[i] == "..")
            return std::nullopt;
        rest /= fs::path(std::string(p[i]));
    }
    return rest;
}

} // namespace

fs::path whole_path(const fs::path& path, const fs::path& base) {
    if (path.empty())
        return {};
    Parts parts;
    if (begins_absolute(path)) {
        parts.absolute = true;
    } else {
        parts.absolute = begins_absolute(base);
        parts.add(base.native());
    }
    parts.add(path.native());
    return parts.joined();
}

fs::path whole_path(const fs::path& path) {
    if (path.empty() || begins_absolute(path))
        return whole_path(path, fs::path());
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return whole_path(path, ec ? fs::path() : here);
}

std::optional<FileIdentity> file_identity(const fs::path& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{ info.st_dev, info.st_ino };
}

bool same_file(const fs::path& a, const fs::path& b) {
    const auto first = file_identity(a);
    const auto second = first ? file_identity(b) : std::nullopt;
    if (first && second)
        return *first == *second;
    return whole_path(a) == whole_path(b);
}

bool names_open_file(const fs::path& path, int fd) {
    const auto named = file_identity(path);
    struct stat info {};
    return named && ::fstat(fd, &info) == 0 && FileIdentity{ info.st_dev, info.st_ino } == *named;
}

std::optional<fs::path> path_within(const fs::path& path, const fs::path& folder) {
    const fs::path whole = whole_path(path);
    const fs::path container = whole_path(folder);
    if (whole.empty() || container.empty())
        return std::nullopt;
    if (auto rest = rest_after(whole, container))
        return rest;
    const auto target = file_identity(container);
    if (!target)
        return std::nullopt;
    // The nearest folder of the path that is the folder itself: each step
    // up leaves one more component for the rest.
    for (fs::path at = whole;; at = at.parent_path()) {
        if (file_identity(at) == target)
            return rest_after(whole, at);
        if (!at.has_relative_path())
            return std::nullopt;
    }
}

} // namespace orvella
