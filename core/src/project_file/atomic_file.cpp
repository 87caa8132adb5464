#include "orvella/core/project_file/atomic_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    /** Closes now and reports the error of close itself. */
    int close_checked() noexcept {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

} // namespace

std::filesystem::path atomic_temp_path(const std::filesystem::path& target) {
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    return tmp;
}

Status<ProjectFileError> write_file_atomically(const std::filesystem::path& target,
                                               std::string_view bytes) {
    std::filesystem::path parent = target.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec)
            return fail(ProjectFileError::io(ec.value()));
    }

    std::filesystem::path tmp = atomic_temp_path(target);
    // A fixed temporary name in a folder others may write to is an invitation
    // to plant a link there; removing whatever holds the name and creating the
    // file exclusively means we only ever write a file we just made.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT)
        return fail(ProjectFileError::io(errno));
    FileDescriptor fd(
        ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fail(ProjectFileError::io(errno));

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd.get(), data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(ProjectFileError::io(errno));
        }
        if (n == 0)
            return fail(ProjectFileError::io_text("failed to write whole buffer"));
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    while (::fsync(fd.get()) != 0) {
        if (errno != EINTR)
            return fail(ProjectFileError::io(errno));
    }
    if (int error = fd.close_checked(); error != 0)
        return fail(ProjectFileError::io(error));
    if (::rename(tmp.c_str(), target.c_str()) != 0)
        return fail(ProjectFileError::io(errno));
    return k_ok;
}

Result<std::string, ProjectFileError> read_whole_file(const std::filesystem::path& path) {
    // Not blocking on the open, and only a regular file read: a FIFO would
    // hang the caller and a device such as /dev/zero never ends.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return fail(ProjectFileError::io(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return fail(ProjectFileError::io(errno));
    if (!S_ISREG(info.st_mode))
        return fail(
            ProjectFileError::io_text("not a regular file (a folder, device, pipe or socket)"));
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
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

} // namespace orvella
