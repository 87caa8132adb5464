#pragma once
/** Bringing captures into the library: chosen ".nam" files copied into the
    library's "Imported" folder, one folder per gear title, and a folder
    added to the list of capture folders so that its captures are used where
    they lie. Both write only files; dropping the cached list and asking for
    a scan are the caller's, as the results say.

    Interface thread: the files are read and copied within the call.  [ui] */

#include "orvella/ui/captures/capture_library.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace orvella::ui {

/** What an import did. */
struct CaptureImport {
    /** The error line to show: why nothing (or not everything) was copied,
        or the chosen files that are no captures, the first with its reason;
        none for a clean import. */
    std::optional<std::string> error{};
    /** "Added: {names}. …" after every group was copied. */
    std::optional<std::string> notice{};
    /** Every group was copied: the cached list is to be dropped and a scan asked. */
    bool done = false;
};

/** Copies the captures among `files` into "{library}/Imported/{gear title}"
    under their own file names, groups in the byte order of their titles. A
    file is a capture when `read_capture_file` takes it, as for the scan. A
    file of that name is replaced whole (copied beside it, then renamed over
    it), and a chosen file that already is the destination is left as it
    is. Stops at the first folder or copy that fails, keeping what was
    copied before.  [ui] */
CaptureImport import_captures(const CapturePlaces& places, std::span<const std::filesystem::path> files);

/** Appends `folder` to the capture folder list unless it is listed already
    (compared by components); a failed write is dropped.  [ui] */
void add_capture_folder(const CapturePlaces& places, const std::filesystem::path& folder);

} // namespace orvella::ui
