/*
 * Makes a file of a given size with text only at its two ends, leaving a hole between them that
 * takes no disk space where the file system supports it.
 */
#include "orvella/testing/sparse_file.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace orvella::testing {

namespace {

bool write_at(int fd, std::string_view text, std::uint64_t offset) {
    return ::pwrite(fd, text.data(), text.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(text.size());
}

} // namespace

bool make_sparse(const std::filesystem::path& path, std::uint64_t bytes, std::string_view head,
                 std::string_view tail) {
    // Subtracting cannot wrap as a sum could: for 10 bytes, a head of 6 leaves 4, so a tail of 5
    // is refused.
    if (head.size() > bytes || tail.size() > bytes - head.size())
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool made = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0 && write_at(fd, head, 0) &&
                      write_at(fd, tail, bytes - tail.size());
    return ::close(fd) == 0 && made;
}

} // namespace orvella::testing
