#pragma once
/** write_file_atomically: replaces a file's bytes so that a crash or a failed
    write never leaves it truncated. The bytes go to "{name}.tmp" beside the
    target, are synced to the disk, then renamed over the target in one step,
    and the folder is synced so that the rename itself survives a crash
    (folders the write creates are synced into their parents the same way).
    Any failed sync fails the write; a failed data sync leaves the target as
    it was.

    The temporary file is always made afresh (any old one is removed, then
    created exclusively without following links), so a link planted under its
    name cannot redirect the write to another file. On failure the temporary
    file may remain; the target is either untouched or wholly new. Blocks on
    the file system; call from the interface thread or a worker.  [ui] [worker] */

#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvella {

/** Path of the temporary file of an atomic write: the target's name with
    ".tmp" appended, in the target's folder.  [any] */
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

/** Writes `bytes` to `target` atomically, creating missing parent folders
    (0777 before the umask). The error is always the Io kind.  [ui] [worker] */
Status<ProjectFileError> write_file_atomically(const std::filesystem::path& target,
                                               std::string_view bytes);

/** Writes an open file's data through to the disk (fsync, resumed after a
    signal), for a file written in place rather than atomically. 0, or the
    error number of the failed sync.  [ui] [worker] */
int sync_to_disk(int fd) noexcept;

/** The whole content of a file, or the Io error of opening or reading it.
    Only a regular file is read: a folder, FIFO, device or socket is refused
    at once with "not a regular file", without blocking. A file of more than
    `max_bytes` is refused before anything is allocated, with "{path} is
    larger than {n} MB" (n the bound in whole MB, 2^20 bytes; a bound under
    1 MB is given as "{n} bytes") and the error number EFBIG; each caller
    passes the bound of its kind of file. This is the one reader of whole
    files: what streams (a pipe, a socket, a copy) says so where it reads.
    [ui] [worker] */
Result<std::string, ProjectFileError> read_whole_file(const std::filesystem::path& path,
                                                      std::uint64_t max_bytes);

/** Sets aside a file that could not be taken (too large, not parsing) so
    that a new one can be written without losing it: renames it to its name
    with ".invalid" appended, replacing a file set aside before. 0 when done
    or when the file is already gone, else the error number.  [ui] [worker] */
int set_aside_as_invalid(const std::filesystem::path& path) noexcept;

/** The first line of a small file (a marker, a token), read whole through
    read_whole_file with the same refusals: the text up to the first line
    feed, one carriage return before it dropped.  [ui] [worker] */
Result<std::string, ProjectFileError> read_first_line(const std::filesystem::path& path,
                                                      std::uint64_t max_bytes);

} // namespace orvella
