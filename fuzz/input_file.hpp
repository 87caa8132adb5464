#pragma once
// The fuzz input as a file of its own, for entries whose code under test
// opens files by name: a regular file in a private temporary folder, named
// as any file of a folder is. A name behind a link (such as
// /proc/self/fd/N) would be refused by every reader that follows no link,
// and the input never read.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace orvella::fuzzing {

class InputFile {
public:
    /** A regular file holding `size` bytes of `data`, opened for reading
        back; aborts when the system cannot make one (the fuzz run is then
        pointless). */
    InputFile(const std::uint8_t* data, std::size_t size);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /** The file's path: a file of its folder, no link on the way. */
    const std::filesystem::path& path() const noexcept { return path_; }
    /** A descriptor of the file as made, to read it back after the call. */
    int fd() const noexcept { return fd_; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

} // namespace orvella::fuzzing
