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
    name cannot redirect the write to another file. A failed write removes
    the temporary file again; the target is either untouched or wholly new. Blocks on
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
    (0777 before the umask). What check_write_target refuses under the
    target is refused first, before anything is made. The error is always
    the Io kind.  [ui] [worker] */
Status<ProjectFileError> write_file_atomically(const std::filesystem::path& target,
                                               std::string_view bytes);

/** Gives a file the program made and wrote whole (each file of an export
    of several, kept under a name of its own until the last is written) its
    name in one step, replacing what was there, and syncs the folder so
    that the new name survives a crash. The error is the Io kind.  [ui] */
Status<ProjectFileError> move_made_file(const std::filesystem::path& made,
                                        const std::filesystem::path& target);

/** Creates a file for writing that must not exist yet (read and write,
    close-on-exec, `mode` before the umask). Nothing under the name is ever
    followed or reused: a file, a link (even one pointing nowhere) or
    anything else there fails the create with EEXIST. The descriptor, or -1
    with errno set. This header is the program's one writer of files:
    write_file_atomically for a whole file, create_new_file and
    create_replacing_file for a writer that streams (check_write_target
    before any work, open_device_for_writing for a device the user named),
    open_in_place and write_file_in_place for what must change in place;
    the check scripts/check-whole-writes holds every other source to them.
    [any] */
int create_new_file(const std::filesystem::path& path, unsigned mode = 0666) noexcept;

/** Whether a write may go to a device or a pipe. Only a name the user gave
    themselves (on the command line, in the environment) may be one, and a
    pipe only for a format that never goes back (a stream of pictures; a
    WAV file patches its header at the end): render's --output /dev/null,
    ORVELLA_RECORD=/dev/stdout into an encoder. A name in a project folder,
    a cache or the profile is a file's or nothing's, whatever a link there
    leads to. */
enum class Devices : std::uint8_t { Refused, Allowed, AllowedWithPipes };

/** How a replacing write reaches its name: by a new file (the temporary
    file beside it, renamed over it), or into the device or pipe it is. */
enum class WriteTarget : std::uint8_t { NewFile, Device };

/** What a write of a new file makes beside its name: its temporary file
    (a replacing write), or nothing (an output the user named, written in
    place: write_named_output, open_named_output). */
enum class Beside : std::uint8_t { Temporary, Nothing };

/** What a replacing write finds under its target, looked at before any
    work and without opening anything, so that nothing blocks: nothing or a
    regular file give NewFile. In a name the program makes (devices
    Refused) a link gives NewFile too: it is replaced itself, never
    followed. With devices allowed (a name the user gave) a link is
    followed: to a character or block device (with AllowedWithPipes a pipe
    too) it gives Device (/dev/stdout is one), as does a link to one of
    the program's own open descriptors that holds a file; to a file it is
    refused with
    k_link_refused (named_output_target gives the file itself, to be
    replaced where it is), to nothing with k_link_to_nothing and ENOENT,
    to anything else as that is. Anything else is refused with
    k_not_a_regular_file (k_not_a_file_or_device when devices are allowed),
    a folder with the error number EISDIR, the rest with none; a file the
    user marked read-only (no write bit, or none for the caller) with
    "{target} is read-only" and EACCES; a folder that cannot take a new
    entry (a read-only file system, a folder closed to the caller; not one
    still to be made) with the system's error; a name too long for its
    folder with its temporary file's ".tmp" with ENAMETOOLONG; a folder
    under that temporary name (unless nothing is made beside the name),
    empty or not, is left as it is and refused with EISDIR in words that
    name "{target}.tmp" (the one text here that names a file); a name that
    cannot be looked up with the system's error. The other texts name no
    file: the caller, which shows them, does.  [any] */
Result<WriteTarget, ProjectFileError> check_write_target(const std::filesystem::path& target,
                                                         Devices devices = Devices::Refused,
                                                         Beside beside = Beside::Temporary);

/** Where a name the user gave (on the command line, in a file dialog, in
    the environment) leads, as the system resolves it, for a write that
    follows it: the name itself when it is no link (its folder must exist
    when the name does not: nothing is made on the way, ENOENT or ENOTDIR
    otherwise), or when it is a link to a device, a pipe or anything but a
    file (check_write_target with devices allowed takes or refuses that);
    for a link to a file, that file's own path (links and dots resolved),
    so that it is replaced in its own folder and the link stays as it was;
    a link to one of the program's own open descriptors (/proc/self/fd/1,
    /dev/stdout) is given back as it is, written through that descriptor
    as it stands (a file the shell opened to append to is appended to).
    A link that leads nowhere is refused with k_link_to_nothing and
    ENOENT; a file that has no name of its own any more (a descriptor's
    file since removed) with k_file_without_name.  [any] */
Result<std::filesystem::path, ProjectFileError> named_output_target(const std::filesystem::path& name);

