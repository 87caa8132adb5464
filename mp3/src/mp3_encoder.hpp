#pragma once
/** The MP3 encoder behind orvella-mp3: interleaved stereo 16-bit PCM in, a
    whole MP3 stream out, with fixed settings (320 kbit/s, plain stereo).

    Lives only in the orvella-mp3 program, the one place the encoder library
    is linked. Whole buffers in and out; no streaming.  [any] */

#include <orvella/core/result.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::mp3 {

enum class StereoMode { Stereo, JointStereo, DualChannel, Mono };

struct Mp3EncoderConfig {
    std::uint32_t sample_rate_hz = 44100;
    std::uint32_t bit_rate_kbps = 320;
    std::uint16_t channels = 2;
    StereoMode stereo_mode = StereoMode::Stereo;
    bool copyright = false;
    bool original = true;
};

/** The settings orvella-mp3 uses for `sample_rate_hz`.  [any] */
Mp3EncoderConfig program_config(std::uint32_t sample_rate_hz) noexcept;

/** The refusal text for settings the encoder cannot honour (a rate outside
    the MPEG rates, or a bit rate its MPEG version lacks), if any.  [any] */
std::optional<std::string> check_config(const Mp3EncoderConfig& config);

/** Encodes interleaved samples (left first) into a whole MP3 stream. The
    settings are checked first, then frames of 1152 samples per channel are
    encoded, the last completed with silence. An odd sample count gives the
    last left sample a silent partner. Errors are the encoder's texts.  [any] */
Result<std::vector<std::uint8_t>, std::string>
encode_mp3_stream(const Mp3EncoderConfig& config, std::span<const std::int16_t> interleaved);

/** RATE as the program takes it: decimal digits with an optional leading
    '+', 0 to 4294967295, nothing else.  [any] */
std::optional<std::uint32_t> parse_rate_argument(std::string_view text) noexcept;

/** Little-endian bytes to samples; a trailing odd byte is dropped.  [any] */
std::vector<std::int16_t> samples_from_bytes(std::span<const std::uint8_t> bytes);

} // namespace orvella::mp3
