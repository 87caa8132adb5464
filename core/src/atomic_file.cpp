#include "orvella/core/atomic_file.hpp"

#include "orvella/core/file_copy.hpp"
#include "orvella/core/sync_calls.hpp"
#include "orvella/core/text.hpp"

#include "file_descriptor.hpp"

#include <cerrno>
#include <cstdio>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

/** Why a replacing write is refused when a folder stands under its
    temporary name ("{name}.tmp"), which is left as it is. */
constexpr std::string_view k_folder_in_the_way =
    "a folder stands under the temporary name of the write and is left as it is";

project_file::SyncCalls g_sync_calls{ ::fsync, ::rename };

int sync_retrying(int fd) noexcept {
    while (g_sync_calls.fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// A rename or a new entry is only durable once the folder holding it is
// synced; until then a crash may bring back the old file or lose the new one.
int sync_folder(const std::filesystem::path& folder) noexcept {
    const char* name = folder.empty() ? "." : folder.c_str();
    FileDescriptor fd(::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    int error = sync_retrying(fd.get());
    // A file system that cannot sync folders at all says EINVAL; there is
    // nothing more to be had there, and refusing every save would lose more.
    return error == EINVAL ? 0 : error;
}

std::string file_too_large_text(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // A marker's bound is a few hundred bytes: "0 MB" would say nothing.
    const std::string bound = max_bytes >= (std::uint64_t{ 1 } << 20)
                                  ? std::to_string(max_bytes >> 20) + " MB"
                                  : std::to_string(max_bytes) + " bytes";
    return utf8_lossy(path.native()) + " is larger than " + bound;
}

} // namespace

namespace project_file {

SyncCalls exchange_sync_calls(SyncCalls calls) noexcept {
    SyncCalls old = g_sync_calls;
    g_sync_calls = calls;
    return old;
}

} // namespace project_file

int sync_to_disk(int fd) noexcept {
    return sync_retrying(fd);
}

namespace {

constexpr std::string_view k_temp_suffix = ".tmp";

} // namespace

std::filesystem::path atomic_temp_path(const std::filesystem::path& target) {
    std::filesystem::path tmp = target;
    tmp += k_temp_suffix;
    return tmp;
}

int create_new_file(const std::filesystem::path& path, unsigned mode) noexcept {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

namespace {

ProjectFileError refused(int error_number, std::string_view text) {
    ProjectFileError error = ProjectFileError::io_text(std::string(text));
    error.os_error = error_number;
    return error;
}

/** A file the user marked read-only (no write bit left, or none for us)
    meant to keep it: a rename over it would replace it all the same. */
bool is_read_only(const std::filesystem::path& file, const struct stat& info) noexcept {
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

/** Whether a new entry can be made in the file's folder: a read-only file
    system or a folder closed to us fails before any work, not at the
    rename. A folder still to be made is not asked about. */
int folder_refusal(const std::filesystem::path& target) noexcept {
    const std::filesystem::path parent = target.parent_path();
    if (::faccessat(AT_FDCWD, parent.empty() ? "." : parent.c_str(), W_OK, AT_EACCESS) == 0)
        return 0;
    return errno == ENOENT ? 0 : errno;
}

/** The program's own open descriptor `name` leads to, when the name or a
    link on its way is one of the system's names for one ("/proc/self/fd/1",
    "/dev/fd/1"; /dev/stdout leads there): what is written goes through the
    descriptor as it stands, at its offset and in its mode, so a file the
    shell opened to append to is appended to, never replaced. */
std::optional<int> own_descriptor(const std::filesystem::path& name) {
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
    std::filesystem::path at = name;
    // As many links as the system follows before it says ELOOP.
    for (int hop = 0; hop <= 40; ++hop) {
        const std::string& text = at.native();
        for (const std::string_view prefix : { std::string_view("/proc/self/fd/"),
                                               std::string_view("/proc/thread-self/fd/"),
                                               std::string_view("/dev/fd/"), std::string_view(self) }) {
            if (!text.starts_with(prefix))
                continue;
            const std::string_view number = std::string_view(text).substr(prefix.size());
            int fd = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
            if (error == std::errc() && end == number.data() + number.size() && !number.empty() &&
                ::fcntl(fd, F_GETFD) >= 0)
                return fd;
        }
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return std::nullopt;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
            return std::nullopt;
        const std::filesystem::path leads(std::string(buffer, static_cast<std::size_t>(n)));
        at = leads.is_absolute() ? leads : at.parent_path() / leads;
    }
    return std::nullopt;
}

} // namespace

Result<WriteTarget, ProjectFileError> check_write_target(const std::filesystem::path& target, Devices devices,
                                                         Beside beside) {
    // The temporary name beside the target is the longest a replacing write
    // makes: checked here, a name too long fails before any work, not after
    // an export's first files are written.
    const std::filesystem::path parent = target.parent_path();
    long longest = ::pathconf(parent.empty() ? "." : parent.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    if (target.filename().native().size() + k_temp_suffix.size() > static_cast<std::size_t>(longest))
        return fail(ProjectFileError::io(ENAMETOOLONG));
    const auto new_file = [&]() -> Result<WriteTarget, ProjectFileError> {
        if (const int error = folder_refusal(target); error != 0)
            return fail(ProjectFileError::io(error));
        // A folder under the temporary name is none of the program's to
        // take away, empty or not: the write cannot be made beside it.
        const std::filesystem::path temporary = atomic_temp_path(target);
        if (struct stat in_way {}; beside == Beside::Temporary && ::lstat(temporary.c_str(), &in_way) == 0 &&
                                   S_ISDIR(in_way.st_mode))
            return fail(refused(EISDIR, utf8_lossy(temporary.native()) + ": " + std::string(k_folder_in_the_way)));
        return WriteTarget::NewFile;
    };
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return new_file();
        return fail(ProjectFileError::io(errno));
    }
    const auto is_device = [devices](mode_t mode) {
        return S_ISCHR(mode) || S_ISBLK(mode) || (devices == Devices::AllowedWithPipes && S_ISFIFO(mode));
    };
    if (S_ISREG(info.st_mode)) {
        if (is_read_only(target, info))
            return fail(refused(EACCES, utf8_lossy(target.native()) + " is read-only"));
        return new_file();
    }
    if (S_ISLNK(info.st_mode)) {
        // A link in a folder of the program's is replaced itself, never
        // followed. A name the user gave is written where it leads: a link
        // to a file is theirs to resolve first (named_output_target), so
        // that it is never replaced here.
        if (devices == Devices::Refused)
            return new_file();
        struct stat seen {};
        if (const auto fd = own_descriptor(target)) {
            // Written through as it stands: a file too, at its own offset.
            if (::fstat(*fd, &seen) != 0)
                return fail(ProjectFileError::io(errno));
            if (S_ISREG(seen.st_mode) || is_device(seen.st_mode))
                return WriteTarget::Device;
            return fail(refused(S_ISDIR(seen.st_mode) ? EISDIR : 0, k_not_a_file_or_device));
        }
        if (::stat(target.c_str(), &seen) != 0)
            return fail(errno == ENOENT ? refused(ENOENT, k_link_to_nothing) : ProjectFileError::io(errno));
        if (is_device(seen.st_mode))
            return WriteTarget::Device;
        if (S_ISREG(seen.st_mode))
            return fail(refused(0, k_link_refused));
        return fail(refused(S_ISDIR(seen.st_mode) ? EISDIR : 0, k_not_a_file_or_device));
    }
    if (devices != Devices::Refused && is_device(info.st_mode))
        return WriteTarget::Device;
    return fail(refused(S_ISDIR(info.st_mode) ? EISDIR : 0,
                        devices != Devices::Refused ? k_not_a_file_or_device : k_not_a_regular_file));
}

Result<std::filesystem::path, ProjectFileError> named_output_target(const std::filesystem::path& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return fail(ProjectFileError::io(errno));
        // Missing, the name is made in its folder, which must be there as
        // the system finds it: nothing is made on the way.
        const std::filesystem::path parent = name.parent_path();
        struct stat folder {};
        if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0)
            return fail(ProjectFileError::io(errno));
        if (!S_ISDIR(folder.st_mode))
            return fail(ProjectFileError::io(ENOTDIR));
        return name;
    }
    if (!S_ISLNK(info.st_mode) || own_descriptor(name))
        return name;
    struct stat seen {};
    if (::stat(name.c_str(), &seen) != 0)
        return fail(errno == ENOENT ? refused(ENOENT, k_link_to_nothing) : ProjectFileError::io(errno));
    // A device, a pipe or an open descriptor is opened through the link as
    // it is; a folder or socket there is check_write_target's to refuse.
    if (!S_ISREG(seen.st_mode))
        return name;
    // A file is replaced in its own folder. The path the system gives for
    // it must still name it: a file open under a name since removed (the
    // standard output into a deleted file) has none to be replaced at.
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr)
        return fail(errno == ENOENT ? refused(0, k_file_without_name) : ProjectFileError::io(errno));
    std::filesystem::path target(real);
    std::free(real);
    struct stat there {};
    if (::lstat(target.c_str(), &there) != 0 || !S_ISREG(there.st_mode) || there.st_dev != seen.st_dev ||
        there.st_ino != seen.st_ino)
        return fail(refused(0, k_file_without_name));
    return target;
}

Result<std::filesystem::path, ProjectFileError> chosen_file_target(const std::filesystem::path& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        // A ".." is the system's to resolve: after a missing folder or a
        // file it leads nowhere, and no folder is made on the way to it.
        if (errno == ENOTDIR)
            return fail(ProjectFileError::io(ENOTDIR));
        const std::string& text = name.native();
        for (std::size_t at = 0; (at = text.find("..", at)) != std::string::npos; at += 2) {
            const bool whole_component = (at == 0 || text[at - 1] == '/') &&
                                         (at + 2 == text.size() || text[at + 2] == '/');
            struct stat folder {};
            if (whole_component && ::stat(text.substr(0, at + 2).c_str(), &folder) != 0)
                return fail(ProjectFileError::io(errno));
        }
        return name;
    }
    if (!S_ISLNK(info.st_mode))
        return name;
    auto followed = named_output_target(name);
    if (!followed || *followed != name)
        return followed;
    // Still the link: it leads to no file, and only a file is made there.
    struct stat seen {};
    const bool folder = ::stat(name.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode);
    return fail(refused(folder ? EISDIR : 0, k_not_a_regular_file));
}

