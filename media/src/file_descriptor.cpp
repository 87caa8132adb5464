/*
 * Wraps POSIX file descriptors in an owning type and turns failed system calls into IoError
 * results. The opening functions hand back a FileDescriptor, and write_all and sync_file work on
 * the raw number it holds. Replacement looks after a temporary file beside a target: beside picks
 * its name, the caller creates and fills it, and commit moves it over the target. Until a commit
 * succeeds, destroying the Replacement deletes the temporary file. An empty temporary path means
 * there is nothing to move or delete.
 */
#include "file_descriptor.hpp"

#include "little_endian.hpp"

#include "orvella/core/atomic_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvella::media {

// The old descriptor is closed before the new one is taken over. Without the self check, reset
// would close the very descriptor being assigned and leave -1.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

// Ownership passes to the caller, who must close the number; the object will no longer do so.
int FileDescriptor::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// The result of close is dropped here, so code that must know of a close error releases the
// descriptor and closes it itself, as write_whole_file does.
void FileDescriptor::reset() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

Result<FileDescriptor, IoError> open_file(const std::filesystem::path& path, int flags,
                                          unsigned mode) {
    const std::string& native = path.native();
    // c_str() would end at an embedded NUL and the call would open a different, shorter path.
    if (native.find('\0') != std::string::npos)
        return fail(IoError::nul_in_path());
    int fd;
    do {
        // [in place] the flags are each caller's, held to the write check where it names them.
        fd = ::open(native.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(IoError::from_errno(errno));
    return FileDescriptor(fd);
}

Result<FileDescriptor, IoError> create_new(const std::filesystem::path& path, unsigned mode) {
    if (path.native().find('\0') != std::string::npos)
        return fail(IoError::nul_in_path());
    const int fd = create_new_file(path, mode);
    if (fd < 0)
        return fail(IoError::from_errno(errno));
    return FileDescriptor(fd);
}

Result<FileDescriptor, IoError> create_replacing(const std::filesystem::path& path, unsigned mode) {
    if (path.native().find('\0') != std::string::npos)
        return fail(IoError::nul_in_path());
    const int fd = create_replacing_file(path, mode);
    if (fd < 0)
        return fail(IoError::from_errno(errno));
    return FileDescriptor(fd);
}

Result<FileDescriptor, IoError> open_device(const std::filesystem::path& path) {
    if (path.native().find('\0') != std::string::npos)
        return fail(IoError::nul_in_path());
    const int fd = open_device_for_writing(path);
    if (fd < 0)
        return fail(IoError::from_errno(errno));
    return FileDescriptor(fd);
}

// O_NONBLOCK keeps the open of a FIFO for reading from waiting for a writer. The type is then
// asked of the open descriptor, not of the path, so the answer holds for the file that will be
// read even if the name changes meanwhile.
Result<FileDescriptor, IoError> open_regular_file(const std::filesystem::path& path, int flags) {
    // [in place] the flags are each caller's, held to the write check where it names them.
    auto file = open_file(path, flags | O_NONBLOCK);
    if (!file)
        return file;
    struct stat info {};
    if (::fstat(file->get(), &info) != 0)
        return fail(IoError::from_errno(errno));
    if (!S_ISREG(info.st_mode))
        return fail(IoError{ EINVAL, std::string(k_not_a_regular_file) });
    return file;
}

// write may take fewer bytes than asked: with count 10 and a return of 6, the pointer moves on by
// 6 and the loop goes round for the last 4. A count of 0 succeeds without any call.
Status<IoError> write_all(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(IoError::from_errno(errno));
        }
        // No progress and no errno: going round again could loop forever.
        if (n == 0)
            return fail(IoError::write_zero());
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return k_ok;
}

Status<IoError> sync_file(int fd) {
    // Only a file or a folder has anything to keep on a disk: a device
    // (/dev/null) or a pipe answers a sync with EINVAL.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(IoError::from_errno(errno));
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return k_ok;
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return fail(IoError::from_errno(errno));
    }
    return k_ok;
}

Result<Replacement, IoError> Replacement::beside(const std::filesystem::path& target, Devices devices) {
    auto checked = check_write_target(target, devices);
    if (!checked)
        return fail(IoError{ checked.error().os_error, checked.error().message });
    Replacement replacement;
    replacement.target_ = target;
    // A device is written directly, so temporary_ stays empty and commit has nothing to do.
    if (*checked == WriteTarget::Device)
        return replacement;
    replacement.temporary_ = atomic_temp_path(target);
    // Made afresh: a link left under the name must not redirect the write.
    // Only a file or a link goes: never a folder, which the check refused.
    ::unlink(replacement.temporary_.c_str());
    return replacement;
}

// exchange leaves the source's temporary path empty, so its destructor does not delete the file
// this object now owns.
Replacement::Replacement(Replacement&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        // The file this object held so far would otherwise be left behind once its path is
        // overwritten.
        remove_temporary();
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
    }
    return *this;
}

Replacement::~Replacement() { remove_temporary(); }

void Replacement::remove_temporary() noexcept {
    if (temporary_.empty())
        return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

Status<IoError> Replacement::commit() {
    if (temporary_.empty())
        return k_ok;
    // The program's one durable rename: the folder is synced after it.
    if (auto moved = move_made_file(temporary_, target_); !moved) {
        // The error code is already stored in moved, so the unlink here cannot change what is
        // reported.
        remove_temporary();
        return fail(IoError::from_errno(moved.error().os_error));
    }
    // The temporary name is given up after the move, so the destructor does not unlink whatever
    // may later appear under it.
    temporary_.clear();
    return k_ok;
}

// Moves the descriptor's file position: after a write at offset 40 it stands at 44, so a caller
// that goes on writing elsewhere must seek first. It needs a seekable descriptor.
Status<IoError> write_u32_le_at(int fd, std::uint64_t offset, std::uint32_t value) {
    std::uint8_t bytes[4];
    put_u32(bytes, value);
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return fail(IoError::from_errno(errno));
    return write_all(fd, bytes, sizeof bytes);
}

// [in place] through create_replacing: a link under the name is replaced.
Status<IoError> write_whole_file(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes) {
    auto file = create_replacing(path);
    if (!file)
        return fail(std::move(file).error());
    if (auto written = write_all(file->get(), bytes.data(), bytes.size()); !written)
        return written;
    if (auto synced = sync_file(file->get()); !synced)
        return synced;
    // release comes first so that the destructor does not close the same number again, which might
    // by then belong to another file.
    if (::close(file->release()) != 0)
        return fail(IoError::from_errno(errno));
    return k_ok;
}

} // namespace orvella::media
