#pragma once
/** The files that renders placed in a document's project and that no save
    of it has named yet, such as a consolidation's clip. An undone
    consolidation's file is its redo's, so it stays as long as the document
    lives; once the document ends, a file that no save named by then is
    nobody's and goes, rather than lying in the media folder forever.

    A file stays all the same when a copy of a clip playing it left the
    document (another project may have pasted it), and every file stays
    while the document's autosave remains to be recovered.

    Owned by its document; interface thread.  [ui] */

#include "orvella/core/project.hpp"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace orvella::ui {

class UnsavedRenders {
public:
    UnsavedRenders() = default;
    UnsavedRenders(UnsavedRenders&& other) noexcept
        : files_(std::exchange(other.files_, {})), autosave_(std::exchange(other.autosave_, {})) {}
    /** The files held before are let go as at the document's end.  [ui] */
    UnsavedRenders& operator=(UnsavedRenders&& other) noexcept;
    UnsavedRenders(const UnsavedRenders&) = delete;
    UnsavedRenders& operator=(const UnsavedRenders&) = delete;
    ~UnsavedRenders() { let_go(); }

    /** A render's file, just placed in the project.  [ui] */
    void add(std::filesystem::path file);
    /** After `saved` was written to `project_file`: the files it names are
        the saved project's from now on.  [ui] */
    void saved(const Project& saved, const std::filesystem::path& project_file);
    /** A copy of a clip playing `file` left the document.  [ui] */
    void carried(const std::filesystem::path& file);
    /** Where the document's autosave is written now (none: nowhere).  [ui] */
    void autosave_at(const std::optional<std::filesystem::path>& file);
    bool empty() const noexcept { return files_.empty(); }

private:
    /** Removes the files, unless the autosave is still there.  [ui] */
    void let_go() noexcept;
    void keep(const std::filesystem::path& file);

    std::vector<std::filesystem::path> files_{};
    std::optional<std::filesystem::path> autosave_{};
};

} // namespace orvella::ui
