#include "orvella/core/file_copy.hpp"

#include "orvella/core/atomic_file.hpp"

#include "file_descriptor.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

std::error_code system_error(int number) {
    return { number, std::generic_category() };
}

} // namespace

WriteOutcome write_all(int fd, std::span<const std::byte> bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return { system_error(errno), false };
        }
        if (n == 0) // took nothing and gave no reason
            return { std::make_error_code(std::errc::io_error), true };
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code copy_file_bytes(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool replace) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0)
        return system_error(errno);
    struct stat source {};
    if (::fstat(in.get(), &source) != 0)
        return system_error(errno);
    if (!S_ISREG(source.st_mode))
        return std::make_error_code(std::errc::not_supported);

    // The name itself is looked at, not what a link there points at: a link
    // is replaced by the copy and never written through.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        // Removing the target would lose the source when both are one file.
        if (!replace || (existing.st_dev == source.st_dev && existing.st_ino == source.st_ino))
            return std::make_error_code(std::errc::file_exists);
        if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
            return std::make_error_code(std::errc::not_supported);
        if (::unlink(to.c_str()) != 0 && errno != ENOENT)
            return system_error(errno);
    } else if (errno != ENOENT) {
        return system_error(errno);
    }

    const mode_t mode = source.st_mode & 07777;
    FileDescriptor out(create_new_file(to, mode));
    if (out.get() < 0)
        return system_error(errno);
    if (::fchmod(out.get(), mode) != 0)
        return system_error(errno);

    char buffer[1 << 16];
    for (;;) {
        // [streams] a copy, piece by piece.
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return system_error(errno);
        }
        if (n == 0)
            break;
        const auto chunk = std::as_bytes(std::span(buffer, static_cast<std::size_t>(n)));
        if (const WriteOutcome wrote = write_all(out.get(), chunk); wrote.error)
            return wrote.error;
    }
    if (const int error = out.close_checked(); error != 0)
        return system_error(error);
    return {};
}

Status<ProjectFileError> copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (auto checked = check_write_target(to); !checked)
        return fail(checked.error().about(to));
    // The temporary name is the copy's own: whatever holds it goes first (a
    // folder cannot, and is refused by the copy).
    const std::filesystem::path temporary = atomic_temp_path(to);
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT && errno != EISDIR)
        return fail(ProjectFileError::io(errno).about(temporary));
    if (const std::error_code error = copy_file_bytes(from, temporary, false)) {
        // A temporary name that is the source itself (file_exists) is left be.
        if (error != std::errc::file_exists)
            ::unlink(temporary.c_str());
        return fail(ProjectFileError::io(error.value()).about(error == std::errc::file_exists ? temporary : to));
    }
    // [in place] the copy's own temporary file, made afresh, takes the name whole.
    if (::rename(temporary.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(ProjectFileError::io(error).about(to));
    }
    return k_ok;
}

namespace {

/** Reads up to `size` bytes, fewer only at the end of the file.  */
ssize_t read_piece(int fd, char* out, std::size_t size) noexcept {
    std::size_t got = 0;
    while (got < size) {
        // [streams] a comparison, piece by piece.
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

Result<bool, ProjectFileError> same_file_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    FileDescriptor fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fa.get() < 0)
        return fail(ProjectFileError::io(errno));
    FileDescriptor fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fb.get() < 0)
        return fail(ProjectFileError::io(errno));
    struct stat sa {}, sb {};
    if (::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0)
        return fail(ProjectFileError::io(errno));
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode))
        return fail(ProjectFileError::io_text(std::string(k_not_a_regular_file)));
    if (sa.st_size != sb.st_size)
        return false;
    char piece_a[1 << 15];
    char piece_b[1 << 15];
    for (;;) {
        const ssize_t na = read_piece(fa.get(), piece_a, sizeof piece_a);
        const ssize_t nb = read_piece(fb.get(), piece_b, sizeof piece_b);
        if (na < 0 || nb < 0)
            return fail(ProjectFileError::io(errno));
        if (na != nb || std::memcmp(piece_a, piece_b, static_cast<std::size_t>(na)) != 0)
            return false;
        if (na == 0)
            return true;
    }
}

} // namespace orvella
