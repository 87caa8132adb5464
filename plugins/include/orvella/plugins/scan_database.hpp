#pragma once
/** The scan database: the program's memory of the plug-in files on disk and
    the list of installed plug-ins for the rest of the program.

    For every candidate file it keeps the standard, the modification time
    and what examining the file gave: its plug-ins, or why examining it
    failed. A scan calls `update` (which files need examining), `record` for
    each examined file and `save`, in that order, on its own thread; the
    interface then takes the database as its new copy. The file is ours,
    written only by our scanner, as indented JSON ("plugins.json" in the
    cache folder). A database is a plain value owned by one thread at a
    time.  [worker] then [ui] */

#include "orvella/plugins/plugin_discovery.hpp"
#include "orvella/plugins/plugin_records.hpp"

#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::plugins {

/** A file is examined again at every scan while its error starts so. */
inline constexpr std::string_view k_scanner_start_failure = "cannot start the scanner";

struct FileEntry {
    Format format = Format::Clap;  // the standard whose extension made it a candidate
    std::uint64_t modified = 0;    // whole seconds since 1970; 0 when unreadable or earlier
    /** The plug-ins in the scanner's order (possibly none), or the failure text. */
    Result<std::vector<PluginDescriptor>> result = std::vector<PluginDescriptor>{};

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

/** A file that a scan must examine. */
struct ScanTarget {
    Format format = Format::Clap;
    std::filesystem::path path;
    friend bool operator==(const ScanTarget&, const ScanTarget&) = default;
};

/** Gives the candidate files of one standard, in candidate order. */
using CandidateLister = std::function<std::vector<std::filesystem::path>(Format)>;

struct Database {
    std::uint32_t version = 0;  // 1 once a scan recorded a file; 0 when empty
    std::map<std::filesystem::path, FileEntry, PathOrder> files;

    /** Never fails: a missing, unreadable, non-UTF-8 or damaged file, or one
        of another version than 1, gives an empty database, so that the next
        scan examines everything. Logs nothing.  [worker] [ui] */
    static Database load(const std::filesystem::path& file);

    /** Writes the file in place, creating its missing folders. An entry
        whose path (or a descriptor's path) is not UTF-8 cannot be written in
        the file's text: it is left out and logged, and the rest is written,
        so that one odd file name never keeps every scan result from
        persisting. Fails with the system's error text.  [worker] */
    Status<> save(const std::filesystem::path& file) const;

    /** The candidates of every standard (scan order), those new, touched,
        moved to another standard or never started by the scanner to be
        examined, in order. Entries of files no longer found are dropped;
        the rest stay until `record` replaces them.  [worker] */
    std::vector<ScanTarget> update(std::span<const std::filesystem::path> user_folders);
    /** As above with the candidates given per standard.  [worker] */
    std::vector<ScanTarget> update(const CandidateLister& candidates);

    /** Stores what examining the file gave, with its modification time read
        now, and marks the database as written by a scan.  [worker] */
    void record(Format format, const std::filesystem::path& path, Result<std::vector<PluginDescriptor>> result);

    friend bool operator==(const Database&, const Database&) = default;
};

/** The file's modification time following links, in whole seconds since
    1970; 0 when it cannot be read or lies before 1970.  [any] */
std::uint64_t modified_seconds(const std::filesystem::path& path);

/** The file's text as `save` writes it, leaving out (and logging) the
    entries that cannot be written as UTF-8.  [any] */
std::string database_text(const Database& database);

} // namespace orvella::plugins
