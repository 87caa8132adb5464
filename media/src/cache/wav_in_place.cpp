#include <orvella/media/wav_in_place.hpp>

#include "cache/mapped_audio.hpp"
#include "file_descriptor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::media {
namespace {

// The rates the decoder takes; a file outside them is refused there.
constexpr std::uint32_t k_min_rate = 1000;
constexpr std::uint32_t k_max_rate = 1536000;
// Chunks looked at before the data chunk; a file with more is decoded.
constexpr int k_max_chunks = 64;
constexpr std::uint16_t k_format_float = 3;
constexpr std::uint16_t k_format_extensible = 0xFFFE;
// The tail of the extensible format's sub-format GUID shared by every
// format tag (KSDATAFORMAT_SUBTYPE_*).
constexpr std::uint8_t k_guid_tail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

std::uint16_t u16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
std::uint32_t u32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

bool read_at(int fd, void* out, std::size_t bytes, std::uint64_t offset) {
    auto* at = static_cast<std::uint8_t*>(out);
    while (bytes > 0) {
        // [streams] ranges of a large media file.
        const ssize_t n = ::pread(fd, at, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool is_mono_float(const std::uint8_t* fmt, std::uint32_t size, std::uint32_t& rate) {
    if (size < 16)
        return false;
    std::uint16_t tag = u16(fmt);
    if (tag == k_format_extensible) {
        if (size < 40 || u16(fmt + 16) < 22)
            return false;
        if (std::memcmp(fmt + 26, k_guid_tail, sizeof k_guid_tail) != 0)
            return false;
        tag = u16(fmt + 24);
    }
    rate = u32(fmt + 4);
    return tag == k_format_float && u16(fmt + 2) == 1 && u16(fmt + 12) == 4 && u16(fmt + 14) == 32 &&
           rate >= k_min_rate && rate <= k_max_rate;
}

/** Where the samples of a qualifying file lie: byte offset and frame count. */
struct SampleSpan {
    std::uint64_t offset = 0;
    std::uint64_t frames = 0;
    std::uint32_t rate = 0;
};

std::optional<SampleSpan> find_samples(int fd, std::uint64_t file_bytes) {
    std::uint8_t riff[12];
    if (file_bytes < 12 || !read_at(fd, riff, sizeof riff, 0) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<std::uint32_t> rate;
    std::uint64_t at = 12;
    for (int i = 0; i < k_max_chunks && at + 8 <= file_bytes; ++i) {
        std::uint8_t head[8];
        if (!read_at(fd, head, sizeof head, at))
            return std::nullopt;
        const std::uint32_t size = u32(head + 4);
        const std::uint64_t body = at + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            std::uint8_t fmt[40] = {};
            const std::uint32_t wanted = std::min<std::uint32_t>(size, sizeof fmt);
            std::uint32_t r = 0;
            if (rate || body + size > file_bytes || !read_at(fd, fmt, wanted, body) || !is_mono_float(fmt, size, r))
                return std::nullopt;
            rate = r;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The samples may start at any byte (sox writes them at byte 58,
            // FFmpeg at 114): the record's channel reads them by value.
            if (!rate || size == 0 || size % 4 != 0 || body + size > file_bytes)
                return std::nullopt;
            return SampleSpan{ body, size / 4, *rate };
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

MediaResult<std::optional<AudioData>> map_wav_in_place(const std::filesystem::path& path) {
    auto opened = open_regular_file(path, O_RDONLY);
    if (!opened)
        return fail(MediaError::io(std::move(opened).error()));
    const int fd = opened->get();
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(MediaError::io(IoError::from_errno(errno)));
    const auto file_bytes = static_cast<std::uint64_t>(info.st_size);
    const auto span = find_samples(fd, file_bytes);
    if (!span)
        return std::optional<AudioData>{};
    // [streams] a mapping of a WAV file whose samples are read as they play.
    void* base = ::mmap(nullptr, file_bytes, PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        IoError error = IoError::from_errno(errno);
        error.message = "cannot map " + path.string() + ": " + error.message;
        return fail(MediaError::io(std::move(error)));
    }
    auto mapping = std::make_shared<MappedAudio>(base, file_bytes, span->offset, span->frames, 1, span->frames,
                                                 path.string());
    // Unguarded, a file cut short under us would end the process: decode
    // that one instead.
    if (!mapping->guarded())
        return std::optional<AudioData>{};
    ChannelList channels;
    channels.push_back(mapping->channel(0));
    return std::optional<AudioData>(AudioData::view(std::move(channels), span->frames, span->rate, std::move(mapping)));
}

} // namespace orvella::media
