#pragma once
/** Putting an earlier save of the project back: the file's project replaces
    the open one whole, as one undo step, so that undo brings back the
    project as it was. The document's path, engine, media pool and
    selection stay; selected ids the restored project lacks are skipped by
    their readers, as after an undo.

    Interface thread only; the file is read and parsed synchronously.  [ui] */

#include <filesystem>
#include <optional>
#include <string>

namespace orvella::ui {

class Document;

/** Reads `version` (any readable project file) and makes its project the
    document's, as the undo step "Restore {version}" named after the file's
    stem; a version equal to the current project records nothing and still
    succeeds. None on success, else the reason in words (the system's text
    for a read failure, the project reader's for a refused file), the
    document untouched.  [ui] */
std::optional<std::string> restore_version(Document& document, const std::filesystem::path& version);

} // namespace orvella::ui
