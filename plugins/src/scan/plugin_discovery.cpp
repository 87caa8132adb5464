/*
 * Turns a plug-in format and the environment into a sorted list of paths that may be plug-ins.
 * plugin_candidates joins the folders worked out by plugin_folders with the user's own, and
 * find_candidates walks them on an explicit stack, matching entries by extension alone. No
 * candidate is opened, so the list holds names to examine, not proven plug-ins. The environment is
 * read through a lookup that is passed in, and nothing is kept between calls. A folder that cannot
 * be opened adds nothing and raises no error.
 */
#include "orvella/plugins/plugin_discovery.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace orvella::plugins {

namespace fs = std::filesystem;

namespace {

// A search folder and its subfolders down to six levels below it are listed.
constexpr int k_deepest_listed = 6;

/** The text after the last dot, when that dot is not the name's first byte. */
std::optional<std::string_view> extension_of(std::string_view name) {
    auto dot = name.rfind('.');
    // A name that merely starts with a dot has no extension: ".vst3" gives none, while "a.b.so"
    // gives "so" and "name." gives an empty text.
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

bool has_extension(std::string_view name, std::string_view extension) {
    auto ext = extension_of(name);
    return ext && equal_ignoring_ascii_case(*ext, extension);
}

/** Bundles of the other standards hold libraries a VST2 search must not take. */
bool is_foreign_bundle(std::string_view name) {
    for (std::string_view ext : { "app", "lv2", "clap", "vst3", "component" })
        if (has_extension(name, ext))
            return true;
    return false;
}

/** The folder's text in Unicode lower case, ill-formed bytes as U+FFFD. */
std::string folding_key(const fs::path& folder) {
    const std::string text = utf8_lossy(folder.native());
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t i = 0; i < size;) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(bytes + i, size - i, &cp);
        if (n <= 0) // cannot happen after utf8_lossy; keep the loop finite anyway
            break;
        i += n;
        // A code point takes at most four bytes in UTF-8. Its lower case may need another count
        // than the original, so the output grows by m while the input moves on by n.
        utf8proc_uint8_t encoded[4];
        utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(cp), encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(m));
    }
    return out;
}

/** Appends the folder unless one spelled alike (by lower case) came before. */
void remember_folder(std::vector<fs::path>& folders, std::vector<std::string>& keys, fs::path folder) {
    std::string key = folding_key(folder);
    // The first spelling wins: "/opt/VST" after "/opt/vst" is dropped. Both lists grow together,
    // one key for each folder.
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
        return;
    keys.push_back(std::move(key));
    folders.push_back(std::move(folder));
}

/** The listing's own kind answers without a system call unless the entry
    is a link or the file system does not tell. */
bool is_folder_following_links(const fs::path& path, unsigned char listed_kind) {
    if (listed_kind == DT_DIR)
        return true;
    if (listed_kind != DT_LNK && listed_kind != DT_UNKNOWN)
        return false;
    // stat follows the link; a dangling one fails here and counts as no folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string_view format_extension(Format format) noexcept {
    switch (format) {
    case Format::Clap: return "clap";
    case Format::Vst3: return "vst3";
    case Format::Lv2: return "lv2";
    case Format::Au: return "component";
    case Format::Vst2: return "so";
    }
    return "";
}

bool PathOrder::operator()(const fs::path& a, const fs::path& b) const noexcept {
    return compare_paths(a.native(), b.native()) < 0;
}

std::optional<std::string> process_env(const char* name) {
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

std::vector<fs::path> env_path_list(const char* name, const EnvLookup& env) {
    std::vector<fs::path> out;
    auto value = env(name);
    if (!value)
        return out;
    std::string_view rest = *value;
    // Each colon ends a part, and empty parts are kept: "/a::/b" gives three paths, the middle one
    // empty. Without a further colon, substr gets npos as its count and takes the rest.
    for (;;) {
        auto colon = rest.find(':');
        out.emplace_back(std::string(rest.substr(0, colon)));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return out;
}

std::vector<fs::path> plugin_folders(Format format, const EnvLookup& env) {
    const char* variable = nullptr;
    std::vector<const char*> home_entries;
    std::vector<const char*> system;
    switch (format) {
    case Format::Clap:
        variable = "CLAP_PATH";
        home_entries = { ".clap" };
        system = { "/usr/lib/clap", "/usr/local/lib/clap" };
        break;
    case Format::Vst3:
        home_entries = { ".vst3" };
        system = { "/usr/lib/vst3", "/usr/local/lib/vst3" };
        break;
    case Format::Lv2:
        variable = "LV2_PATH";
        home_entries = { ".lv2" };
        system = { "/usr/lib/lv2", "/usr/local/lib/lv2" };
        break;
    case Format::Vst2:
        variable = "VST_PATH";
        home_entries = { ".vst", ".lxvst" };
        system = { "/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst" };
        break;
    // This format has no folders of its own, though plugin_candidates still searches the user's.
    case Format::Au: return {};
    }

    std::vector<fs::path> folders;
    std::vector<std::string> keys;
    // The order decides between duplicates: the variable's folders come first, then those under
    // the home folder, then the system's, and remember_folder keeps the earliest.
    if (variable)
        for (auto& part : env_path_list(variable, env))
            remember_folder(folders, keys, std::move(part));
    if (auto home = env("HOME"))
        for (const char* entry : home_entries)
            remember_folder(folders, keys, fs::path(*home) / entry);
    for (const char* folder : system)
        remember_folder(folders, keys, folder);
    return folders;
}

std::vector<fs::path> find_candidates(Format format, std::span<const fs::path> folders) {
    const std::string_view extension = format_extension(format);
    std::vector<fs::path> candidates;
    std::vector<std::pair<fs::path, int>> stack;
    for (const auto& folder : folders)
        stack.emplace_back(folder, 0);

    while (!stack.empty()) {
        // Moved out before pop_back destroys the element; the pushes further down may also
        // reallocate the stack.
        auto [folder, depth] = std::move(stack.back());
        stack.pop_back();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) // the end, or a failed read: what was listed stays
                break;
            // A view into the entry, which the next readdir may overwrite, so the path below takes
            // a copy.
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            fs::path path = folder / std::string(name);
            // Tested before the folder check, so a matching bundle folder is itself the candidate
            // and is not entered. Matches in the deepest folders still count.
            if (has_extension(name, extension)) {
                candidates.push_back(std::move(path));
                continue;
            }
            // At depth 5 a subfolder is pushed with depth 6; at depth 6 none is pushed. The limit
            // also ends walks round links that point back up.
            if (depth >= k_deepest_listed || (format == Format::Vst2 && is_foreign_bundle(name)))
                continue;
            if (!is_folder_following_links(path, entry->d_type))
                continue;
            stack.emplace_back(std::move(path), depth + 1);
        }
        ::closedir(dir);
    }

    // Overlapping folders such as "/a" and "/a/b" give the same path twice. unique drops
    // neighbours alone, so the sort must come first and use the same comparison.
    std::sort(candidates.begin(), candidates.end(), PathOrder{});
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const fs::path& a, const fs::path& b) {
                                     return compare_paths(a.native(), b.native()) == 0;
                                 }),
                     candidates.end());
    return candidates;
}

std::vector<fs::path> plugin_candidates(Format format, std::span<const fs::path> user_folders,
                                        const EnvLookup& env) {
    std::vector<fs::path> folders = plugin_folders(format, env);
    folders.insert(folders.end(), user_folders.begin(), user_folders.end());
    return find_candidates(format, folders);
}

} // namespace orvella::plugins
