#pragma once
/** Hashing a file path by its components, so that the forms of one path
    that differ only in doubled or trailing separators or in "." components
    give one hash: a widget or cache keyed by a path keeps its state however
    the path was spelled. The same components as `paths_equal`; the bytes
    are the path's own (Linux paths need not be UTF-8).  [any] */

#include <string_view>

namespace orvella::ui {

/** Feeds `path` to `feed` (called with byte runs, in order): a "/" for an
    absolute path, then each component followed by a "/". A component never
    holds a "/", so the runs read back as one path.  [any] */
template <class Feed>
void hash_path(std::string_view path, Feed&& feed) {
    static constexpr std::string_view separator = "/";
    if (!path.empty() && path.front() == '/')
        feed(separator);
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        feed(component);
        feed(separator);
    }
}

} // namespace orvella::ui
