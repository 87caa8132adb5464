#pragma once
// The descriptor that core's own file writers and readers hold: closed on
// every early return, and closed with its error read where a lost close
// would lose data.

#include <cerrno>
#include <unistd.h>

namespace orvella {

/** Owns one file descriptor (or none, when negative) and closes it on
    destruction. */
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    /** Gives up ownership without closing. */
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    /** Closes now and reports the error of close itself: 0, or its error
        number. */
    int close_checked() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

} // namespace orvella
