#pragma once
/** The plug-in scanner: a scan thread that keeps the scan database up to
    date. It asks the database which candidate files are new or changed and
    examines each in its own short-lived child (the program run as
    `plugin-scan <format> <file>`), so that a plug-in that crashes or hangs
    while being examined takes only that child down; every outcome, plug-ins
    or failure text, is recorded and the database saved once at the end.
    Progress is shared with the interface through `ScanProgress`.
    [worker] unless marked otherwise. */

#include "orvella/plugins/plugin_records.hpp"
#include "orvella/plugins/scan_database.hpp"

#include "orvella/core/result.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::plugins {

/** How far a running scan has come.  [any] */
struct ScanProgress {
    /** The last component of the file being examined, under `mutex`. */
    std::mutex mutex;
    std::string current_file;
    std::atomic<std::size_t> files_done{ 0 };
    /** Written once, before `files_done` first changes; read after
        `total_known` is seen true. */
    std::atomic<std::size_t> files_total{ 0 };
    std::atomic<bool> total_known{ false };

    std::string current() {
        const std::lock_guard lock(mutex);
        return current_file;
    }
};

/** The time one file may take to be examined. */
inline constexpr std::chrono::seconds k_scan_file_limit{ 30 };

/** Examines one file; the scan's way of reaching the scanner child. */
using FileExaminer = std::function<Result<std::vector<PluginDescriptor>>(Format, const std::filesystem::path&)>;

struct ScanOptions {
    std::filesystem::path database;  // the file to load and save
    std::vector<std::filesystem::path> user_folders;
    std::filesystem::path program;  // this program, run as the scanner child
    bool rescan = false;            // start from an empty database
};

/** Runs `program plugin-scan <format word> <path>` with standard input from
    the null device and gives the plug-ins it printed, or why there are
    none: "cannot start the scanner: {}", "scanning took more than {} s"
    (the child killed), the last non-blank standard-error line of a child
    that failed (without the "error: " the program writes before a mode's
    failure), "the plugin crashed the scanner ({})" when it wrote none,
    "invalid scanner output: {}". Its output is outside input: at most
    16 MiB of standard output are taken (more is invalid output) and the
    last 64 KiB of standard error. */
Result<std::vector<PluginDescriptor>> scan_in_child(const std::filesystem::path& program, Format format,
                                                    const std::filesystem::path& path,
                                                    std::chrono::milliseconds timeout = k_scan_file_limit);

/** The scan thread's body: loads the database (an empty one for a
    rescan), examines the files that `Database::update` picks in its order,
    records each outcome, saves when something was examined or on a rescan
    (a failed save is logged) and gives the database, saved or not. */
Database run_plugin_scan(const ScanOptions& options, ScanProgress& progress);
/** As above with the candidates and the examination given, for tests. */
Database run_plugin_scan(const ScanOptions& options, ScanProgress& progress, const CandidateLister& candidates,
                         const FileExaminer& examine);

/** A scan running on its own thread. */
class ScanHandle {
public:
    ScanHandle() = default;
    explicit ScanHandle(std::future<Database> result) : result_(std::move(result)) {}
    bool valid() const noexcept { return result_.valid(); }
    /** True once the result can be taken without waiting.  [ui] */
    bool finished() const;
    /** Waits for the scan; a thread that ended by a fault gives "the scan
        crashed".  [ui] */
    Result<Database> join();

private:
    std::future<Database> result_;
};

/** Starts `run_plugin_scan` on a new thread. Fails with the system's text
    when the thread cannot be started.  [ui] */
Result<ScanHandle> start_plugin_scan(ScanOptions options, std::shared_ptr<ScanProgress> progress);

} // namespace orvella::plugins
