#include <orvella/media/wav_writer.hpp>

#include "file_descriptor.hpp"

#include "orvella/core/atomic_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::media {

namespace {

Status<IoError> read_exact(int fd, std::uint8_t* out, std::size_t count) {
    while (count > 0) {
        // [streams] a header's fields, a few bytes at a time.
        const ssize_t n = ::read(fd, out, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(IoError::from_errno(errno));
        }
        if (n == 0)
            return fail(IoError::unexpected_eof());
        out += n;
        count -= static_cast<std::size_t>(n);
    }
    return k_ok;
}

} // namespace

Result<RepairedTake, IoError> repair_recording_take(const std::filesystem::path& path) {
    // A take path comes from a project folder made elsewhere: a FIFO or
    // device there must not hang the load, and a link must not have the file
    // it points at rewritten.
    auto opened = open_in_place(path);
    if (!opened)
        return fail(opened.error().os_error != 0 ? IoError::from_errno(opened.error().os_error)
                                                 : IoError{ EINVAL, opened.error().display() });
    FileDescriptor file(*opened);
    const int fd = file.get();

    std::uint8_t header[44];
    if (auto r = read_exact(fd, header, sizeof header); !r)
        return fail(std::move(r).error());
    // Only our own layout is mended; anything else is left exactly as it was.
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(header + 36, "data", 4) != 0)
        return fail(IoError{ EINVAL, "not a WAV file from a recording" });

    RepairedTake repaired;
    repaired.channels = static_cast<std::uint16_t>(header[22] | (header[23] << 8));
    repaired.rate = std::uint32_t{ header[24] } | (std::uint32_t{ header[25] } << 8) |
                    (std::uint32_t{ header[26] } << 16) | (std::uint32_t{ header[27] } << 24);
    std::uint64_t block_align = std::uint64_t{ header[32] } | (std::uint64_t{ header[33] } << 8);
    if (block_align == 0)
        block_align = 1;

    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(IoError::from_errno(errno));
    const auto length = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 44));
    const std::uint64_t frames = (length - 44) / block_align;
    const std::uint64_t audio_bytes = frames * block_align;
    const std::uint64_t data = std::min(audio_bytes, k_wav_max_data_bytes);

    if (auto w = write_u32_le_at(fd, 4, static_cast<std::uint32_t>(data + 36)); !w)
        return fail(std::move(w).error());
    if (auto w = write_u32_le_at(fd, 40, static_cast<std::uint32_t>(data)); !w)
        return fail(std::move(w).error());
    // Only the trailing partial frame is cut. A take longer than the header can
    // state keeps all of its audio: the recording is worth more than the size
    // field, and the frame count returned covers every whole frame.
    while (::ftruncate(fd, static_cast<off_t>(44 + audio_bytes)) != 0) {
        if (errno != EINTR)
            return fail(IoError::from_errno(errno));
    }
    if (auto synced = sync_file(fd); !synced)
        return fail(std::move(synced).error());
    if (::close(file.release()) != 0)
        return fail(IoError::from_errno(errno));
    repaired.frames = frames;
    return repaired;
}

Result<std::uint64_t, IoError> repair_recording_wav(const std::filesystem::path& path) {
    auto repaired = repair_recording_take(path);
    if (!repaired)
        return fail(std::move(repaired).error());
    return repaired->frames;
}

} // namespace orvella::media
