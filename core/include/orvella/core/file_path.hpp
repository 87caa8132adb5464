#pragma once
/** FilePath: a file path as the project model keeps it.

    Paths are byte strings (Linux paths need not be UTF-8). Two paths are
    equal when their components are: a doubled separator, a "." component or
    a trailing separator makes no difference, ".." is kept as a component, and
    an absolute path never equals a relative one. std::filesystem::path
    equality differs on "." and on a trailing separator, hence this type.  [any] */

#include <compare>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvella {

class FilePath {
public:
    FilePath() = default;
    FilePath(std::string text) : text_(std::move(text)) {}
    FilePath(const char* text) : text_(text) {}
    FilePath(std::string_view text) : text_(text) {}
    FilePath(const std::filesystem::path& path) : text_(path.native()) {}

    /** The bytes as given.  [any] */
    const std::string& str() const noexcept { return text_; }
    /** The same path for the file-system calls.  [any] */
    std::filesystem::path fs() const { return std::filesystem::path(text_); }
    bool empty() const noexcept { return text_.empty(); }

    /** The last component, by the same rule as equality ("a/b/" and "a/b/."
        give "b", "a/.." gives ".."); empty when the path has none (empty,
        only a root, only dots of the current folder).  [any] */
    std::string_view file_name() const noexcept;

    friend bool operator==(const FilePath& a, const FilePath& b) noexcept;

private:
    std::string text_;
};

/** Component-wise path equality on raw texts (see FilePath).  [any] */
bool paths_equal(std::string_view a, std::string_view b) noexcept;

/** Component-wise path order on raw texts, by the same components as
    `paths_equal` (equal exactly when that gives true): relative paths before
    absolute ones, then component by component, each by its bytes as unsigned
    values, a path before its own extensions. Unlike plain text order, "/a/c/a"
    comes before "/a/c.d" because the component "c" sorts before "c.d".  [any] */
std::strong_ordering compare_paths(std::string_view a, std::string_view b) noexcept;

/** The stem of a file name: the name up to its last "." when that dot is not
    the first character; the whole name when it is, or when there is no dot
    ("take.01.wav" gives "take.01", ".wav" stays ".wav", ".." stays "..").  [any] */
std::string_view file_stem(std::string_view file_name) noexcept;

/** Calls `f` with each component of `path` that names something, in order:
    empty components (doubled or trailing separators) and "." left out, ".."
    kept.  [any] */
template <class F>
void for_each_path_component(std::string_view path, F&& f) {
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        if (!component.empty() && component != ".")
            f(component);
    }
}

/** Feeds `path` to `feed` (called with byte runs, in order) by its
    components, so that every spelling `paths_equal` takes as one path feeds
    the same bytes and different paths never do: a "/" for an absolute path,
    then each component followed by a "/" (empty and "." components left out,
    ".." kept). A component never holds a "/", so the runs read back as one
    path. For hashing a path however it was spelled.  [any] */
template <class Feed>
void hash_path(std::string_view path, Feed&& feed) {
    static constexpr std::string_view separator = "/";
    if (!path.empty() && path.front() == '/')
        feed(separator);
    for_each_path_component(path, [&](std::string_view component) {
        feed(component);
        feed(separator);
    });
}

} // namespace orvella
