/*
 * Keeps what earlier scans found, so that a later scan examines just the new or changed files.
 * load reads JSON text into a map from path to FileEntry, update compares that map with the
 * candidates now on disk and returns what to examine, record stores each outcome, and save writes
 * the map back. update has to run before record, as it also drops the entries whose files are no
 * longer listed. The readers leave by a JsonFault on malformed text, which load turns into an
 * empty database.
 */
#include "orvella/plugins/scan_database.hpp"

#include "json_cursor.hpp"
#include "plugin_records_json.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::plugins {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_log_target = "orvella_plugins::scan";
// Tens of thousands of scanned plug-ins with their parameters; a file past
// this reads as no database and is scanned again.
constexpr std::uint64_t k_max_database_bytes = std::uint64_t{ 64 } << 20;

// ---- reading ---------------------------------------------------------------

Result<std::vector<PluginDescriptor>> read_result(json::Cursor& c) {
    // A result is an object with exactly one key, {"Ok":[...]} or {"Err":"text"}, the shape
    // write_entry writes. The fail calls leave by exception, so a second key ends the whole load.
    if (c.peek() != '{')
        c.fail_type("enum Result");
    c.expect('{', "an object");
    std::string variant;
    if (!c.first_key(variant))
        c.fail("expected value");
    Result<std::vector<PluginDescriptor>> result = std::vector<PluginDescriptor>{};
    if (variant == "Ok") {
        if (c.peek() != '[')
            c.fail_type("a sequence");
        c.expect('[', "a list");
        std::vector<PluginDescriptor> list;
        for (bool more = c.first_element(); more; more = c.next_element())
            list.push_back(json::read_descriptor_value(c));
        result = std::move(list);
    } else if (variant == "Err") {
        result = fail(c.read_string("a string"));
    } else {
        c.fail("unknown variant `" + variant + "`, expected `Ok` or `Err`");
    }
    if (c.next_key(variant))
        c.fail("expected `}`");
    return result;
}

void read_entry_field(json::Cursor& c, std::size_t index, FileEntry& entry) {
    switch (index) {
    case 0: entry.format = json::read_format_value(c); break;
    case 1: entry.modified = c.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64"); break;
    default: entry.result = read_result(c); break;
    }
}

// The position here is the index read_entry_field switches on and also the order of the array
// form, so they must change together.
constexpr std::string_view k_entry_fields[] = { "format", "modified", "result" };

// Accepts an object with its keys in any order, or an array of exactly three values in the order
// of k_entry_fields. Unknown keys are skipped, while a duplicate or missing field is refused, so a
// returned entry has each field set from the text.
FileEntry read_entry(json::Cursor& c) {
    FileEntry entry;
    const char next = c.peek();
    if (next == '{') {
        c.expect('{', "an object");
        bool seen[3] = {};
        std::string key;
        for (bool more = c.first_key(key); more; more = c.next_key(key)) {
            std::size_t index = 0;
            while (index < 3 && k_entry_fields[index] != key)
                ++index;
            if (index == 3) {
                c.skip_value();
                continue;
            }
            if (seen[index])
                c.fail("duplicate field `" + key + "`");
            seen[index] = true;
            read_entry_field(c, index, entry);
        }
        for (std::size_t i = 0; i < 3; ++i)
            if (!seen[i])
                c.fail("missing field `" + std::string(k_entry_fields[i]) + "`");
        return entry;
    }
    if (next == '[') {
        c.expect('[', "a list");
        std::size_t count = 0;
        for (bool more = c.first_element(); more; more = c.next_element()) {
            // Checked before reading: a fourth value would reach the default case with index 3 and
            // overwrite the result.
            if (count == 3)
                c.fail("invalid length, expected fewer elements in array");
            read_entry_field(c, count++, entry);
        }
        if (count < 3)
            c.fail("invalid length " + std::to_string(count) + ", expected struct FileEntry with 3 elements");
        return entry;
    }
    c.fail_type("struct FileEntry");
}

void read_files(json::Cursor& c, Database& db) {
    if (c.peek() != '{')
        c.fail_type("a map");
    c.expect('{', "an object");
    std::string key;
    for (bool more = c.first_key(key); more; more = c.next_key(key)) {
        FileEntry entry = read_entry(c);
        // emplace_hint adds nothing when the path is already there, which shows as an unchanged
        // size.
        const std::size_t before = db.files.size();
        // The file is written in map order, so the end is the right hint.
        db.files.emplace_hint(db.files.end(), fs::path(std::move(key)), std::move(entry));
        if (db.files.size() == before)
            c.fail("duplicate path");
    }
}

// Takes the same two forms as read_entry. In an object `files` must be present, while a missing
// `version` leaves the value a new Database has; an array needs both, version first.
Database read_database(json::Cursor& c) {
    Database db;
    const char next = c.peek();
    if (next == '{') {
        c.expect('{', "an object");
        bool seen_version = false;
        bool seen_files = false;
        std::string key;
        for (bool more = c.first_key(key); more; more = c.next_key(key)) {
            // Null stands for an unknown key; otherwise the pointer names the flag to test and
            // tells below which value to read.
            bool* seen = key == "version" ? &seen_version : key == "files" ? &seen_files : nullptr;
            if (!seen) {
                c.skip_value();
                continue;
            }
            if (*seen)
                c.fail("duplicate field `" + key + "`");
            *seen = true;
            if (seen == &seen_version)
                db.version = c.read_u32();
            else
                read_files(c, db);
        }
        if (!seen_files)
            c.fail("missing field `files`");
        return db;
    }
    if (next == '[') {
        c.expect('[', "a list");
        if (!c.first_element())
            c.fail("invalid length 0, expected struct Database with 2 elements");
        db.version = c.read_u32();
        if (!c.next_element())
            c.fail("invalid length 1, expected struct Database with 2 elements");
        read_files(c, db);
        if (c.next_element())
            c.fail("invalid length, expected fewer elements in array");
        return db;
    }
    c.fail_type("struct Database");
}

