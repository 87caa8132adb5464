#pragma once
/** The Browser pane's state and work: the folder shown and its listing of
    sub-folders and media files, read from the disk only when the folder
    changes or Refresh asks for it; the filter, the selection, listening and
    importing into the open project.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
} // namespace orvella::editors

namespace orvella::ui {

/** The extensions a file must carry to be listed, ASCII case ignored. */
inline constexpr std::array<std::string_view, 19> k_accepted_media_extensions = {
    "wav", "wave", "aif", "aiff", "aifc", "flac", "mp3", "mp2", "ogg", "oga",
    "caf", "m4a", "m4b", "aac", "mp4", "mov", "mka", "mkv", "webm",
};

/** Whether a file of this name is listed: its extension (after the last
    dot, none for a name whose only dot leads) is valid UTF-8, at most 15
    bytes and one of the accepted ones, ASCII case ignored.  [any] */
bool is_listed_media_name(std::string_view name);

struct BrowserEntry {
    std::filesystem::path path{};
    /** The file name, bytes that are not UTF-8 replaced. */
    std::string name{};
    bool is_folder = false;
    friend bool operator==(const BrowserEntry&, const BrowserEntry&) = default;
};

/** The folders (links followed) and listed media files of `folder`, hidden
    ones (a leading ".") left out, unreadable entries skipped: folders
    first, then by the full Unicode lower-case form of the name compared
    byte by byte, a stable order. The system's text when the folder cannot
    be opened.  [any] */
Result<std::vector<BrowserEntry>, std::string> list_media_folder(const std::filesystem::path& folder);

struct MediaBrowser {
    std::filesystem::path folder{};
    std::vector<BrowserEntry> entries{};
    std::string filter{};
    /** The folder `entries` were read from; none: to be read again. */
    std::optional<std::filesystem::path> listed_folder{};
    std::optional<std::filesystem::path> selected{};
    std::optional<std::string> listing_error{};
    bool play_on_select = false;
    /** A click in the list entered the folder shown: the presses that
        continue that click (a double click's second) were aimed at the
        listing it left, so the rows take none of them. A fresh click
        clears it. */
    bool entered_mid_click = false;

    /** Reads `folder` unless `entries` are its listing already.  [ui] */
    void read_if_needed();
    /** Whether "⬆" is enabled: the folder has a parent.  [any] */
    bool has_parent() const;
    /** Enters the parent, another folder, or the home folder (none: nothing
        happens); each empties the filter and the selection.  [ui] */
    void go_up();
    void enter(const std::filesystem::path& target);
    void go_home(const std::optional<std::filesystem::path>& home);
    /** The folder is read again on the next frame; filter and selection stay.  [ui] */
    void refresh() noexcept { listed_folder.reset(); }
    /** The entries the filter lets through (all while it is empty): those
        whose lower-case name holds the lower-case filter.  [ui] */
    std::vector<const BrowserEntry*> shown() const;
    /** "No audio files here" is shown: nothing listed and no error.  [any] */
    bool says_empty() const noexcept { return entries.empty() && !listing_error; }

    /** A click on a file's name: it is selected and, with Play on select,
        listened to.  [ui] */
    void click_file(const std::filesystem::path& file, Document& document);
    /** A double click on a file's name: selected, listened to with Play on
        select unless it is the preview already (the click before it started
        it), and imported as a new track.  [ui] */
    void double_click_file(const std::filesystem::path& file, Document& document);
    /** "Import": the selected file as a new track; nothing without one.  [ui] */
    void import_selected(Document& document);
};

/** Whether `file` carries the playing mark: it is the document's preview
    (component by component, so "/a//b.wav" is "/a/b.wav") and that preview
    still loads or sounds.  [ui] */
bool previewing(const Document& document, const std::filesystem::path& file);
/** Whether "Stop" shows: a preview still loads or sounds.  [ui] */
bool preview_running(const Document& document);
/** The toolkit id of a file's row under `seed`: "browser-file" and the
    path by its components, so that two files of one name in different
    folders never share a row's state and every spelling of one path
    does.  [ui] */
std::uint32_t file_row_id(std::uint32_t seed, const std::filesystem::path& file);

/** The header's parent and refresh symbols, "⬆" and "⟳", drawn from the
    icon font. */
inline constexpr const char* k_parent_symbol = "\xE2\xAC\x86";
inline constexpr const char* k_refresh_symbol = "\xE2\x9F\xB3";
/** The colour of the Listen button's symbol: the stop square in green while
    its file is the preview, else the play triangle in the theme's weak
    text colour.  [any] */
editors::Rgba listen_symbol_color(bool stop, const editors::Palette& palette);

/** Draws the pane into the current toolkit window: header, folder, error,
    the list and the footer. A file's name can be dragged onto the timeline
    (payload `k_media_file_payload`).  [ui] */
void media_browser_pane(editors::Ui& ui, MediaBrowser& browser, Document& document,
                        const std::optional<std::filesystem::path>& home);

} // namespace orvella::ui