int create_replacing_file(const std::filesystem::path& path, unsigned mode) noexcept {
    // The name itself is looked at: a link there is removed, never followed,
    // and nothing else but a file is taken away, so a pipe under the name is
    // never opened to wait for a reader.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
            errno = EEXIST;
            return -1;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return -1;
    } else if (errno != ENOENT) {
        return -1;
    }
    return create_new_file(path, mode);
}

int open_device_for_writing(const std::filesystem::path& path) noexcept {
    if (const auto own = own_descriptor(path)) {
        // A descriptor of the program's own is written as it is: opened
        // again by its name it would lose its offset and its appending.
        const int flags = ::fcntl(*own, F_GETFL);
        if (flags < 0)
            return -1;
        if ((flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return -1;
        }
        return ::fcntl(*own, F_DUPFD_CLOEXEC, 0);
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    FileDescriptor file(fd);
    // Only now is it known what was opened: a file or pipe that took the
    // device's place since it was checked is let go unwritten.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return -1;
    if (!S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        errno = EEXIST;
        return -1;
    }
    if (const int flags = ::fcntl(file.get(), F_GETFL); flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return -1;
    return file.release();
}

int open_named_output(const std::filesystem::path& path, unsigned mode) {
    auto target = named_output_target(path);
    auto checked = target ? check_write_target(*target, Devices::AllowedWithPipes, Beside::Nothing)
                          : Result<WriteTarget, ProjectFileError>(fail(target.error()));
    if (!checked) {
        errno = checked.error().os_error != 0 ? checked.error().os_error : EEXIST;
        return -1;
    }
    return *checked == WriteTarget::Device ? open_device_for_writing(*target) : create_replacing_file(*target, mode);
}

Status<ProjectFileError> write_named_output(const std::filesystem::path& name, std::string_view bytes) {
    auto target = named_output_target(name);
    if (!target)
        return fail(std::move(target).error());
    auto checked = check_write_target(*target, Devices::AllowedWithPipes, Beside::Nothing);
    if (!checked)
        return fail(std::move(checked).error());
    if (*checked == WriteTarget::NewFile)
        return write_file_in_place(*target, bytes);
    FileDescriptor device(open_device_for_writing(*target));
    if (device.get() < 0)
        return fail(ProjectFileError::io(errno));
    if (const WriteOutcome wrote = write_all(device.get(), std::as_bytes(std::span(bytes))); wrote.error)
        return fail(wrote.took_nothing ? ProjectFileError::io_text("failed to write whole buffer")
                                       : ProjectFileError::io(wrote.error.value()));
    if (int error = device.close_checked(); error != 0)
        return fail(ProjectFileError::io(error));
    return k_ok;
}

namespace {

/** Opens the last part of `path` inside its folder, following no link there
    and not blocking on a pipe: a link is refused with `link_refused`, a
    path with no file name as the folder it names. */
Result<int, ProjectFileError> open_in_folder(const std::filesystem::path& path, int flags,
                                             std::string_view link_refused) {
    const std::filesystem::path name = path.filename();
    if (name.empty() || name == "." || name == "..")
        return fail(ProjectFileError::io(EISDIR));
    // Looked up inside its folder with no link followed, the file opened is
    // an entry of that folder and nothing a link points at.
    const std::filesystem::path parent = path.parent_path();
    FileDescriptor folder(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return fail(ProjectFileError::io(errno));
    int fd;
    do {
        fd = ::openat(folder.get(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno == ELOOP ? ProjectFileError::io_text(std::string(link_refused))
                                   : ProjectFileError::io(errno));
    return fd;
}

} // namespace

Result<int, ProjectFileError> open_in_place(const std::filesystem::path& path) {
    auto opened = open_in_folder(path, O_RDWR, k_link_refused);
    if (!opened)
        return opened;
    FileDescriptor file(*opened);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return fail(ProjectFileError::io(errno));
    if (!S_ISREG(info.st_mode))
        return fail(ProjectFileError::io_text(std::string(k_not_a_regular_file)));
    return file.release();
}

Status<ProjectFileError> write_file_in_place(const std::filesystem::path& path, std::string_view bytes) {
    // A pipe without a reader fails at once, and a device (a full disk's
    // stand-in, /dev/full) is written as it is: truncating is for files.
    auto opened = open_in_folder(path, O_WRONLY | O_CREAT | O_TRUNC, k_link_not_written);
    if (!opened)
        return fail(std::move(opened).error());
    FileDescriptor file(*opened);
    // Opened, the writes may wait again: a short write is no failure.
    if (const int flags = ::fcntl(file.get(), F_GETFL);
        flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(ProjectFileError::io(errno));
    if (const WriteOutcome wrote = write_all(file.get(), std::as_bytes(std::span(bytes))); wrote.error)
        return fail(wrote.took_nothing ? ProjectFileError::io_text("failed to write whole buffer")
                                       : ProjectFileError::io(wrote.error.value()));
    if (int error = file.close_checked(); error != 0)
        return fail(ProjectFileError::io(error));
    return k_ok;
}

Status<ProjectFileError> move_made_file(const std::filesystem::path& made,
                                        const std::filesystem::path& target) {
    if (g_sync_calls.rename(made.c_str(), target.c_str()) != 0)
        return fail(ProjectFileError::io(errno));
    if (int error = sync_folder(target.parent_path()); error != 0)
        return fail(ProjectFileError::io(error));
    return k_ok;
}

Status<ProjectFileError> write_file_atomically(const std::filesystem::path& target,
                                               std::string_view bytes) {
    if (auto checked = check_write_target(target); !checked)
        return fail(std::move(checked).error());
    std::filesystem::path parent = target.parent_path();
    if (!parent.empty()) {
        // Folders made here are entries of their own parents, synced like
        // the file's entry so that a crash cannot take the folder away.
        std::vector<std::filesystem::path> made;
        std::error_code ec;
        for (auto p = parent; !p.empty() && !std::filesystem::exists(p, ec);
             p = p.parent_path()) {
            made.push_back(p);
            if (p == p.parent_path())
                break;
        }
        std::filesystem::create_directories(parent, ec);
        if (ec)
            return fail(ProjectFileError::io(ec.value()));
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (int error = sync_folder(it->parent_path()); error != 0)
                return fail(ProjectFileError::io(error));
    }

    std::filesystem::path tmp = atomic_temp_path(target);
    // A fixed temporary name in a folder others may write to is an invitation
    // to plant a link there; removing whatever holds the name and creating the
    // file exclusively means we only ever write a file we just made.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT)
        return fail(ProjectFileError::io(errno));
    FileDescriptor fd(create_new_file(tmp));
    if (fd.get() < 0)
        return fail(ProjectFileError::io(errno));
    // The temporary file is ours from here: a failed write (a full disk)
    // takes it back, leaving nothing beside the target.
    const auto failed = [&tmp](ProjectFileError error) -> Status<ProjectFileError> {
        ::unlink(tmp.c_str());
        return fail(std::move(error));
    };
    if (const WriteOutcome wrote = write_all(fd.get(), std::as_bytes(std::span(bytes))); wrote.error)
        return failed(wrote.took_nothing ? ProjectFileError::io_text("failed to write whole buffer")
                                         : ProjectFileError::io(wrote.error.value()));
    // The data reach the disk before the name points at them; a failed sync
    // leaves the old file in place.
    if (int error = sync_retrying(fd.get()); error != 0)
        return failed(ProjectFileError::io(error));
    if (int error = fd.close_checked(); error != 0)
        return failed(ProjectFileError::io(error));
    if (g_sync_calls.rename(tmp.c_str(), target.c_str()) != 0)
        return failed(ProjectFileError::io(errno));
    if (int error = sync_folder(parent); error != 0)
        return fail(ProjectFileError::io(error));
    return k_ok;
}

Result<std::string, ProjectFileError> read_whole_file(const std::filesystem::path& path,
                                                      std::uint64_t max_bytes) {
    // Not blocking on the open, and only a regular file read: a FIFO would
    // hang the caller and a device such as /dev/zero never ends.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return fail(ProjectFileError::io(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return fail(ProjectFileError::io(errno));
    if (!S_ISREG(info.st_mode))
        return fail(ProjectFileError::io_text(std::string(k_not_a_regular_file)));
    // Refused before anything is reserved: a sparse file costs no disk and
    // can claim more than the machine's memory.
    const auto too_large = [&] {
        ProjectFileError error = ProjectFileError::io_text(file_too_large_text(path, max_bytes));
        error.os_error = EFBIG;
        return error;
    };
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return fail(too_large());
    std::string out;
    if (info.st_size > 0)
        out.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(ProjectFileError::io(errno));
        }
        if (n == 0)
            break;
        // The file may still grow after the size was looked at.
        if (out.size() + static_cast<std::size_t>(n) > max_bytes)
            return fail(too_large());
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

int set_aside_as_invalid(const std::filesystem::path& path) noexcept {
    std::string kept = path.native();
    kept += ".invalid";
    if (::rename(path.c_str(), kept.c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

Result<std::string, ProjectFileError> read_first_line(const std::filesystem::path& path,
                                                      std::uint64_t max_bytes) {
    auto text = read_whole_file(path, max_bytes);
    if (!text)
        return text;
    std::string line = std::move(text).value();
    if (const auto end = line.find('\n'); end != std::string::npos)
        line.resize(end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace orvella
