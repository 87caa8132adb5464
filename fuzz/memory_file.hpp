#pragma once
// An anonymous in-memory file with a path, for fuzz entries whose code under
// test opens files by name: no disk, no name shared between runs.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace orvella::fuzzing {

class MemoryFile {
public:
    /** A regular file holding `size` bytes of `data`; aborts when the system
        cannot make one (the fuzz run is then pointless). */
    MemoryFile(const std::uint8_t* data, std::size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    /** A path that opens this file afresh ("/proc/self/fd/N"). */
    const std::filesystem::path& path() const noexcept { return path_; }
    int fd() const noexcept { return fd_; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

} // namespace orvella::fuzzing
