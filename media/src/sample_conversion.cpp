#include "sample_conversion.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvella::media {
namespace {

template <class Sample, class Convert>
void convert(const AVFrame& frame, int channel, bool planar, float* out,
             Convert to_float) noexcept {
    const int count = frame.nb_samples;
    const int stride = planar ? 1 : frame.ch_layout.nb_channels;
    const auto* base = reinterpret_cast<const std::uint8_t*>(planar ? frame.extended_data[channel]
                                                                    : frame.extended_data[0]);
    const std::size_t first = planar ? 0 : static_cast<std::size_t>(channel);
    for (int i = 0; i < count; ++i) {
        Sample value;
        // memcpy: interleaved buffers are not guaranteed to be aligned for Sample.
        std::memcpy(&value,
                    base +
                        (first + static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)) *
                            sizeof(Sample),
                    sizeof(Sample));
        out[i] = to_float(value);
    }
}

} // namespace

void convert_channel(const AVFrame& frame, int channel, float* out) noexcept {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        convert<std::uint8_t>(frame, channel, planar, out,
                              [](std::uint8_t u) { return static_cast<float>(u) / 128.0f - 1.0f; });
        return;
    case AV_SAMPLE_FMT_S16:
        convert<std::int16_t>(frame, channel, planar, out,
                              [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
        return;
    case AV_SAMPLE_FMT_S32:
        // 24-bit codecs deliver their samples shifted into the top of 32 bits,
        // which this rule maps exactly like a native 24-bit value.
        convert<std::int32_t>(frame, channel, planar, out, [](std::int32_t s) {
            return static_cast<float>(static_cast<double>(s) / 2147483648.0);
        });
        return;
    case AV_SAMPLE_FMT_S64:
        convert<std::int64_t>(frame, channel, planar, out, [](std::int64_t s) {
            return static_cast<float>(static_cast<double>(s) / 9223372036854775808.0);
        });
        return;
    case AV_SAMPLE_FMT_FLT:
        // Most lossy decoders hand out planar float: nothing to convert.
        if (planar) {
            std::memcpy(out, frame.extended_data[channel],
                        static_cast<std::size_t>(frame.nb_samples) * sizeof(float));
            return;
        }
        convert<float>(frame, channel, planar, out, [](float x) { return x; });
        return;
    case AV_SAMPLE_FMT_DBL:
        convert<double>(frame, channel, planar, out,
                        [](double x) { return static_cast<float>(x); });
        return;
    default:
        std::fill(out, out + frame.nb_samples, 0.0f);
        return;
    }
}

bool is_valid_utf8(std::string_view text) noexcept {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else
            return false;
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace orvella::media
