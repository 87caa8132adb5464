/*
 * Copies the input into a memfd whose descriptor number forms the path, so the path names these
 * bytes only until the destructor closes it.
 */
#include "memory_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace orvella::fuzzing {

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size) {
    fd_ = ::memfd_create("orvella-fuzz", MFD_CLOEXEC);
    if (fd_ < 0)
        std::abort();
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::abort();
        // A short write leaves a rest: 10 bytes with 4 taken go round again with 6.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    // Opening this name starts at offset 0, while fd_ itself is left after the last byte written.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
    ::close(fd_);
}

} // namespace orvella::fuzzing
