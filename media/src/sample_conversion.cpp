#include "sample_conversion.hpp"

#include "ffmpeg_library.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvella::media {
namespace {

// One contiguous run of samples: what a planar buffer holds per channel and a
// packed mono buffer holds whole. Loads go through memcpy, as decoder buffers
// are not guaranteed to be aligned for Sample; the loop still vectorises.
template <class Sample, class Convert>
void convert_run(const std::uint8_t* in, float* out, std::size_t count, Convert to_float) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        Sample value;
        std::memcpy(&value, in + i * sizeof(Sample), sizeof(Sample));
        out[i] = to_float(value);
    }
}

// Every channel of one decoded buffer into its own destination: planar
// buffers a channel at a time, packed ones in a single pass over the frames.
template <class Sample, class Convert>
void convert(const AVFrame& frame, bool planar, std::span<float* const> outs, Convert to_float) noexcept {
    const auto count = static_cast<std::size_t>(std::max(frame.nb_samples, 0));
    const std::size_t channels = outs.size();
    if (planar || channels == 1) {
        for (std::size_t c = 0; c < channels; ++c)
            convert_run<Sample>(frame.extended_data[planar ? c : 0], outs[c], count, to_float);
        return;
    }
    const std::uint8_t* in = frame.extended_data[0];
    if (channels == 2) {
        float* left = outs[0];
        float* right = outs[1];
        for (std::size_t i = 0; i < count; ++i) {
            Sample pair[2];
            std::memcpy(pair, in + 2 * i * sizeof(Sample), sizeof pair);
            left[i] = to_float(pair[0]);
            right[i] = to_float(pair[1]);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
            Sample value;
            std::memcpy(&value, in + (i * channels + c) * sizeof(Sample), sizeof(Sample));
            outs[c][i] = to_float(value);
        }
    }
}

} // namespace

void convert_channels(const AVFrame& frame, std::span<float* const> outs) noexcept {
    // Only a decoder hands out frames, so the libraries are loaded.
    const detail::FfmpegLibrary& ff = detail::ff();
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = ff.av_sample_fmt_is_planar(format) != 0;
    // The integer rules scale by powers of two, where multiplying by the
    // exact reciprocal gives the very same value as dividing, only faster.
    switch (ff.av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        convert<std::uint8_t>(frame, planar, outs,
                              [](std::uint8_t u) { return static_cast<float>(u) * 0x1p-7f - 1.0f; });
        return;
    case AV_SAMPLE_FMT_S16:
        convert<std::int16_t>(frame, planar, outs,
                              [](std::int16_t s) { return static_cast<float>(s) * 0x1p-15f; });
        return;
    case AV_SAMPLE_FMT_S32:
        // 24-bit codecs deliver their samples shifted into the top of 32 bits,
        // which this rule maps exactly like a native 24-bit value.
        convert<std::int32_t>(frame, planar, outs, [](std::int32_t s) {
            return static_cast<float>(static_cast<double>(s) * 0x1p-31);
        });
        return;
    case AV_SAMPLE_FMT_S64:
        convert<std::int64_t>(frame, planar, outs, [](std::int64_t s) {
            return static_cast<float>(static_cast<double>(s) * 0x1p-63);
        });
        return;
    case AV_SAMPLE_FMT_FLT:
        // Most lossy decoders hand out planar float: nothing to convert.
        if (planar || outs.size() == 1) {
            const auto bytes = static_cast<std::size_t>(std::max(frame.nb_samples, 0)) * sizeof(float);
            for (std::size_t c = 0; c < outs.size(); ++c)
                std::memcpy(outs[c], frame.extended_data[planar ? c : 0], bytes);
            return;
        }
        convert<float>(frame, planar, outs, [](float x) { return x; });
        return;
    case AV_SAMPLE_FMT_DBL:
        convert<double>(frame, planar, outs, [](double x) { return static_cast<float>(x); });
        return;
    default:
        for (float* out : outs)
            std::fill(out, out + std::max(frame.nb_samples, 0), 0.0f);
        return;
    }
}

} // namespace orvella::media
