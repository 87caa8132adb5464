/*
 * Serialises Peaks to a compact binary cache and reads it back. A 28-byte header is followed by
 * the levels in the order Peaks holds them, each with an 8-byte head and then its entries, channel
 * after channel. Header and head fields go through the little-endian helpers, while entries are
 * copied as raw memory. Writing encodes the whole file in memory before replacing the target;
 * reading loads it under a caller-given size limit and then decodes it, checking each length
 * before the bytes it covers are touched.
 */
#include <orvella/media/peak_file.hpp>

#include <orvella/core/atomic_file.hpp>

#include "file_descriptor.hpp"
#include "little_endian.hpp"

#include <bit>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::media {
namespace {

constexpr std::uint8_t k_magic[4] = { 'P', 'K', 'S', 'F' };
// The decoder accepts this number alone, so raising it with a layout change makes existing files
// get refused instead of misread.
constexpr std::uint32_t k_version = 2;
constexpr std::size_t k_header_bytes = 28;
constexpr std::size_t k_level_head_bytes = 8;
// Both directions copy this many bytes per entry straight from or into PeakEntry objects, so it
// has to match the size of that struct.
constexpr std::size_t k_entry_bytes = 16;

static_assert(std::endian::native == std::endian::little,
              "peak entries are copied as they lie in memory");

IoError format_error(std::string_view reason) {
    return { 0, "peak file: " + std::string(reason) };
}

// Assembles the value byte by byte, so the input needs no alignment. The bytes 01 02 00 00 give 1
// + 2 * 256 = 513.
std::uint32_t get_u32(const std::uint8_t* in) noexcept {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{ in[i] } << (8 * i);
    return value;
}

std::uint64_t get_u64(const std::uint8_t* in) noexcept {
    return std::uint64_t{ get_u32(in) } | (std::uint64_t{ get_u32(in + 4) } << 32);
}

void put_u64(std::uint8_t* out, std::uint64_t value) noexcept {
    put_u32(out, static_cast<std::uint32_t>(value));
    put_u32(out + 4, static_cast<std::uint32_t>(value >> 32));
}

// Saturates instead of wrapping: 2^32 + 1 becomes 0xFFFFFFFF, where a plain cast would give 1.
std::uint32_t narrow_u32(std::uint64_t value) noexcept {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

} // namespace

// Works in two passes: the first adds up the exact size, the second writes through a bare pointer
// without bounds checks. Both must derive `count` and `channels` the same way, or the second would
// run past the buffer.
std::vector<std::uint8_t> encode_peak_file(const Peaks& peaks) {
    const std::uint32_t channels = narrow_u32(peaks.channel_count);
    std::size_t size = k_header_bytes;
    for (const PeakLevel& level : peaks.levels) {
        // The first channel's length stands for the whole level; longer channels are cut to it and
        // shorter ones padded. With 2 channels and a count of 10 the level takes 8 + 2 * 10 * 16 =
        // 328 bytes.
        const std::size_t count = level.channels.empty() ? 0 : level.channels.front().size();
        size += k_level_head_bytes + std::size_t{ channels } * count * k_entry_bytes;
    }
    std::vector<std::uint8_t> bytes(size, 0);
    std::uint8_t* out = bytes.data();
    std::memcpy(out, k_magic, 4);
    put_u32(out + 4, k_version);
    put_u32(out + 8, channels);
    put_u32(out + 12, peaks.sample_rate);
    put_u32(out + 16, narrow_u32(peaks.levels.size()));
    put_u64(out + 20, peaks.frames);
    out += k_header_bytes;

    const PeakEntry empty{};
    for (const PeakLevel& level : peaks.levels) {
        const std::size_t count = level.channels.empty() ? 0 : level.channels.front().size();
        put_u32(out, level.block);
        put_u32(out + 4, narrow_u32(count));
        out += k_level_head_bytes;
        for (std::uint32_t c = 0; c < channels; ++c) {
            // Every channel fills `count` slots so the layout stays readable
            // even for hand-made peaks whose channels differ in length.
            for (std::size_t j = 0; j < count; ++j) {
                const bool have = c < level.channels.size() && j < level.channels[c].size();
                PeakEntry entry = have ? level.channels[c][j] : empty;
                // Cleared on a copy, so the caller's peaks stay as they are and a leftover value
                // here cannot make equal peaks encode differently.
                entry.spare = 0;
                std::memcpy(out, &entry, k_entry_bytes);
                out += k_entry_bytes;
            }
        }
    }
    return bytes;
}

// Checks run from the front of the file, each length test coming before the read that depends on
// it. Any failure drops the partly built result. Bytes after the last level are ignored.
Result<Peaks, IoError> decode_peak_file(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    const std::uint8_t* in = bytes.data();
    if (size < 4)
        return fail(format_error("truncated"));
    if (std::memcmp(in, k_magic, 4) != 0)
        return fail(format_error("bad magic"));
    if (size < 8)
        return fail(format_error("truncated"));
    if (get_u32(in + 4) != k_version)
        return fail(format_error("unsupported version"));
    if (size < k_header_bytes)
        return fail(format_error("truncated"));
    const std::uint32_t channels = get_u32(in + 8);
    const std::uint32_t level_count = get_u32(in + 16);
    // Tested before the reserve and resize calls below, so a corrupt header cannot ask for
    // arbitrarily many levels or channels.
    if (channels > k_peak_file_max_channels || level_count > k_peak_file_max_levels)
        return fail(format_error("implausible header"));

    Peaks peaks;
    peaks.channel_count = channels;
    peaks.sample_rate = get_u32(in + 12);
    peaks.frames = get_u64(in + 20);
    peaks.levels.reserve(level_count);
    std::size_t at = k_header_bytes;
    for (std::uint32_t l = 0; l < level_count; ++l) {
        // `at` never passes `size`, so the subtraction cannot wrap; adding an untrusted length to
        // `at` could.
        if (size - at < k_level_head_bytes)
            return fail(format_error("truncated"));
        const std::uint32_t block = get_u32(in + at);
        const std::uint32_t count = get_u32(in + at + 4);
        at += k_level_head_bytes;
        // A block of 0 would make every query divide by zero: such a file
        // (from a shared project, say) is refused and the peaks recomputed.
        if (block == 0)
            return fail(format_error("implausible header"));
        // Formed in 64 bits: 2 channels of 2^28 entries need 2^33 bytes, which would wrap to 0 in
        // 32 bits and pass the test below. The test also comes before the resize, so a false count
        // allocates nothing.
        const std::uint64_t needed = std::uint64_t{ channels } * count * k_entry_bytes;
        if (size - at < needed)
            return fail(format_error("truncated"));
        PeakLevel level;
        level.block = block;
        level.channels.resize(channels);
        for (std::uint32_t c = 0; c < channels; ++c) {
            std::vector<PeakEntry>& entries = level.channels[c];
            // An empty vector may hand out a null pointer, which memcpy must not be given even for
            // zero bytes. The channel stays present, with no entries.
            if (count == 0)
                continue;
            entries.resize(count);
            std::memcpy(entries.data(), in + at, std::size_t{ count } * k_entry_bytes);
            for (PeakEntry& entry : entries)
                entry.spare = 0;
            at += std::size_t{ count } * k_entry_bytes;
        }
        peaks.levels.push_back(std::move(level));
    }
    return peaks;
}

Status<IoError> write_peak_file(const Peaks& peaks, const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = encode_peak_file(peaks);
    // A cache that came with a project folder may be a link: it is replaced,
    // never written through.
    auto written = write_file_atomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written)
        return fail(IoError{ written.error().os_error, written.error().display() });
    return k_ok;
}

