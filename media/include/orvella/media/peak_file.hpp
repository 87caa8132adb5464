#pragma once
/** The peak cache file: Peaks stored as one little-endian binary record, so a
    file that was loaded before needs neither decoding nor scanning again.

    Header "PKSF", version 2, channels, sample rate, level count, frame count
    (28 bytes); then per level its block, its entry count per channel and the
    16-byte entries channel after channel. Where cache files live and when one
    is stale is the media pool's business.  [worker] */

#include <orvella/media/media_error.hpp>
#include <orvella/media/peaks.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace orvella::media {

/** Limits the reader accepts; a header beyond them is implausible. */
inline constexpr std::uint32_t k_peak_file_max_channels = 1024;
inline constexpr std::uint32_t k_peak_file_max_levels = 16;

/** The whole file as bytes.  [any] */
std::vector<std::uint8_t> encode_peak_file(const Peaks& peaks);

/** Decodes file bytes; a format error is "peak file: {}" with "truncated",
    "bad magic", "unsupported version" or "implausible header". No partial
    Peaks are ever returned.  [any] */
Result<Peaks, IoError> decode_peak_file(std::span<const std::uint8_t> bytes);

/** Writes the file through core's write_file_atomically: beside its name,
    then renamed over it (a link under the name is replaced, never written
    through), creating missing parent folders first.  [worker] */
Status<IoError> write_peak_file(const Peaks& peaks, const std::filesystem::path& path);

/** The size of the peak file of audio of `frames` frames and `channels`
    channels (the channels capped at k_peak_file_max_channels): a file past it
    does not describe that audio, so a reader need hold no more.  [any] */
std::uint64_t peak_file_max_bytes(std::uint64_t frames, std::uint64_t channels) noexcept;

/** Reads and decodes the whole file, refusing a file of more than
    `max_bytes` (peak_file_max_bytes of the audio it is for) or one that is
    not a regular file; the system's error when it cannot be read.  [worker] */
Result<Peaks, IoError> read_peak_file(const std::filesystem::path& path, std::uint64_t max_bytes);

} // namespace orvella::media
