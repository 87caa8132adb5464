/*
 * Keeps the list of folders searched for captures and walks those folders to collect the captures.
 * The list is a JSON array of paths in the configuration folder; when its text is missing or
 * cannot be parsed, a list is worked out from the library folder and a few fixed folder names.
 * Overloads without CapturePlaces build one from the process and forward to those that take it. In
 * a walk each ".nam" file goes through the metadata reader and then the model loader, and one that
 * fails is logged and passed over, so a bad file does not end the walk.
 */
#include "orvella/ui/captures/capture_library.hpp"

#include "captures/set_aside.hpp"
#include "state/state_file.hpp"
#include "state/state_json.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/folders.hpp"
#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/nam_model.hpp"
#include "captures/capture_log.hpp"


#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

using captures::k_log_target;

std::optional<fs::path> library_folder_of(const CapturePlaces& places) {
    if (!places.config)
        return std::nullopt;
    return *places.config / "orvella" / "nam";
}

// The overload with an error code returns false when the status cannot be read, so such a path
// counts as no folder and nothing is thrown.
bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The library folder comes first and is listed even when it does not exist yet, while the other
// candidates must be folders on disk. The documents folder is tried before the home folder, each
// with three names, so at most 1 + 2 * 3 = 7 entries result.
std::vector<fs::path> default_folders(const CapturePlaces& places) {
    std::vector<fs::path> out;
    if (auto library = library_folder_of(places))
        out.push_back(std::move(*library));
    std::vector<fs::path> bases;
    if (places.config) {
        if (auto text = read_state_text(*places.config / "user-dirs.dirs"))
            if (auto documents = documents_folder_in(*text, places.home))
                bases.push_back(std::move(*documents));
    }
    if (places.home)
        bases.push_back(*places.home);
    for (const auto& base : bases)
        for (const char* name : { "NAM", "Neural Amp Modeler", "TONE3000" })
            if (is_folder(base / name))
                out.push_back(base / name);
    return out;
}

/** One line's value of a user-dirs file: the quoted text with its escapes
    resolved; none when it is not quoted. */
std::optional<std::string> quoted_value(std::string_view text) {
    if (text.size() < 2 || text.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        // Only blanks may follow the closing quote: "/data" with a trailing space gives /data,
        // while "/data"x gives none.
        if (c == '"')
            return trim_blanks(text.substr(i + 1)).empty() ? std::optional(out) : std::nullopt;
        // The backslash drops out and the next character is taken as it is, so an escaped quote
        // does not end the value.
        if (c == '\\' && i + 1 < text.size())
            out += text[++i];
        else
            out += c;
    }
    // The text ran out before a closing quote.
    return std::nullopt;
}

/** The text after the last "." of a file name, unless that dot comes first.
    Compared without regard to ASCII case only: no other character lower-cases
    to a letter of "nam" or "wav". */
std::string_view extension_of(std::string_view name) {
    // "amp.v2.nam" gives "nam"; "amp." gives an empty text, and so does ".nam", whose only dot
    // comes first.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

} // namespace

CapturePlaces CapturePlaces::from_process() {
    CapturePlaces places;
    places.config = config_dir();
    // An empty home counts as none; joined to an empty path, the fixed folder names would be
    // looked up relative to the working folder.
    if (auto home = FolderEnvironment::from_process().home; home && !home->empty())
        places.home = fs::path(*home);
    return places;
}

std::optional<fs::path> documents_folder_in(std::string_view user_dirs, const std::optional<fs::path>& home) {
    std::optional<fs::path> found;
    while (!user_dirs.empty()) {
        const std::size_t end = std::min(user_dirs.find('\n'), user_dirs.size());
        const std::string_view line = trim_blanks(user_dirs.substr(0, end));
        // On a last line without a newline `end` is already the size of the text, so `end + 1`
        // would reach past it; the clamp empties the view and ends the loop.
        user_dirs.remove_prefix(std::min(end + 1, user_dirs.size()));
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR";
        if (!line.starts_with(key))
            continue;
        const std::string_view rest = trim_blanks(line.substr(key.size()));
        // The key must be followed by the equals sign, so a longer variable name that merely
        // begins with it is passed over.
        if (!rest.starts_with('='))
            continue;
        const auto value = quoted_value(trim_blanks(rest.substr(1)));
        if (!value)
            continue;
        std::optional<fs::path> folder;
        if (*value == "$HOME" || value->starts_with("$HOME/")) {
            // Six characters cover "$HOME/" with its slash, which keeps the rest relative: a path
            // with a leading slash would replace the home folder when joined. A bare "$HOME" has
            // only five, so the minimum keeps substr within the text.
            if (home)
                folder = *home / fs::path(value->substr(std::min<std::size_t>(6, value->size())));
        } else if (value->starts_with('/')) {
            folder = fs::path(*value);
        }
        // The home folder itself is how the file says "no documents folder".
        if (folder && home && paths_equal(folder->native(), home->native()))
            folder.reset();
        // Assigned even when empty: the last well-formed setting decides, and one that names no
        // usable folder, such as a relative path, cancels an earlier one.
        found = std::move(folder);
    }
    return found;
}

