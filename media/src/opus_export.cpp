/*
 * Encodes audio as an Ogg Opus stream in memory and writes it to a path in one go. encode_opus
 * brings the input to 48 kHz, sends the two header packets through OggWriter, then cuts the audio
 * into 20 ms packets whose granule positions tell a player where the sound ends. OggWriter numbers
 * the packets and gathers the closed pages, so packets must be added in stream order. The path is
 * touched only after the last page is flushed.
 */
#include "export_encoders.hpp"
#include "file_descriptor.hpp"
#include "little_endian.hpp"

#include <orvella/media/resample.hpp>

#include <ogg/ogg.h>
#include <opus/opus.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::media {
namespace {

constexpr std::uint32_t k_opus_rate_hz = 48000;
constexpr int k_packet_frames = 960; // 20 ms
// Used both in the header and in the total length; the two must agree, or the end of the audio
// shifts. 312 frames are 6.5 ms at 48 kHz.
constexpr std::uint64_t k_pre_skip_frames = 312;
constexpr int k_bit_rate = 192000;
constexpr std::size_t k_max_packet_bytes = 4000;
constexpr long k_serial = 0x51110001;

struct OpusDeleter {
    void operator()(OpusEncoder* encoder) const { opus_encoder_destroy(encoder); }
};

MediaError opus_failed(int code) {
    return MediaError::unsupported(std::string("Opus encoding failed: ") + opus_strerror(code));
}

// Owns the Ogg stream state and collects finished pages into one buffer.
class OggWriter {
public:
    OggWriter() { ogg_stream_init(&stream_, k_serial); }
    ~OggWriter() { ogg_stream_clear(&stream_); }
    OggWriter(const OggWriter&) = delete;
    OggWriter& operator=(const OggWriter&) = delete;

    void add(unsigned char* data, std::size_t size, std::int64_t granule, bool first, bool last) {
        ogg_packet packet{};
        packet.packet = data;
        packet.bytes = static_cast<long>(size);
        packet.b_o_s = first ? 1 : 0;
        packet.e_o_s = last ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = packet_number_++;
        // libogg copies the packet data here, so the caller may reuse its buffer for the next
        // packet.
        ogg_stream_packetin(&stream_, &packet);
        // A page closes only when its 255 lacing values are used up; the
        // headers and the end of the stream are flushed explicitly.
        ogg_page page;
        while (ogg_stream_pageout_fill(&stream_, &page, INT_MAX) != 0)
            append(page);
    }

    void flush() {
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0)
            append(page);
    }

    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    void append(const ogg_page& page) {
        // A page points into buffers of the stream state that later calls reuse, so its bytes are
        // copied at once.
        bytes_.insert(bytes_.end(), page.header, page.header + page.header_len);
        bytes_.insert(bytes_.end(), page.body, page.body + page.body_len);
    }

    ogg_stream_state stream_{};
    std::int64_t packet_number_ = 0;
    std::vector<std::uint8_t> bytes_;
};

} // namespace

Status<MediaError> encode_opus(const std::filesystem::path& path, const AudioData& input) {
    // Kept from before resampling, because the header names the source's rate; Opus itself runs at
    // 48 kHz either way.
    const std::uint32_t input_rate_hz = input.sample_rate;
    std::optional<AudioData> converted;
    if (input.sample_rate != k_opus_rate_hz) {
        auto resampled = resample(input, k_opus_rate_hz);
        if (!resampled)
            return fail(std::move(resampled).error());
        converted.emplace(std::move(resampled).value());
    }
    const AudioData& audio = converted ? *converted : input;

    // Further channels are dropped; no channels at all becomes mono silence.
    const int channels = static_cast<int>(std::clamp<std::size_t>(audio.channels.size(), 1, 2));
    int error = OPUS_OK;
    std::unique_ptr<OpusEncoder, OpusDeleter> encoder(opus_encoder_create(
        static_cast<opus_int32>(k_opus_rate_hz), channels, OPUS_APPLICATION_AUDIO, &error));
    if (error != OPUS_OK || !encoder)
        return fail(opus_failed(error != OPUS_OK ? error : OPUS_ALLOC_FAIL));
    if (const int set = opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(k_bit_rate));
        set != OPUS_OK)
        return fail(opus_failed(set));

    OggWriter ogg;
    unsigned char head[19];
    std::memcpy(head, "OpusHead", 8);
    head[8] = 1;
    head[9] = static_cast<unsigned char>(channels);
    // Little-endian, like the other multi-byte fields of both headers: 312 is 0x0138 and is stored
    // as 0x38 0x01.
    put_u16(head + 10, static_cast<std::uint16_t>(k_pre_skip_frames));
    put_u32(head + 12, input_rate_hz);
    put_u16(head + 16, 0);
    head[18] = 0;
    ogg.add(head, sizeof head, 0, true, false);
    // The identification header must stand alone on the first page, and audio must begin on a new
    // page after the tags, so each header is flushed before the next packet.
    ogg.flush();

    unsigned char tags[23];
    std::memcpy(tags, "OpusTags", 8);
    put_u32(tags + 8, 7);
    std::memcpy(tags + 12, "Orvella", 7);
    put_u32(tags + 19, 0);
    ogg.add(tags, sizeof tags, 0, false, false);
    ogg.flush();

    // The pre-skip frames are encoded on top of the audio so that a player,
    // after dropping them, ends exactly at the audio's last frame.
    const std::uint64_t total = audio.frames + k_pre_skip_frames;
    // Rounds up: 48000 frames give a total of 48312 and so 51 packets, which hold 48960 frames.
    const std::uint64_t packets =
        std::max<std::uint64_t>(1, (total + k_packet_frames - 1) / k_packet_frames);
    std::vector<float> frame_buffer(static_cast<std::size_t>(channels) * k_packet_frames, 0.0f);
    std::vector<unsigned char> packet(k_max_packet_bytes);
    for (std::uint64_t k = 0; k < packets; ++k) {
        const std::uint64_t start = k * k_packet_frames;
        for (int i = 0; i < k_packet_frames; ++i) {
            const std::uint64_t frame = start + static_cast<std::uint64_t>(i);
            for (int c = 0; c < channels; ++c) {
                // Frames past the end, and the one channel of audio that has none, are filled with
                // silence, as each call encodes a full 960 frames.
                const bool present =
                    static_cast<std::size_t>(c) < audio.channels.size() && frame < audio.frames;
                frame_buffer[static_cast<std::size_t>(i * channels + c)] =
                    present ? audio.channels[static_cast<std::size_t>(c)][frame] : 0.0f;
            }
        }
        const opus_int32 size =
            opus_encode_float(encoder.get(), frame_buffer.data(), k_packet_frames, packet.data(),
                              static_cast<opus_int32>(packet.size()));
        if (size < 0)
            return fail(opus_failed(size));
        const bool last = k + 1 == packets;
        // A granule position counts the frames up to the end of its packet, pre-skip included. The
        // first of several packets gets 960; with 48000 frames of audio the last gets 48312
        // instead of 48960, so the player cuts 648 frames of padding and, less the pre-skip, plays
        // 48000.
        const auto granule = static_cast<std::int64_t>(last ? total : (k + 1) * k_packet_frames);
        ogg.add(packet.data(), static_cast<std::size_t>(size), granule, false, last);
    }
    ogg.flush();

    // [in place] write_replacing's fresh temporary file, never the export's own name.
    if (auto written = write_whole_file(path, ogg.bytes()); !written)
        return fail(MediaError::io(std::move(written).error()));
    return k_ok;
}

} // namespace orvella::media
