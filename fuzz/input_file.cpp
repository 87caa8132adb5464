#include "input_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace orvella::fuzzing {
namespace {

/** The process's own folder, made once and removed when it ends. */
const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvella-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    static const struct Remover {
        ~Remover() {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        }
    } remover;
    return made;
}

} // namespace

InputFile::InputFile(const std::uint8_t* data, std::size_t size) {
    // An entry may hold two at once: each has a name of its own.
    static unsigned made = 0;
    path_ = folder() / ("input-" + std::to_string(made++));
    ::unlink(path_.c_str());
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        std::abort();
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::abort();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

InputFile::~InputFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
}

} // namespace orvella::fuzzing