// ---- writing ---------------------------------------------------------------

/** Whether every path of the entry can stand in the file's UTF-8 text. */
bool writable(const fs::path& path, const FileEntry& entry) {
    if (!is_valid_utf8(path.native()))
        return false;
    // A failed entry has no descriptors, so its own path is all there is to check.
    if (entry.result.ok())
        for (const auto& d : entry.result.value())
            if (!is_valid_utf8(d.path.native()))
                return false;
    return true;
}

// Call this after `writable` has accepted the entry: the key is written from the raw path bytes,
// and the outcome of write_descriptor_value is dropped.
void write_entry(project_file::JsonWriter& w, const fs::path& path, const FileEntry& entry) {
    w.key(path.native());
    w.begin_object();
    w.key("format");
    w.string(format_json_word(entry.format));
    w.key("modified");
    w.u64(entry.modified);
    w.key("result");
    w.begin_object();
    if (entry.result.ok()) {
        w.key("Ok");
        w.begin_array();
        for (const auto& d : entry.result.value())
            (void)json::write_descriptor_value(w, d); // paths checked by `writable`
        w.end_array();
    } else {
        w.key("Err");
        w.string(entry.result.error().message);
    }
    w.end_object();
    w.end_object();
}

std::string system_error_text(int error) { return std::strerror(error); }

Status<> write_in_place(const fs::path& file, std::string_view text) {
    // In place, without a temporary file; a link under the name is refused,
    // never written through.
    auto written = write_file_in_place(file, text);
    if (!written) {
        const ProjectFileError& error = written.error();
        // An error with a system number gives the system's text; one with 0 gives its own.
        return fail(error.os_error != 0 ? system_error_text(error.os_error) : error.display());
    }
    return k_ok;
}

} // namespace

// Whole seconds since 1970, following links: 12.9 s gives 12. A failed stat or an earlier time
// gives 0, which still compares equal from one scan to the next.
std::uint64_t modified_seconds(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

Database Database::load(const fs::path& file) {
    auto text = read_whole_file(file, k_max_database_bytes);
    // Whatever keeps the file from being used, the answer is an empty database, for which update
    // returns all candidates as targets.
    if (!text || !is_valid_utf8(*text))
        return {};
    try {
        json::Cursor c(*text);
        Database db = read_database(c);
        c.finish();
        if (db.version != 1)
            return {};
        return db;
    } catch (const json::JsonFault&) {
        return {};
    }
}

std::string database_text(const Database& database) {
    project_file::JsonWriter w(project_file::JsonWriter::Layout::pretty);
    w.begin_object();
    w.key("version");
    w.u64(database.version);
    w.key("files");
    w.begin_object();
    for (const auto& [path, entry] : database.files) {
        // One bad path must not cost the whole file. An entry left out is unknown to the next
        // load, so its plug-in is examined again.
        if (!writable(path, entry)) {
            log::warn(k_log_target, "leaving " + utf8_lossy(path.native()) +
                                        " out of the saved plugin list: path contains invalid UTF-8 characters");
            continue;
        }
        write_entry(w, path, entry);
    }
    w.end_object();
    w.end_object();
    return w.take();
}

Status<> Database::save(const fs::path& file) const {
    if (file.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec)
            return fail(ec.message());
    }
    return write_in_place(file, database_text(*this));
}

std::vector<ScanTarget> Database::update(std::span<const fs::path> user_folders) {
    return update([&](Format format) { return plugin_candidates(format, user_folders); });
}

std::vector<ScanTarget> Database::update(const CandidateLister& candidates) {
    std::vector<ScanTarget> examine;
    std::set<fs::path, PathOrder> seen;
    for (Format format : k_scan_order) {
        for (auto& path : candidates(format)) {
            const std::uint64_t modified = modified_seconds(path);
            auto it = files.find(path);
            // A difference in either direction counts: an entry recorded at 100 is examined again
            // when the file now says 105 or 95. A failure with the same time and format is kept,
            // unless the scanner itself could not start.
            const bool must = it == files.end() || it->second.modified != modified || it->second.format != format ||
                              (!it->second.result.ok() &&
                               it->second.result.error().message.starts_with(k_scanner_start_failure));
            // Copied here because the path is moved into `seen` below.
            if (must)
                examine.push_back({ format, path });
            seen.insert(std::move(path));
        }
    }
    // Must wait until all formats were listed, or the entries of a later format would be erased.
    // Entries due for examination stay in the map with their old values until record replaces
    // them.
    std::erase_if(files, [&](const auto& entry) { return !seen.contains(entry.first); });
    return examine;
}

void Database::record(Format format, const fs::path& path, Result<std::vector<PluginDescriptor>> result) {
    const std::uint64_t modified = modified_seconds(path);
    // load takes a file of another version for an empty database.
    version = 1;
    files.insert_or_assign(path, FileEntry{ format, modified, std::move(result) });
}

} // namespace orvella::plugins
