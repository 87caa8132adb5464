/*
 * Turns the capture files found under a set of folders into one list sorted by name, and keeps the
 * latest list in a process-wide cache. A scan walks the folders, loads the saved notes, groups the
 * records and applies the notes. The cache hands out what it has at once and scans on a detached
 * thread, which ends in publish or scan_ended; both clear the running mark and call the waiting
 * wake. list_lock_ guards the list and scan_lock_ the scan marks and the wake; the two are never
 * held together.
 */
#include "orvella/ui/captures/capture_library.hpp"

#include "state/state_file.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "captures/capture_log.hpp"

#include <orvella/editors/text/text_case.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

using captures::k_log_target;

// Compares whole path components, so "/caps2/a.wav" is not inside "/caps". The test is on the text
// alone, with no link or ".." resolved. A folder counts as inside itself.
bool inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        // A trailing slash gives an empty last component; without the skip "/caps/" would hold
        // nothing.
        if (f->empty() || f->native() == ".")
            continue;
        while (p != path.end() && (p->empty() || p->native() == "."))
            ++p;
        if (p == path.end() || p->native() != f->native())
            return false;
        ++p;
    }
    return true;
}

std::string last_component(const fs::path& path) { return utf8_lossy(FilePath(path).file_name()); }

// The lower-case keys are made once per entry, not at every comparison. Entries with equal keys
// keep the order they came in.
void sort_by_name(CaptureLibrary& list) {
    std::vector<std::pair<std::string, CaptureEntry>> keyed;
    keyed.reserve(list.size());
    for (auto& entry : list)
        keyed.emplace_back(editors::lower_case(entry.name), std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& [key, entry] : keyed)
        list.push_back(std::move(entry));
}

} // namespace

// The words are matched exactly, case included; any other word, the empty one too, gives Other.
CaptureCategory category_from_word(std::string_view word) noexcept {
    if (word == "Amps" || word == "Preamps")
        return CaptureCategory::Amp;
    if (word == "Full rigs")
        return CaptureCategory::FullRig;
    if (word == "Pedals" || word == "Outboard")
        return CaptureCategory::Effect;
    if (word == "Cabinets (IR)")
        return CaptureCategory::Cab;
    return CaptureCategory::Other;
}

// False means that the note hides the entry, which the caller must then drop; the entry is left
// unchanged. A name or category missing from the note keeps the entry's own, while the favorite
// mark is always overwritten.
bool apply_capture_meta(CaptureEntry& entry, const CaptureMeta& note) {
    if (note.hidden)
        return false;
    if (note.name)
        entry.name = *note.name;
    if (note.category)
        entry.category = *note.category;
    entry.favorite = note.favorite;
    return true;
}

// `records` must not be empty, as its first record gives the subtitle and the category. `path` is
// the folder for a group and the file for a single capture.
CaptureEntry make_capture_entry(bool named_after_path, const std::optional<fs::path>& library, const fs::path& path,
                                const std::vector<const CaptureInfo*>& records) {
    CaptureEntry entry;
    const bool one_title = std::all_of(records.begin(), records.end(),
                                       [&](const CaptureInfo* r) { return r->title == records.front()->title; });
    entry.name = !named_after_path && one_title ? records.front()->title : last_component(path);
    // The highest gain of the group wins, in tenths of its stored value: 35 and 62 give 6.2. A NaN
    // is skipped because, coming first, it would win every later std::max. With no usable gain the
    // field stays unset.
    for (const CaptureInfo* record : records)
        if (record->gain && !std::isnan(*record->gain))
            entry.gain = std::max(entry.gain.value_or(*record->gain), *record->gain);
    if (entry.gain)
        entry.gain = static_cast<float>(static_cast<double>(*entry.gain) / 10.0);
    entry.subtitle = records.front()->subtitle;
    entry.category = category_from_word(records.front()->category_word);
    entry.count = records.size();
    entry.in_library = library && inside(path, *library);
    entry.path = path;
    return entry;
}

