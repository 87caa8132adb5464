#pragma once
// Thin POSIX file helpers shared by the decoder, the WAV writer and the
// encoders: open with the NUL-byte check, write everything, write a file in
// one go.

#include <orvella/media/media_error.hpp>

#include "orvella/core/atomic_file.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace orvella::media {

/** Owns one file descriptor and closes it on destruction. */
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept;
    void reset() noexcept;

private:
    int fd_ = -1;
};

/** open(2) with O_CLOEXEC; a path holding a NUL byte fails before anything is
    touched.  [any] */
Result<FileDescriptor, IoError> open_file(const std::filesystem::path& path, int flags,
                                          unsigned mode = 0);

/** Creates a file that must not exist yet, through core's create_new_file
    (no link under the name is followed); a path holding a NUL byte fails
    before anything is touched.  [any] */
Result<FileDescriptor, IoError> create_new(const std::filesystem::path& path, unsigned mode = 0666);

/** Opens a file to be written from its start through core's
    create_replacing_file (a file or link under the name replaced by a new
    file, anything else refused); a path holding a NUL byte fails before
    anything is touched.  [any] */
Result<FileDescriptor, IoError> create_replacing(const std::filesystem::path& path, unsigned mode = 0666);

/** Opens a device the user named through core's open_device_for_writing;
    a path holding a NUL byte fails before anything is touched.  [any] */
Result<FileDescriptor, IoError> open_device(const std::filesystem::path& path);

/** Opens a file that must be a regular file. The open does not block (a FIFO
    without a writer would otherwise hang the caller), and a folder, device,
    pipe or socket is refused with "not a regular file" before anything is
    read from it. `flags` are open(2) flags; O_NONBLOCK is added.  [any] */
Result<FileDescriptor, IoError> open_regular_file(const std::filesystem::path& path, int flags);

/** Writes every byte, repeating interrupted and partial writes; a write that
    writes nothing is the write-zero error.  [any] */
Status<IoError> write_all(int fd, const std::uint8_t* bytes, std::size_t count);

/** fsync, repeated when interrupted by a signal, of a file or folder;
    anything else (a device, a pipe) has nothing to sync.  [any] */
Status<IoError> sync_file(int fd);

/** Writes a little-endian u32 at `offset` (header size fields).  [any] */
Status<IoError> write_u32_le_at(int fd, std::uint64_t offset, std::uint32_t value);

/** Writes `bytes` to `path` from its start (create_replacing: a link under
    the name is replaced, never written through; mode 0666 before the
    umask) and syncs them to the disk; used by the in-memory encoders on
    the temporary file of write_replacing.  [worker] */
// [in place] only for write_replacing's temporary file: see above.
Status<IoError> write_whole_file(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes);

/** Where a replacing write goes, as check_write_target finds the target:
    the temporary file beside it ("{name}.tmp", any old one removed), which
    goes again unless committed, so that a failed write (a full disk)
    leaves an old file as it was; or, for a device the user named
    (Devices::Allowed), the target itself, written in place as there is no
    old file to keep.  [worker] */
class Replacement {
public:
    /** What check_write_target refuses under `target` is the error, with
        its text and number, before anything is made.  [worker] */
    static Result<Replacement, IoError> beside(const std::filesystem::path& target, Devices devices);

    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    /** Where to write, and how: the temporary file (NewFile) or the device. */
    const std::filesystem::path& path() const noexcept { return temporary_.empty() ? target_ : temporary_; }
    WriteTarget how() const noexcept { return temporary_.empty() ? WriteTarget::Device : WriteTarget::NewFile; }

    /** Renames the written temporary file over the target and syncs the
        folder, so that the rename itself survives a crash; a device has
        nothing to do. Once.  [worker] */
    Status<IoError> commit();

private:
    Replacement() = default;
    void remove_temporary() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty: the device itself
};

/** Runs `write(path, how)` where the Replacement of `target` says and
    commits it only when it succeeded; anything refused under `target`
    fails before `write` is called. `E` is the error of `write`'s Status,
    `from_io` turns a refusal or a failed rename into one.  [worker] */
template <class E, class Write>
Status<E> write_replacing(const std::filesystem::path& target, Write&& write, E (*from_io)(IoError),
                          Devices devices = Devices::Refused) {
    auto replacement = Replacement::beside(target, devices);
    if (!replacement)
        return fail(from_io(std::move(replacement).error()));
    Status<E> written = write(replacement->path(), replacement->how());
    if (written)
        if (auto committed = replacement->commit(); !committed)
            written = fail(from_io(std::move(committed).error()));
    return written;
}

} // namespace orvella::media