/** Where a file the user chose (in a file dialog, an assistant's path: a
    project, an export) is written when the name is a link: the file it
    leads to (named_output_target), so that the link is never replaced by
    the file; a link to anything else (a folder, a pipe, a device: only a
    file is made there) is refused with k_not_a_regular_file (a folder's
    with EISDIR), one to nothing with k_link_to_nothing. A name that is no
    link is given back as it is, for the writer's own check_write_target,
    which may make its folder; but one the system cannot reach (a ".." after
    a missing folder, a file taken for a folder) is refused with its error
    (ENOENT, ENOTDIR), so that nothing is made on the way.  [any] */
Result<std::filesystem::path, ProjectFileError> chosen_file_target(const std::filesystem::path& name);

/** Opens `path` to be written from its start, for a writer that streams
    into a file of its own (the temporary file of a replacing write, a log):
    a file or a link under the name is removed (a link itself, never what it
    points at) and a new file is made with create_new_file. Anything else
    there is left as it is and never opened, so a pipe cannot hold the
    caller: a folder fails with EISDIR, a pipe, device or socket with
    EEXIST. The descriptor, or -1 with errno set.  [any] */
int create_replacing_file(const std::filesystem::path& path, unsigned mode = 0666) noexcept;

/** Opens a device or pipe the user named for writing, as it is (following
    links: /dev/stdout is one) and without blocking on the open: a pipe
    without a reader fails at once with ENXIO. Once open, writes wait as
    usual. What turns out to be neither a device nor a pipe is let go
    unwritten with EEXIST. A name leading to one of the program's own open
    descriptors gives a copy of that descriptor, a file's too (EBADF when
    it is open only for reading). The descriptor, or -1 with errno set.
    [any] */
int open_device_for_writing(const std::filesystem::path& path) noexcept;

/** Opens an output the user named themselves, for a format that streams
    and never goes back (pictures one after the other), to be written from
    its start: the name followed (named_output_target), then what
    check_write_target takes with AllowedWithPipes, a file replaced by a
    new file in its own folder (create_replacing_file), a device or a pipe
    opened as it is (open_device_for_writing). The descriptor, or -1 with
    errno set (a refused name: its error number, EEXIST when it has none).
    [ui] [worker] */
int open_named_output(const std::filesystem::path& path, unsigned mode = 0666);

/** Writes `bytes` as the whole content of an output the user named (a
    report page), followed as open_named_output follows it: a file is
    emptied and written in place (write_file_in_place), a device or a pipe
    written as it is, a pipe without a reader failing at once. What is
    refused is refused before anything is opened. The error is always the
    Io kind, naming no file.  [ui] [worker] */
Status<ProjectFileError> write_named_output(const std::filesystem::path& name, std::string_view bytes);

/** Opens an existing file to mend it in place (read and write,
    close-on-exec), the one write that cannot go by way of a new file. The
    name's last part is opened inside its own folder without following a
    link, and without blocking; anything but a regular file there is
    refused before a byte is read or written: a link with k_link_refused, a
    device, pipe or socket with "not a regular file (a folder, device, pipe
    or socket)", both without an error number; a failed open (a folder:
    EISDIR) is the system's error. The caller owns the
    descriptor.  [ui] [worker] */
Result<int, ProjectFileError> open_in_place(const std::filesystem::path& path);

/** Writes `bytes` over a file's contents in place, for a file whose writer
    wants no temporary file and no rename: the name is opened inside its
    folder without following a link (a link there is refused with
    k_link_not_written, untouched), created when missing, emptied when a file,
    and written; a device under the name is written as it is, a pipe
    without a reader fails at once. Nothing is synced. The error is always
    the Io kind.  [ui] [worker] */
Status<ProjectFileError> write_file_in_place(const std::filesystem::path& path, std::string_view bytes);

/** Why a reader or writer passes over what is no regular file. */
inline constexpr std::string_view k_not_a_regular_file = "not a regular file (a folder, device, pipe or socket)";

/** Why an output the user named passes over a folder, pipe or socket. */
inline constexpr std::string_view k_not_a_file_or_device =
    "neither a regular file nor a device (a folder, pipe or socket)";

/** Why a name the user gave is refused when it is a link to nothing. */
inline constexpr std::string_view k_link_to_nothing = "a link that leads to nothing: nothing is made where it points";

/** Why a name the user gave is refused when it leads to a file removed
    since it was opened. */
inline constexpr std::string_view k_file_without_name =
    "leads to a file that has no name of its own to be replaced at";

/** Why open_in_place passes over a link. */
inline constexpr std::string_view k_link_refused =
    "a link: only a file of its own folder is changed in place, never what a link points at";

/** Why write_file_in_place passes over a link: what it writes is a new
    output, not a file mended in place. */
inline constexpr std::string_view k_link_not_written =
    "a link: a file is written only as an entry of its own folder, never through a link";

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
