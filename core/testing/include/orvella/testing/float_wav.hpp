#pragma once
// Mono 32-bit float WAV files laid out byte for byte as other programs
// write them: the chunks before the samples decide where the samples start,
// rarely at a multiple of four bytes. Test support only.  [any]

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace orvella::testing {

enum class FloatWavLayout : std::uint8_t {
    Sox,    ///< an 18-byte format chunk and a fact chunk: samples at byte 58
    Ffmpeg, ///< the extensible format, a fact chunk and an INFO list: samples at byte 114
};

/** Appends `value` little-endian, as RIFF files hold their numbers. */
void put_le16(std::vector<std::uint8_t>& bytes, std::uint16_t value);
void put_le32(std::vector<std::uint8_t>& bytes, std::uint32_t value);

/** Writes `samples` at `rate` as a file of `layout`; false when it cannot
    be written. */
bool write_float_wav(const std::filesystem::path& path, std::span<const float> samples, std::uint32_t rate,
                     FloatWavLayout layout);

} // namespace orvella::testing
