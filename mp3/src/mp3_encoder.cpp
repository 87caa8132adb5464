/*
 * Turns interleaved 16-bit samples into a complete MP3 stream held in memory, using LAME. The
 * helpers prepare its input: one parses the rate, one builds the configuration and one turns raw
 * bytes into samples. Encoding first refuses unsuitable settings, then configures LAME, splits the
 * channels, encodes in chunks and flushes. Failures come back as text, or as an empty optional
 * from the rate parser.
 */
#include "mp3_encoder.hpp"

#include <lame/lame.h>

#include <charconv>
#include <memory>

namespace orvella::mp3 {
namespace {

// Lets a unique_ptr own the encoder, so every early return in the encode function closes it.
struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

// Highest bit rate each MPEG version offers in layer III.
constexpr std::uint32_t k_mpeg2_max_kbps = 160;
constexpr std::uint32_t k_mpeg25_max_kbps = 64;

MPEG_mode lame_mode(StereoMode mode) {
    switch (mode) {
    case StereoMode::Stereo:
        return STEREO;
    case StereoMode::JointStereo:
        return JOINT_STEREO;
    case StereoMode::DualChannel:
        return DUAL_CHANNEL;
    case StereoMode::Mono:
        return MONO;
    }
    // Reached only by a value outside the enumerators, which is treated as plain stereo.
    return STEREO;
}

} // namespace

Mp3EncoderConfig program_config(std::uint32_t sample_rate_hz) noexcept {
    Mp3EncoderConfig config;
    config.sample_rate_hz = sample_rate_hz;
    return config;
}

// An empty result means the settings are accepted; otherwise it holds the message for the user.
std::optional<std::string> check_config(const Mp3EncoderConfig& config) {
    const std::uint32_t rate = config.sample_rate_hz;
    const std::uint32_t kbps = config.bit_rate_kbps;
    auto incompatible = [&](const std::string& limit) {
        return "Configuration error: Incompatible sample rate (" + std::to_string(rate) +
               " Hz) and bitrate (" + std::to_string(kbps) + " kbps) combination: " + limit;
    };
    // The rate picks the MPEG version and with it the bit rate limit: 22050 Hz at 160 kbps passes,
    // at 192 it is refused. The top three rates have no limit here, leaving odd bit rates to
    // lame_init_params().
    switch (rate) {
    case 32000:
    case 44100:
    case 48000:
        return std::nullopt;
    case 16000:
    case 22050:
    case 24000:
        if (kbps > k_mpeg2_max_kbps)
            return incompatible("MPEG-2 (" + std::to_string(rate) +
                                "Hz) only supports bitrates up to 160 kbps");
        return std::nullopt;
    case 8000:
    case 11025:
    case 12000:
        if (kbps > k_mpeg25_max_kbps)
            return incompatible("MPEG-2.5 (" + std::to_string(rate) +
                                "Hz) only supports bitrates up to 64 kbps");
        return std::nullopt;
    default:
        return "Configuration error: Unsupported sample rate: " + std::to_string(rate) + " Hz";
    }
}

Result<std::vector<std::uint8_t>, std::string>
encode_mp3_stream(const Mp3EncoderConfig& config, std::span<const std::int16_t> interleaved) {
    if (auto refused = check_config(config))
        return fail(std::move(*refused));
    if (interleaved.empty())
        return fail(std::string("Input data error: Empty input data provided"));

    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame)
        return fail(std::string("Encoder error: cannot create the encoder"));
    lame_global_flags* gf = lame.get();
    lame_set_num_channels(gf, config.channels);
    lame_set_in_samplerate(gf, static_cast<int>(config.sample_rate_hz));
    // Set equal to the input rate so that LAME does not choose an output rate itself and resample.
    lame_set_out_samplerate(gf, static_cast<int>(config.sample_rate_hz));
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, static_cast<int>(config.bit_rate_kbps));
    lame_set_mode(gf, lame_mode(config.stereo_mode));
    lame_set_copyright(gf, config.copyright ? 1 : 0);
    lame_set_original(gf, config.original ? 1 : 0);
    lame_set_emphasis(gf, 0);
    // The stream is exactly the audio frames: no Xing/Info header frame, no ID3.
    lame_set_bWriteVbrTag(gf, 0);
    id3tag_init(gf);
    lame_set_write_id3tag_automatic(gf, 0);
    // Must come after all the settings above, which it checks and puts into effect, and before the
    // first encode call.
    if (lame_init_params(gf) < 0)
        return fail(std::string("Configuration error: the encoder refused the settings"));

    // Rounds up for an odd sample count: five samples make three frames, and the last right sample
    // stays 0.
    const std::size_t frames = (interleaved.size() + 1) / 2;
    std::vector<std::int16_t> left(frames, 0);
    std::vector<std::int16_t> right(frames, 0);
    for (std::size_t i = 0; i < interleaved.size(); ++i)
        (i % 2 == 0 ? left : right)[i / 2] = interleaved[i];

    // Worst case from the encoder's documentation: 1.25 × samples + 7200.
    std::vector<std::uint8_t> stream(frames + frames / 4 + 7200);
    std::size_t used = 0;
    // Bounds the samples per call to 73728 for each channel, which always fits the int LAME takes.
    constexpr std::size_t k_chunk = 1152 * 64;
    for (std::size_t start = 0; start < frames; start += k_chunk) {
        const std::size_t count = std::min(k_chunk, frames - start);
        const int made = lame_encode_buffer(gf, left.data() + start, right.data() + start,
                                            static_cast<int>(count), stream.data() + used,
                                            static_cast<int>(stream.size() - used));
        if (made < 0)
            return fail("Encoding error: the encoder failed (" + std::to_string(made) + ")");
        // A call may return 0 while LAME holds samples back, so the offset advances by the bytes
        // really written.
        used += static_cast<std::size_t>(made);
    }
    // Keeps the bytes made so far and leaves 7200 for the flush, which writes out what LAME still
    // holds; the last resize trims the rest.
    stream.resize(used + 7200);
    const int flushed =
        lame_encode_flush(gf, stream.data() + used, static_cast<int>(stream.size() - used));
    if (flushed < 0)
        return fail("Encoding error: the encoder failed (" + std::to_string(flushed) + ")");
    stream.resize(used + static_cast<std::size_t>(flushed));
    return stream;
}

// Accepts one leading plus, so "+44100" gives 44100, while "+", "-1" and "44100 " give nothing.
// Whether the rate is usable is left to check_config().
std::optional<std::uint32_t> parse_rate_argument(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Catches numbers too large for 32 bits, such as 4294967296, which pass the digit check.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads the low byte first: 0x34, 0x12 becomes 0x1234, and 0xFF, 0xFF becomes -1. An odd last byte
// is dropped by the division.
std::vector<std::int16_t> samples_from_bytes(std::span<const std::uint8_t> bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return samples;
}

} // namespace orvella::mp3
