#include "orvella/core/file_copy.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

std::error_code system_error(int number) {
    return { number, std::generic_category() };
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::error_code write_all(int fd, const char* data, std::size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return system_error(errno);
        }
        if (n == 0) // took nothing and gave no reason
            return std::make_error_code(std::errc::io_error);
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace

std::error_code copy_file_bytes(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool replace) {
    Descriptor in;
    in.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in.fd < 0)
        return system_error(errno);
    struct stat source {};
    if (::fstat(in.fd, &source) != 0)
        return system_error(errno);
    if (!S_ISREG(source.st_mode))
        return std::make_error_code(std::errc::not_supported);

    struct stat existing {};
    if (::stat(to.c_str(), &existing) == 0) {
        // Truncating the target would empty the source when both are one file.
        if (!replace || (existing.st_dev == source.st_dev && existing.st_ino == source.st_ino))
            return std::make_error_code(std::errc::file_exists);
        if (!S_ISREG(existing.st_mode))
            return std::make_error_code(std::errc::not_supported);
    } else if (errno != ENOENT) {
        return system_error(errno);
    }

    const mode_t mode = source.st_mode & 07777;
    Descriptor out;
    out.fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), mode);
    if (out.fd < 0)
        return system_error(errno);
    if (::fchmod(out.fd, mode) != 0)
        return system_error(errno);

    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return system_error(errno);
        }
        if (n == 0)
            break;
        if (auto error = write_all(out.fd, buffer, static_cast<std::size_t>(n)))
            return error;
    }
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        return system_error(errno);
    return {};
}

} // namespace orvella
