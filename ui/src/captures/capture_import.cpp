/*
 * Copies chosen files into the library and adds folders to the capture list. An import works in
 * passes: it reads and checks the files, groups the accepted ones by title, and only then copies.
 * Refused files are gathered into one error text and do not stop the others, whereas a folder or
 * copy that fails ends the import at once.
 */
#include "captures/capture_import.hpp"

#include "captures/capture_category_name.hpp"

#include "orvella/core/file_copy.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/text.hpp"

#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <map>
#include <system_error>
#include <vector>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

std::string io_text(const fs::path& file, const std::error_code& error) {
    return ProjectFileError::io(error.value()).about(file).display();
}

// A capture already there is replaced only once the new one is whole: a
// disk that fills up halfway leaves the older file as it was. The copy goes
// by way of core's writer, so a link at the copy's names is replaced, never
// written through, and a pipe there is refused without waiting on it.
std::optional<std::string> copy_replacing(const fs::path& from, const fs::path& to) {
    // A file must not be copied over itself; `equivalent` recognises it through links and other
    // spellings of the path too. The result is none on success and the text to show on failure.
    std::error_code error;
    if (fs::exists(to, error) && fs::equivalent(from, to, error))
        return std::nullopt;
    if (auto copied = copy_file_replacing(from, to); !copied)
        return copied.error().display();
    return std::nullopt;
}

} // namespace

CaptureImport import_captures(const CapturePlaces& places, std::span<const fs::path> files) {
    CaptureImport out;
    // This call also puts the library on the capture folder list when it is missing there, so that
    // a scan reaches the copies.
    const std::optional<fs::path> library = capture_library_folder(places);
    if (!library) {
        out.error = std::string(editors::tr("no configuration folder"));
        return out;
    }
    // The scan's own reader: a file it would not list is not copied.
    std::vector<CaptureInfo> records;
    std::optional<std::string> first_refused;
    std::string others_refused;
    for (const fs::path& file : files) {
        Result<CaptureInfo> info = read_capture_file(file);
        if (info.ok()) {
            records.push_back(std::move(info).value());
            continue;
        }
        // With a.nam, b.nam and c.nam refused, the message of a.nam is kept in full and the others
        // become "b.nam, c.nam".
        if (!first_refused)
            first_refused = info.error().message;
        else
            others_refused += (others_refused.empty() ? "" : ", ") + utf8_lossy(FilePath(file).file_name());
    }
    if (first_refused)
        out.error = others_refused.empty()
                        ? editors::fill_placeholders(editors::tr("Not a capture: {reason}"), { { "reason", *first_refused } })
                        : editors::fill_placeholders(editors::tr("Not a capture: {reason}. Not captures either: {files}"),
                                                     { { "reason", *first_refused }, { "files", others_refused } });
    if (records.empty()) {
        // Each file has either given a record or set the error, so this text is left for an empty
        // selection.
        if (!out.error)
            out.error = std::string(editors::tr("no NAM captures among these files"));
        return out;
    }

    // The groups hold pointers into `records`, which must not grow or move from here on.
    std::map<std::string, std::vector<const CaptureInfo*>> groups;
    for (const CaptureInfo& record : records)
        groups[record.title].push_back(&record);
    std::vector<std::string> names;
    for (const auto& [title, group] : groups) {
        const fs::path gear = *library / "Imported" / safe_capture_name(title, "Captures");
        std::error_code error;
        // A folder that already exists is no error, so a later import of the same title adds to
        // it.
        fs::create_directories(gear, error);
        if (error) {
            out.error = io_text(gear, error);
            return out;
        }
        for (const CaptureInfo* record : group) {
            if (!record->path.has_filename())
                continue;
            if (auto refused = copy_replacing(record->path, gear / record->path.filename())) {
                out.error = std::move(refused);
                return out;
            }
        }
        // The first record of the group, in the order the files were given, decides the category
        // shown for all of it.
        names.push_back(title + " (" + capture_category_name(category_from_word(group.front()->category_word)) + ")");
    }

    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    out.notice = editors::fill_placeholders(
        editors::tr("Added: {names}. Right-click a card to rename it or change its category."), { { "names", joined } });
    // `done` can be set together with `error`, when some files were refused and the rest were
    // copied.
    out.done = true;
    return out;
}

// When no stored list can be read, this starts from the default folders and stores them along with
// the new one. From then on the stored list is used, and default folders that appear later are not
// picked up.
void add_capture_folder(const CapturePlaces& places, const fs::path& folder) {
    std::vector<fs::path> folders = read_capture_folders(places);
    const bool listed = std::any_of(folders.begin(), folders.end(),
                                    [&](const fs::path& f) { return paths_equal(f.native(), folder.native()); });
    if (listed)
        return;
    folders.push_back(folder);
    (void)write_capture_folders(places, folders);
}

} // namespace orvella::ui
