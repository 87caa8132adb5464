#pragma once
/** copy_file_bytes: a regular file's bytes copied to a new name, reporting
    the system's own reason when the copy is cut short. The standard
    library's copy reports any short copy as "Input/output error", so a full
    disk would never be named as one. Blocks on the file system; call from
    the interface thread or a worker.  [ui] [worker] */

#include <filesystem>
#include <system_error>

namespace orvella {

/** Copies `from` (a regular file) to `to`, which gets the source's
    permission bits. An existing `to` is replaced when `replace`, else the
    copy fails with file_exists, as it does when both name the same file; a
    source that is not a regular file fails with not_supported. Any other
    failure is the system's error number. What a failed copy wrote stays in
    place for the caller to remove.  [ui] [worker] */
std::error_code copy_file_bytes(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool replace);

} // namespace orvella
