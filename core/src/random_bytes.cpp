/*
 * Fills a vector with random bytes from the kernel, looping until the full count has arrived
 * because one call may deliver less. It asks getrandom first and turns to the random device only
 * when the kernel lacks that call. Failures come back as the system's text for the error code, and
 * a count of 0 yields an empty vector without any system call.
 */
#include "orvella/core/random_bytes.hpp"

#include <cerrno>
#include <system_error>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace orvella {
namespace {

std::string error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

/** The fallback of kernels older than getrandom. */
Status<> read_random_device(std::uint8_t* out, std::size_t count) {
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error_text(errno));
    std::size_t filled = 0;
    while (filled < count) {
        // [streams] the random device, as many bytes as asked.
        const ssize_t got = ::read(fd, out + filled, count - filled);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes sets no errno, so it is reported as EIO instead of looping forever.
        // The code is saved before close, which may overwrite errno.
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            ::close(fd);
            return fail(error_text(error));
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return k_ok;
}

} // namespace

Result<std::vector<std::uint8_t>> random_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == ENOSYS) {
            // The fallback fills only what is still missing, after the bytes already received.
            if (auto read = read_random_device(bytes.data() + filled, count - filled); !read)
                return fail(read.error().message);
            return bytes;
        }
        if (got < 0)
            return fail(error_text(errno));
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace orvella
