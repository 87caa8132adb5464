/*
 * Compares paths by their meaningful components and picks out file names and stems, working on the
 * text alone without asking the file system. Equality, ordering and the file name share one
 * component walker, so they agree on which separators and dots to ignore.
 */
#include "orvella/core/file_path.hpp"

namespace orvella {
namespace {

// Steps through the meaningful components of a path, skipping empty ones
// (doubled or trailing separators) and "." ones.
class Components {
public:
    explicit Components(std::string_view text) : text_(text) {}

    // Yields views into the original text: "/a//./b/" gives "a", then "b". A ".." is passed on
    // like a name and never resolved.
    bool next(std::string_view& out) noexcept {
        while (pos_ < text_.size()) {
            std::size_t end = text_.find('/', pos_);
            if (end == std::string_view::npos)
                end = text_.size();
            std::string_view part = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            if (part.empty() || part == ".")
                continue;
            out = part;
            return true;
        }
        return false;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

bool paths_equal(std::string_view a, std::string_view b) noexcept {
    // The walker drops the empty part before a leading slash, so without this test "/a" and "a"
    // would be equal.
    bool a_absolute = !a.empty() && a.front() == '/';
    bool b_absolute = !b.empty() && b.front() == '/';
    if (a_absolute != b_absolute)
        return false;
    Components ca(a), cb(b);
    std::string_view pa, pb;
    for (;;) {
        bool more_a = ca.next(pa);
        bool more_b = cb.next(pb);
        if (more_a != more_b)
            return false;
        if (!more_a)
            return true;
        if (pa != pb)
            return false;
    }
}

// Gives equal exactly when paths_equal is true. Relative paths come before absolute ones, and a
// path before those that extend it. Going by component puts "a/b" before "a-b", where plain text
// order would do the reverse.
std::strong_ordering compare_paths(std::string_view a, std::string_view b) noexcept {
    bool a_absolute = !a.empty() && a.front() == '/';
    bool b_absolute = !b.empty() && b.front() == '/';
    if (a_absolute != b_absolute)
        return a_absolute ? std::strong_ordering::greater : std::strong_ordering::less;
    Components ca(a), cb(b);
    std::string_view pa, pb;
    for (;;) {
        bool more_a = ca.next(pa);
        bool more_b = cb.next(pb);
        if (!more_a || !more_b)
            return more_a <=> more_b;
        // string_view compares through char_traits<char>, which orders bytes as unsigned.
        if (int c = pa.compare(pb); c != 0)
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
}

// Paths with different text can be equal, so a hash of the raw text would not match this operator.
bool operator==(const FilePath& a, const FilePath& b) noexcept {
    return paths_equal(a.text_, b.text_);
}

std::string_view FilePath::file_name() const noexcept {
    Components components(text_);
    std::string_view part, last;
    while (components.next(part))
        last = part;
    // Empty when there is no component, as for "/"; otherwise a view into this path's own text.
    return last;
}

std::string_view file_stem(std::string_view name) noexcept {
    // Without this case the last dot, at index 1, would cut the name to ".".
    if (name == "..")
        return name;
    std::size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".rc" stays whole, while "a.tar.gz" gives "a.tar".
    if (dot == std::string_view::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

} // namespace orvella
