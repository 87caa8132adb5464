#pragma once
/** The capture library's readers of untrusted text: what one neural amp
    capture file (".nam") tells about itself, the user's notes about captures
    kept in captures.json, and the names made from gear and tone titles for
    the library's own folders. The text readers are pure; the library scan
    calls them on its own thread, the import and the rig editor on the
    interface thread.  [any] */

#include "orvella/core/result.hpp"
#include "orvella/ui/state/gear_category.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** Captures larger than this are refused before they are read: a model is
    far smaller, and one huge file must not take the program's memory. */
inline constexpr std::uintmax_t max_capture_file_bytes = std::uintmax_t{ 200 } << 20;

/** What one capture file contributes to the library. */
struct CaptureInfo {
    std::filesystem::path path{};
    /** The gear or capture name, the card's title. */
    std::string title{};
    /** Further facts joined by " · ". */
    std::string subtitle{};
    /** The "gain" number as stored in the file. */
    std::optional<float> gain{};
    /** "Amps", "Preamps", "Full rigs", "Pedals", "Cabinets (IR)",
        "Outboard" or "Other". */
    std::string category_word{};

    friend bool operator==(const CaptureInfo&, const CaptureInfo&) = default;
};

/** The record of a capture file from its whole text. Only the "metadata"
    object is read, the weights are passed over, but the text must still be
    one JSON value: any fault is refused with the reader's message and the
    line and column where it was found.  [any] */
Result<CaptureInfo> read_capture_info(const std::filesystem::path& path, std::string_view text);

/** A name usable as one file or folder name of the library: letters and
    digits of any script, space, "-", "_", ".", "(" and ")" stay, every other
    character becomes "_"; white space and then dots are cut from both ends;
    `fallback` when nothing is left.  [any] */
std::string safe_capture_name(std::string_view text, std::string_view fallback);

// ---- the user's notes ----------------------------------------------------------------

using CaptureCategory = GearCategory;

/** The user's note about one capture path; never written into the capture. */
struct CaptureMeta {
    /** Shown instead of the scanned name. */
    std::optional<std::string> name{};
    /** Used instead of the scanned category. */
    std::optional<CaptureCategory> category{};
    bool favorite = false;
    /** Left out of the library list; the file stays where it is. */
    bool hidden = false;

    friend bool operator==(const CaptureMeta&, const CaptureMeta&) = default;
};

/** Paths by their components, so that "/a//b.nam" and "/a/b.nam" are one key
    and "/x/a/b.nam" sorts before "/x/a-b.nam". */
struct CapturePathOrder {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept;
};

/** The whole content of captures.json. */
using CaptureNotes = std::map<std::filesystem::path, CaptureMeta, CapturePathOrder>;

/** The notes of a captures.json text. Strict: any fault (a repeated member, an
    unknown category word, a wrong type, trailing text) refuses the whole
    text; a path given twice keeps the later note.  [any] */
Result<CaptureNotes> read_capture_notes(std::string_view text);

/** The pretty text of captures.json ("{}" when empty); refused when a path
    is not UTF-8.  [any] */
Result<std::string> capture_notes_text(const CaptureNotes& notes);

/** config/orvella/captures.json; none without a configuration folder.  [any] */
std::optional<std::filesystem::path> captures_path();

/** The notes in the file; empty when it is missing or cannot be read.  [any] */
CaptureNotes load_capture_meta_from(const std::optional<std::filesystem::path>& file);
CaptureNotes load_capture_meta();

/** Replaces the file with the notes. A file that is there but cannot be read
    is first renamed with ".invalid" added, so that one damaged byte does not
    cost every other note at the next change; failures are logged, never
    shown.  [ui] */
void save_capture_meta_to(const std::optional<std::filesystem::path>& file, const CaptureNotes& notes);
void save_capture_meta(const CaptureNotes& notes);

// ---- capture folders ----------------------------------------------------------------

/** The folders the capture folders are found from: the configuration folder
    (none without one) and the home folder (none when unknown). */
struct CapturePlaces {
    std::optional<std::filesystem::path> config{};
    std::optional<std::filesystem::path> home{};

    /** This process's configuration folder (profile included) and home. */
    static CapturePlaces from_process();
};

/** config/orvella/nam, the library's own folder; none without a
    configuration folder. Adds it at the front of the folder list when the
    list lacks it, and writes the list (a failed write is dropped). It never
    creates the folder.  [ui] [worker] */
std::optional<std::filesystem::path> capture_library_folder(const CapturePlaces& places);
std::optional<std::filesystem::path> capture_library_folder();

/** config/orvella/nam-folders.json; none without a configuration folder.  [any] */
std::optional<std::filesystem::path> capture_folders_path(const CapturePlaces& places);

/** The listed capture folders: the list file's array of strings, or the
    default list (the library folder, then "NAM", "Neural Amp Modeler" and
    "TONE3000" of the documents and the home folder, those that are folders)
    when the file is missing or is not such an array.  [ui] [worker] */
std::vector<std::filesystem::path> read_capture_folders(const CapturePlaces& places);
std::vector<std::filesystem::path> read_capture_folders();

/** The list file's text ("[]" when empty); refused when a path is not
    UTF-8.  [any] */
Result<std::string> capture_folders_text(const std::vector<std::filesystem::path>& folders);
/** The folders of a list file's text; refused unless it is one array of
    strings.  [any] */
Result<std::vector<std::filesystem::path>> read_capture_folders_text(std::string_view text);