std::optional<fs::path> capture_folders_path(const CapturePlaces& places) {
    return state_file_path_in(places.config, "nam-folders.json");
}

// Expects one array of strings; an empty array is a valid, empty list. The reader stands outside
// the try block so that the handler can still ask it where it stopped.
Result<std::vector<fs::path>> read_capture_folders_text(std::string_view text) {
    state_json::Pull in(text, 128);
    try {
        std::vector<fs::path> folders;
        in.array([&] { folders.emplace_back(in.string()); });
        in.finish();
        return folders;
    } catch (const state_json::StateFault& fault) {
        const strict_json::Place at = in.here();
        return fail(fault.message + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column()));
    }
}

// A stored "[]" is a list like any other and stays empty; the defaults step in only when the text
// cannot be read or parsed. Nothing is written here.
std::vector<fs::path> read_capture_folders(const CapturePlaces& places) {
    if (auto text = read_state_text(capture_folders_path(places)))
        if (auto folders = read_capture_folders_text(*text); folders.ok())
            return std::move(folders).value();
    return default_folders(places);
}

std::vector<fs::path> read_capture_folders() { return read_capture_folders(CapturePlaces::from_process()); }

// Writes one path per line. A path that is not valid UTF-8 fails the whole list, so no folder is
// silently left out of it.
Result<std::string> capture_folders_text(const std::vector<fs::path>& folders) {
    if (folders.empty())
        return std::string("[]");
    std::string out = "[";
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!is_valid_utf8(folders[i].native()))
            return fail("path contains invalid UTF-8 characters");
        out += i == 0 ? "\n  " : ",\n  ";
        project_file::append_json_string(out, folders[i].native());
    }
    out += "\n]";
    return out;
}

// Without a configuration folder there is nowhere to store the list, and that counts as success.
Status<> write_capture_folders(const CapturePlaces& places, const std::vector<fs::path>& folders) {
    const auto file = capture_folders_path(places);
    if (!file)
        return k_ok;
    // The new text is made first, so a path that cannot be written ends the call before the
    // existing file is touched.
    auto text = capture_folders_text(folders);
    if (!text.ok())
        return fail(text.error());
    // The check returns the parse error when the old text is no valid list, and none when it is.
    // If this step fails, the write is given up.
    const auto kept = captures::set_aside_unreadable(*file, [](const std::string& old) -> std::optional<std::string> {
        auto parsed = read_capture_folders_text(old);
        return parsed.ok() ? std::nullopt : std::optional(parsed.error().message);
    });
    if (!kept.ok())
        return fail(kept.error());
    auto written = write_file_atomically(*file, *text);
    if (!written.ok())
        return fail(written.error().display());
    return k_ok;
}

// Asking for the library folder can change the stored list: a library that is missing from it is
// put first and the list is written. The default list already holds the library, so it is not
// stored by this call. A failed write is only logged and the folder is still returned.
std::optional<fs::path> capture_library_folder(const CapturePlaces& places) {
    auto library = library_folder_of(places);
    if (!library)
        return std::nullopt;
    auto folders = read_capture_folders(places);
    const bool listed = std::any_of(folders.begin(), folders.end(), [&](const fs::path& folder) {
        return paths_equal(folder.native(), library->native());
    });
    if (!listed) {
        folders.insert(folders.begin(), *library);
        if (auto written = write_capture_folders(places, folders); !written.ok())
            log::warn(k_log_target, "cannot list the library folder: " + written.error().message);
    }
    return library;
}

