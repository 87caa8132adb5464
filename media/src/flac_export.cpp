/*
 * Encodes float audio as a FLAC stream in memory and writes the finished bytes to a path in one
 * go. encode_flac configures a libFLAC encoder, initialises it, feeds it quantized samples in
 * chunks and finishes it, in that order. The encoder answers through the write, seek and tell
 * callbacks, which share one MemoryStream reached through the client pointer. The path is touched
 * only after the stream is finished and its header adjusted, so a failed encoding creates no file
 * here.
 */
#include "export_encoders.hpp"
#include "file_descriptor.hpp"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvella::media {
namespace {

constexpr unsigned k_block_frames = 4096;
// Frames handed to the encoder per call; the stream is the same as with one
// call over the whole signal, without holding the whole signal as integers.
constexpr std::uint64_t k_feed_frames = 16 * k_block_frames;

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

// The encoded stream, in memory; the encoder seeks back at the end to write
// the final STREAMINFO (length, MD5 signature, frame sizes).
struct MemoryStream {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

// Writes at position, overwriting bytes already there and extending the buffer only for the part
// beyond its end. With 100 bytes held and position 90, a write of 20 replaces 10 bytes and grows
// the buffer to 110.
FLAC__StreamEncoderWriteStatus write_bytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                           size_t count, uint32_t, uint32_t, void* client) {
    auto& stream = *static_cast<MemoryStream*>(client);
    try {
        if (stream.position + count > stream.bytes.size())
            stream.bytes.resize(stream.position + count);
    } catch (...) {
        // An exception must not pass through the C frames of libFLAC, so a failed allocation
        // becomes a status that stops the encoder.
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    std::memcpy(stream.bytes.data() + stream.position, buffer, count);
    stream.position += count;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus seek_bytes(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                         void* client) {
    auto& stream = *static_cast<MemoryStream*>(client);
    // An offset equal to the size is accepted, as that is where the next append goes; one beyond
    // it would leave a gap of bytes never written.
    if (offset > stream.bytes.size())
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    stream.position = static_cast<std::size_t>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

// libFLAC refuses a seek callback without a tell callback; it asks here for the offsets it later
// seeks back to.
FLAC__StreamEncoderTellStatus tell_bytes(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                         void* client) {
    *offset = static_cast<const MemoryStream*>(client)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

MediaError flac_failed(const std::string& detail) {
    return MediaError::unsupported("FLAC encoding failed: " + detail);
}

// Init failures caused by the signal are reported as encoding failures; the
// ones caused by our fixed settings carry the encoder's text alone.
MediaError init_error(FLAC__StreamEncoderInitStatus status, const AudioData& audio, int bits) {
    switch (status) {
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_NUMBER_OF_CHANNELS:
        return flac_failed("FLAC takes 1 to 8 channels, not " +
                           std::to_string(audio.channels.size()));
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_BITS_PER_SAMPLE:
        return flac_failed("unsupported bits per sample: " + std::to_string(bits));
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_SAMPLE_RATE:
    case FLAC__STREAM_ENCODER_INIT_STATUS_NOT_STREAMABLE:
        return flac_failed("unsupported sample rate: " + std::to_string(audio.sample_rate) + " Hz");
    default:
        return MediaError::unsupported(FLAC__StreamEncoderInitStatusString[status]);
    }
}

} // namespace

Status<MediaError> encode_flac(const std::filesystem::path& path, const AudioData& audio, int bits,
                               DitherNoise* dither) {
    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    if (!encoder)
        return fail(flac_failed("out of memory"));
    FLAC__StreamEncoder* e = encoder.get();
    const auto channels = static_cast<std::uint32_t>(audio.channels.size());

    // Level 5 as the base, then every setting that defines our files.
    bool settings_ok =
        FLAC__stream_encoder_set_compression_level(e, 5) &&
        FLAC__stream_encoder_set_verify(e, false) &&
        FLAC__stream_encoder_set_channels(e, channels) &&
        FLAC__stream_encoder_set_bits_per_sample(e, static_cast<std::uint32_t>(bits)) &&
        FLAC__stream_encoder_set_sample_rate(e, audio.sample_rate) &&
        FLAC__stream_encoder_set_blocksize(e, k_block_frames) &&
        FLAC__stream_encoder_set_do_mid_side_stereo(e, true) &&
        FLAC__stream_encoder_set_loose_mid_side_stereo(e, false) &&
        FLAC__stream_encoder_set_apodization(e, "tukey(0.4)") &&
        FLAC__stream_encoder_set_max_lpc_order(e, 10) &&
        FLAC__stream_encoder_set_qlp_coeff_precision(e, 15) &&
        FLAC__stream_encoder_set_do_qlp_coeff_prec_search(e, false) &&
        FLAC__stream_encoder_set_do_exhaustive_model_search(e, false) &&
        FLAC__stream_encoder_set_min_residual_partition_order(e, 0) &&
        FLAC__stream_encoder_set_max_residual_partition_order(e, 4) &&
        FLAC__stream_encoder_set_total_samples_estimate(e, audio.frames);
    if (!settings_ok)
        return fail(MediaError::unsupported(FLAC__stream_encoder_get_resolved_state_string(e)));

    MemoryStream stream;
    const FLAC__StreamEncoderInitStatus init =
        FLAC__stream_encoder_init_stream(e, write_bytes, seek_bytes, tell_bytes, nullptr, &stream);
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        if (init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR)
            return fail(flac_failed(FLAC__stream_encoder_get_resolved_state_string(e)));
        return fail(init_error(init, audio, bits));
    }

    std::vector<FLAC__int32> interleaved;
    // At most one chunk is held: stereo reserves 65536 * 2 = 131072 integers, and shorter audio
    // just what it needs.
    interleaved.reserve(static_cast<std::size_t>(std::min(audio.frames, k_feed_frames) * channels));
    for (std::uint64_t start = 0; start < audio.frames; start += k_feed_frames) {
        // 150000 frames go in as 65536, 65536 and 18928; audio without frames skips the loop and
        // goes straight to finish.
        const std::uint64_t count = std::min(k_feed_frames, audio.frames - start);
        interleaved.clear();
        // Channels vary fastest, as the interleaved call expects, and with dither a value is drawn
        // for each sample in that order, so another loop order would change the output. Every
        // channel must hold at least audio.frames samples.
        for (std::uint64_t i = start; i < start + count; ++i) {
            for (const auto& channel : audio.channels)
                interleaved.push_back(
                    quantize_sample(channel[i], bits, dither ? dither->next_dither() : 0.0f));
        }
        if (!FLAC__stream_encoder_process_interleaved(e, interleaved.data(),
                                                      static_cast<std::uint32_t>(count)))
            return fail(flac_failed(FLAC__stream_encoder_get_resolved_state_string(e)));
    }
    // Encodes the last partial block and rewrites STREAMINFO, so the header may be patched only
    // after this call.
    if (!FLAC__stream_encoder_finish(e))
        return fail(flac_failed(FLAC__stream_encoder_get_resolved_state_string(e)));

    // STREAMINFO then declares 4096 as both the smallest and largest block,
    // although the last block is shorter: the fixed-block-size promise that
    // players rely on for seeking.
    std::vector<std::uint8_t>& bytes = stream.bytes;
    // The marker takes bytes 0 to 3 and the metadata block header 4 to 7; then come the smallest
    // block size in 8 and 9 and the largest in 10 and 11, both big-endian. Copying the second pair
    // over the first makes both 4096 (0x10 0x00). The MD5 signature covers the samples alone and
    // stays valid.
    if (bytes.size() >= 13 && std::memcmp(bytes.data(), "fLaC", 4) == 0) {
        bytes[8] = bytes[10];
        bytes[9] = bytes[11];
    }
    // [in place] write_replacing's fresh temporary file, never the export's own name.
    if (auto written = write_whole_file(path, bytes); !written)
        return fail(MediaError::io(std::move(written).error()));
    return k_ok;
}

} // namespace orvella::media