/** Replaces the list file (nothing to do without a configuration folder). A
    file there that is no list is first renamed with ".invalid" added.  [ui] [worker] */
Status<> write_capture_folders(const CapturePlaces& places, const std::vector<std::filesystem::path>& folders);

/** The documents folder that "XDG_DOCUMENTS_DIR" names in the text of a
    "user-dirs.dirs" file: "$HOME" stands for `home`; none when it names no
    absolute folder or only the home folder itself.  [any] */
std::optional<std::filesystem::path> documents_folder_in(std::string_view user_dirs,
                                                         const std::optional<std::filesystem::path>& home);

/** Subfolders below a listed folder deeper than this are not walked. */
inline constexpr int max_capture_folder_depth = 8;

/** The record of a capture's whole text, refused unless `read_capture_info`
    takes it and the rig's loader can run its model.  [ui] [worker] */
Result<CaptureInfo> read_capture(const std::filesystem::path& path, std::string_view text);

/** One capture file read whole: refused with its size beyond
    `max_capture_file_bytes`, and when it cannot be read, is not UTF-8, is
    not JSON or is no model the rig's loader can run. The one door of every
    capture into the library: the scan lists what it gives, the import
    copies it.  [ui] [worker] */
Result<CaptureInfo> read_capture_file(const std::filesystem::path& path);

/** The ".nam" captures and ".wav" impulse responses in the folders and their
    subfolders (linked folders followed, folders named ".*" left out), in the
    order found. Each real folder (device and inode) is listed once, at the
    first place the walk meets it, so a loop of links or a folder listed
    twice gives its files once; a link to a file is a file of its folder.
    Files that cannot be used are passed over, each logged at debug
    level.  [worker] */
std::vector<CaptureInfo> walk_capture_folders(const std::vector<std::filesystem::path>& folders);

// ---- the library list ---------------------------------------------------------------

/** The library's category of a metadata category word ("Other" for any
    word it does not know).  [any] */
CaptureCategory category_from_word(std::string_view word) noexcept;

/** One card of the library: one capture or impulse response, or the folder
    of several captures of one gear. */
struct CaptureEntry {
    std::filesystem::path path{};
    std::string name{};
    std::string subtitle{};
    /** The highest recorded gain of the entry's captures, divided by 10. */
    std::optional<float> gain{};
    std::uint64_t count = 1;
    bool favorite = false;
    /** Inside the library's own folder: may be deleted, not only hidden. */
    bool in_library = false;
    CaptureCategory category = CaptureCategory::Other;

    friend bool operator==(const CaptureEntry&, const CaptureEntry&) = default;
};

/** One scan's entries by lower-cased name; published lists never change. */
using CaptureLibrary = std::vector<CaptureEntry>;

/** Applies a note; false when the note hides the entry.  [any] */
bool apply_capture_meta(CaptureEntry& entry, const CaptureMeta& note);

/** The entry of `records` (at least one) at `path`: named after the path's
    last component when `named_after_path` or the titles differ.  [any] */
CaptureEntry make_capture_entry(bool named_after_path, const std::optional<std::filesystem::path>& library,
                                const std::filesystem::path& path, const std::vector<const CaptureInfo*>& records);

/** The library list of the walk's records: impulse responses one by one,
    captures grouped by folder, notes applied, sorted by name.  [any] */
CaptureLibrary build_capture_library(std::vector<CaptureInfo> records, const std::optional<std::filesystem::path>& library,
                                     const CaptureNotes& notes);

/** The shared list and the mark of a running scan, each behind its own
    lock; the two are taken one after the other, never together.  [any] */
class CaptureLibraryCache {
public:
    /** Starts one scan, which ends by calling `publish`; false when it could not start. */
    using StartScan = std::function<bool(CaptureLibraryCache& cache)>;

    explicit CaptureLibraryCache(StartScan start) : start_(std::move(start)) {}

    /** The current list (none before the first scan publishes); starts a
        scan when there is none or `rescan`, unless one runs. The scan it
        starts calls `wake` when it ends (the window's repaint).  [ui] */
    std::shared_ptr<const CaptureLibrary> get(bool rescan, std::function<void()> wake = {});
    /** Forgets the list; the next `get` starts a scan. A scan already
        running may have walked the folders before the change: its list is
        shown, and the next `get` scans again.  [ui] */
    void invalidate();
    /** Republishes the list with one path's note applied, in its order.  [ui] */
    void update(const std::filesystem::path& path, const CaptureMeta& note);
    /** The end of a scan: the new list, the mark cleared, then the wake.  [worker] */
    void publish(std::shared_ptr<const CaptureLibrary> list);
    /** The end of a scan that published nothing: the mark cleared, the wake.  [worker] */
    void scan_ended();

private:
    StartScan start_;
    std::mutex list_lock_;
    std::shared_ptr<const CaptureLibrary> list_;
    std::mutex scan_lock_;
    bool scanning_ = false;
    // An invalidation came while a scan ran: its list may miss the change.
    bool stale_ = false;
    std::function<void()> wake_;
};

/** The process's library list; a rescan keeps the old list until the new
    one is published, and `wake` is called then (the window's repaint).  [ui] */
std::shared_ptr<const CaptureLibrary> capture_library(std::function<void()> wake, bool rescan);
void invalidate_capture_library();
void update_cached_capture(const std::filesystem::path& path, const CaptureMeta& note);

/** The scan's work: the library folder, the walk, the notes, the list.  [worker] */
CaptureLibrary scan_capture_library(const CapturePlaces& places, const std::vector<std::filesystem::path>& folders);

} // namespace orvella::ui