// The groups hold pointers into `records`, so that vector must not grow or be reordered once they
// are filled; only the index list is sorted.
CaptureLibrary build_capture_library(std::vector<CaptureInfo> records, const std::optional<fs::path>& library,
                                     const CaptureNotes& notes) {
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        order.emplace_back(editors::lower_case(records[i].title), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    CaptureLibrary list;
    std::map<fs::path, std::vector<const CaptureInfo*>, CapturePathOrder> groups;
    for (const auto& [key, index] : order) {
        const CaptureInfo& record = records[index];
        const std::string extension = record.path.extension().native();
        // A .wav file is an entry of its own and always a Cab, whatever its category word. The
        // .nam files are gathered by folder first, and files of other kinds are left out.
        if (equal_ignoring_ascii_case(extension, ".wav")) {
            CaptureEntry entry;
            entry.path = record.path;
            entry.name = record.title;
            entry.subtitle = record.subtitle;
            entry.in_library = library && inside(record.path, *library);
            entry.category = CaptureCategory::Cab;
            list.push_back(std::move(entry));
        } else if (equal_ignoring_ascii_case(extension, ".nam")) {
            groups[record.path.parent_path()].push_back(&record);
        }
    }
    for (const auto& item : groups) {
        const fs::path& folder = item.first;
        const std::vector<const CaptureInfo*>& group = item.second;
        // This is the name of the folder above the group's own: for "/x/Imported/Plexi/a.nam" the
        // group is "Plexi" and the parent "Imported".
        const std::string parent = std::string(FilePath(folder.parent_path()).file_name());
        const bool special = parent == "TONE3000" || parent == "Imported";
        const bool one_title = std::all_of(group.begin(), group.end(),
                                           [&](const CaptureInfo* r) { return r->title == group.front()->title; });
        // Files titled "Clean" and "Lead" in "/x/Imported/Plexi" become one entry named "Plexi";
        // in "/x/Tones/Plexi" they stay two. With one shared title they are joined there too,
        // under that title.
        if (group.size() >= 2 && (special || one_title)) {
            list.push_back(make_capture_entry(special, library, folder, group));
            continue;
        }
        for (const CaptureInfo* record : group)
            list.push_back(make_capture_entry(special, library, record->path, { record }));
    }

    CaptureLibrary kept;
    kept.reserve(list.size());
    for (auto& entry : list) {
        // Notes are looked up by the entry's path, so the note for a joined group is the one under
        // its folder, not under one of its files.
        const auto note = notes.find(entry.path);
        if (note == notes.end() || apply_capture_meta(entry, note->second))
            kept.push_back(std::move(entry));
    }
    // Sorted only now, since a note may have changed a name.
    sort_by_name(kept);
    return kept;
}

// ---- the cache ------------------------------------------------------------------------

std::shared_ptr<const CaptureLibrary> CaptureLibraryCache::get(bool rescan, std::function<void()> wake) {
    // Never waits for a scan: the result is null while there is no list, or the older list while a
    // new one is made. `wake` is kept only by the call that starts the scan.
    std::shared_ptr<const CaptureLibrary> list;
    {
        std::lock_guard lock(list_lock_);
        list = list_;
    }
    bool start = false;
    {
        std::lock_guard lock(scan_lock_);
        if (list && !rescan && !stale_)
            return list;
        if (!scanning_) {
            start = scanning_ = true;
            // Cleared at the start, so that an invalidation during this scan marks it again.
            stale_ = false;
            wake_ = std::move(wake);
        }
    }
    // Started outside the lock: a scan that ends at once takes it itself.
    if (start && !start_(*this)) {
        // Clearing the mark lets the next ask try again; the wake then runs inside this call, on
        // the caller's thread.
        log::warn(k_log_target, "cannot start the capture library scan");
        scan_ended();
    }
    return list;
}

void CaptureLibraryCache::invalidate() {
    {
        std::lock_guard lock(list_lock_);
        list_.reset();
    }
    // Files added while a scan walks may be missed by it: the list it
    // publishes is shown, and scanned again at the next ask.
    std::lock_guard lock(scan_lock_);
    if (scanning_)
        stale_ = true;
}

// Published lists are shared with readers and never altered, so a changed copy takes the place of
// the old one. The order is kept as it was.
void CaptureLibraryCache::update(const fs::path& path, const CaptureMeta& note) {
    std::lock_guard lock(list_lock_);
    if (!list_)
        return;
    auto copy = std::make_shared<CaptureLibrary>();
    copy->reserve(list_->size());
    for (const auto& entry : *list_) {
        CaptureEntry changed = entry;
        if (paths_equal(entry.path.native(), path.native()) && !apply_capture_meta(changed, note))
            continue;
        copy->push_back(std::move(changed));
    }
    list_ = std::move(copy);
}

// The list is stored before the wake runs, so a woken caller finds it.
void CaptureLibraryCache::publish(std::shared_ptr<const CaptureLibrary> list) {
    {
        std::lock_guard lock(list_lock_);
        list_ = std::move(list);
    }
    scan_ended();
}

// The wake is called with no lock held, as it may ask the cache again.
void CaptureLibraryCache::scan_ended() {
    std::function<void()> wake;
    {
        std::lock_guard lock(scan_lock_);
        scanning_ = false;
        wake = std::move(wake_);
        // A moved-from std::function may still hold something, so it is emptied explicitly.
        wake_ = {};
    }
    if (wake)
        wake();
}

CaptureLibrary scan_capture_library(const CapturePlaces& places, const std::vector<fs::path>& folders) {
    const auto library = capture_library_folder(places);
    auto records = walk_capture_folders(folders);
    const auto notes = load_capture_meta_from(state_file_path_in(places.config, "captures.json"));
    return build_capture_library(std::move(records), library, notes);
}

namespace {

/** Never destroyed, so that a scan still running at exit touches nothing freed. */
CaptureLibraryCache& process_cache() {
    static auto* cache = new CaptureLibraryCache([](CaptureLibraryCache& self) {
        // The places and folders are read on the asking thread. An exception here, a thread that
        // cannot be started included, gives false, and get clears the mark.
        try {
            CapturePlaces places = CapturePlaces::from_process();
            std::vector<fs::path> folders = read_capture_folders(places);
            std::thread([&self, places = std::move(places), folders = std::move(folders)] {
                // Everything is caught, so that the mark is always cleared.
                try {
                    log::set_current_thread_name("capture-library");
                    self.publish(std::make_shared<const CaptureLibrary>(scan_capture_library(places, folders)));
                } catch (const std::exception& error) {
                    log::warn(k_log_target, std::string("capture library scan failed: ") + error.what());
                    self.scan_ended();
                } catch (...) {
                    self.scan_ended();
                }
            }).detach();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
    return *cache;
}

} // namespace

std::shared_ptr<const CaptureLibrary> capture_library(std::function<void()> wake, bool rescan) {
    return process_cache().get(rescan, std::move(wake));
}

void invalidate_capture_library() { process_cache().invalidate(); }

void update_cached_capture(const fs::path& path, const CaptureMeta& note) { process_cache().update(path, note); }

} // namespace orvella::ui