// Upper bound for the encoded size of peaks with one level per entry of k_peak_blocks, following
// the same layout as encode_peak_file.
std::uint64_t peak_file_max_bytes(std::uint64_t frames, std::uint64_t channels) noexcept {
    // Past 2^48 frames (years of audio) no bound is worth having, and below
    // it the sum cannot overflow.
    if (frames > (std::uint64_t{ 1 } << 48))
        return std::numeric_limits<std::uint64_t>::max();
    // The decoder refuses more channels than this, so a larger count need not raise the bound.
    channels = std::min<std::uint64_t>(channels, k_peak_file_max_channels);
    std::uint64_t bytes = k_header_bytes;
    // Rounds up, as a partly filled last block has an entry too: 1000 frames in blocks of 256 give
    // 1255 / 256 = 4 entries.
    for (const std::uint32_t block : k_peak_blocks)
        bytes += k_level_head_bytes + channels * ((frames + block - 1) / block) * k_entry_bytes;
    return bytes;
}

Result<Peaks, IoError> read_peak_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // A peak file comes with a project folder from anywhere: a FIFO under its
    // name would hold the loader thread for good, and a sparse one claim more
    // than the machine's memory.
    auto text = read_whole_file(path, max_bytes);
    if (!text)
        return fail(IoError{ text.error().os_error, text.error().display() });
    // Refers into `text`, which outlives the decoding; the decoder copies the entries out, so the
    // result keeps no pointer into it.
    const std::string& bytes = *text;
    return decode_peak_file(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace orvella::media
