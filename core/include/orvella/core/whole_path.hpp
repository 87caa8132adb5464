#pragma once
/** Paths made whole, and whether two paths name one file.

    A path that comes in from outside (the command line, a file dialog, an
    assistant's argument, the remembered tabs and recent projects) is made
    whole once, where it comes in: absolute, its "." and ".." components
    worked out, doubled and trailing separators gone. Symbolic links are
    kept as given, so a project folder reached through a link stays reached
    through it and what lies in it is stored relative to it; only a ".."
    right after a link is taken as the system takes it, out of the folder
    the link leads to (the path from there on is that folder's own), and a
    ".." after a missing folder or a file is kept, so that the name is
    refused as the system refuses it. Two paths kept as written could otherwise name one file
    and compare unequal ("song/Song.kesto" from its parent and the same file
    by its full path), or be joined to a folder of another form.

    Whether two paths name one file is told by what the files are (device
    and inode, links followed) when both exist, so a link and its target
    count as one; otherwise by their whole paths. Whether a path lies in a
    folder is told by their whole paths, then, when both exist, by whether
    one of the path's folders is that folder itself.

    The working folder is read at each call; the rest touches the disk only
    to examine files (no file is opened), and making a path whole only at
    a "..".  [any] */

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace orvella {

/** `path` joined to `base` when relative, with its "." and ".." components
    worked out (".." above the root stays at the root; after a link, out of
    the folder it leads to; after a missing folder whose own folder is
    there, or after a file, kept with all that follows as given) and empty
    components dropped. A path none of which is there is worked out on its
    text. Absolute when either is; a relative result keeps the
    ".." that lead it, and is "." when nothing is left. Empty stays empty:
    it names no file.  [any] */
std::filesystem::path whole_path(const std::filesystem::path& path, const std::filesystem::path& base);

/** `path` made whole against the working folder. When the working folder
    cannot be read (it was removed), the dots are worked out and a relative
    path stays relative.  [any] */
std::filesystem::path whole_path(const std::filesystem::path& path);

/** What a file is, links followed: its device and inode. */
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/** The identity of the file `path` names; none when it cannot be examined
    (missing, unreadable folder, a dangling link).  [any] */
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

/** Whether `a` and `b` name one file: by identity when both can be
    examined, else by their whole paths' components.  [any] */
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

/** Whether `path` names the file open as descriptor `fd` (a link of the
    user's to the program's standard output, which the shell led into a
    file or a pipe), by identity; false when either cannot be examined.  [any] */
bool names_open_file(const std::filesystem::path& path, int fd);

/** The rest of `path` after `folder` when it lies inside it (empty when it
    is the folder itself), none when it does not. Both are made whole; the
    rest is taken on their components ("/xy/a.wav" is not in "/x"), or, when
    the folder exists and the path's text does not begin with it, after the
    nearest of the path's own folders that is the folder itself (the folder
    reached through a link, or a link to it). The rest never climbs out with
    "..": a path is inside only where the system would reach it there, so
    one with a ".." the system refuses (after a missing folder or a file)
    lies in no folder.  [any] */
std::optional<std::filesystem::path> path_within(const std::filesystem::path& path,
                                                 const std::filesystem::path& folder);

} // namespace orvella