std::optional<fs::path> capture_library_folder() { return capture_library_folder(CapturePlaces::from_process()); }

Result<CaptureInfo> read_capture(const fs::path& path, std::string_view text) {
    // No separate UTF-8 pass: the strict reader checks every string, and
    // outside strings only ASCII is JSON.
    auto read = read_capture_info(path, text);
    if (!read.ok())
        return read;
    // The rig's own loader has the last word: a model it cannot run is no
    // capture of the library, so what the import refuses the scan never
    // lists, and a card never fails when it is picked.
    if (auto model = dsp::NamModel::from_json(text); !model.ok())
        return fail(model.error().message);
    return read;
}

Result<CaptureInfo> read_capture_file(const fs::path& path) {
    // Each refusal starts with the path of the file, so callers can show or log the message as it
    // is.
    const auto refused = [&](const std::string& why) { return fail(path.string() + ": " + why); };
    auto bytes = read_whole_file(path, max_capture_file_bytes);
    if (!bytes) {
        const int error = bytes.error().os_error;
        // The message gives the real size; if that cannot be read, it gives the smallest size over
        // the limit with a plus sign. With a limit of 1000 bytes that would be "1001+ bytes".
        if (error == EFBIG) {
            std::error_code ec;
            const auto size = fs::file_size(path, ec);
            return refused(std::to_string(ec ? max_capture_file_bytes + 1 : size) + (ec ? "+" : "") +
                           " bytes, more than a capture can hold");
        }
        return refused(error != 0 ? std::strerror(error) : "not a regular file");
    }
    auto read = read_capture(path, *bytes);
    if (!read.ok())
        return refused(read.error().message);
    return read;
}

// Works depth first with its own stack instead of recursion. The entry pushed last is listed
// first, so the captures do not come out in the order of `folders`.
std::vector<CaptureInfo> walk_capture_folders(const std::vector<fs::path>& folders) {
    std::vector<CaptureInfo> found;
    std::vector<std::pair<fs::path, int>> stack;
    for (const auto& folder : folders)
        stack.emplace_back(folder, 0);
    // Each real folder is listed once, however many links and listed
    // folders lead to it: links to "." would otherwise multiply the walk by
    // their number at every level down to the depth limit.
    std::set<std::pair<dev_t, ino_t>> listed;
    while (!stack.empty()) {
        // Moved out before the pop, since the entry ends with it; the pushes below may also
        // reallocate the stack.
        auto [folder, depth] = std::move(stack.back());
        stack.pop_back();
        struct stat info {};
        // stat follows links, so a link and its target give the same device and inode pair. A
        // folder whose status cannot be read is passed over too.
        if (::stat(folder.c_str(), &info) != 0 || !listed.emplace(info.st_dev, info.st_ino).second)
            continue;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        // An error ends the listing of this folder only: what it gave so far is kept and the walk
        // goes on with the stack.
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const fs::path& path = it->path();
            // The listing's own type spares a status read for plain files.
            std::error_code status_error;
            if (it->is_directory(status_error) && !status_error) {
                // The dot test applies to subfolders, so a starting folder may itself begin with a
                // dot. Starting folders have depth 0; a folder at the depth limit is still listed,
                // but its subfolders are not pushed.
                if (!path.filename().native().starts_with('.') && depth < max_capture_folder_depth)
                    stack.emplace_back(path, depth + 1);
                continue;
            }
            const fs::path name = path.filename();
            const std::string_view extension = extension_of(name.native());
            if (equal_ignoring_ascii_case(extension, "nam")) {
                auto info = read_capture_file(path);
                if (info.ok())
                    found.push_back(std::move(info).value());
                else
                    log::debug(k_log_target, "passing over " + info.error().message);
            } else if (equal_ignoring_ascii_case(extension, "wav")) {
                // A ".wav" file is not opened here; its texts come from the path alone.
                // "/cabs/Old/room.wav" gets the title "room" and the subtitle "Old".
                CaptureInfo info;
                info.path = path;
                info.title = utf8_lossy(file_stem(FilePath(path).file_name()));
                info.subtitle = utf8_lossy(FilePath(path.parent_path()).file_name());
                info.category_word = "Cabinets (IR)";
                found.push_back(std::move(info));
            }
        }
    }
    return found;
}

} // namespace orvella::ui
