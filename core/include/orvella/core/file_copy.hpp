#pragma once
/** copy_file_bytes: a regular file's bytes copied to a new name, reporting
    the system's own reason when the copy is cut short. The standard
    library's copy reports any short copy as "Input/output error", so a full
    disk would never be named as one. write_all, the write loop under it,
    serves every writer that must say why a write stopped. Blocks on the file
    system; call from the interface thread or a worker.  [ui] [worker] */

#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/result.hpp"

#include <cstddef>
#include <filesystem>
#include <span>
#include <system_error>

namespace orvella {

/** How write_all ended: `error` empty when every byte went; else the
    system's reason (as an error number of the generic category), or
    io_error with `took_nothing` when a write took no byte and gave no
    reason, for callers that word that case apart. */
struct WriteOutcome {
    std::error_code error{};
    bool took_nothing = false;
};

/** Writes all of `bytes` to `fd`, resuming after a signal and after partial
    writes.  [ui] [worker] */
WriteOutcome write_all(int fd, std::span<const std::byte> bytes) noexcept;

/** Copies `from` (a regular file) to `to`, which gets the source's
    permission bits. An existing `to` is replaced when `replace`, else the
    copy fails with file_exists, as it does when both name the same file; a
    source that is not a regular file fails with not_supported. Any other
    failure is the system's error number. What a failed copy wrote stays in
    place for the caller to remove.  [ui] [worker] */
std::error_code copy_file_bytes(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool replace);

/** Copies `from` (a regular file) over `to` by way of its temporary file
    ("{to}.tmp", made afresh by copy_file_bytes), renamed over `to` only
    once whole: a failed copy (a full disk) leaves an older `to` as it was,
    and the temporary file is removed. What check_write_target refuses
    under `to` (a folder, a pipe, a device) is refused before a byte is
    read; a link there is replaced, never written through. The error names
    the file it is about: the temporary file when something there could not
    be taken away (a folder), else `to`.  [ui] [worker] */
Status<ProjectFileError> copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

/** Whether two files hold the same bytes, read side by side a piece at a
    time (streams: neither is ever held whole). Files of different sizes
    differ at once. The error is the system's error number.  [ui] [worker] */
Result<bool, ProjectFileError> same_file_bytes(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace orvella
