/*
 * Converts single samples between float and the device's byte layout. Both directions go through
 * double, so that 32-bit values and scale factors stay exact until the final rounding or
 * truncation.
 */
#include "alsa/sample_format.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace orvella::io::alsa {
namespace {

// The conversions copy values byte for byte and put the lowest byte of a 24-bit sample first,
// which is right only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "devices are driven little-endian");

// Clamps to [-1, 1], scales, truncates toward zero; NaN gives 0.
std::int64_t scaled(float x, double full_scale) noexcept {
    // NaN would pass through clamp unchanged, and converting it to an integer is undefined
    // behaviour.
    if (std::isnan(x))
        return 0;
    const double y = std::clamp(static_cast<double>(x), -1.0, 1.0);
    return static_cast<std::int64_t>(y * full_scale);
}

} // namespace

std::size_t bytes_per_sample(SampleFormat format) noexcept {
    switch (format) {
    case SampleFormat::F32:
    case SampleFormat::S32: return 4;
    case SampleFormat::S24_3: return 3;
    case SampleFormat::S16: break;
    }
    return 2;
}

float sample_to_float(SampleFormat format, const std::uint8_t* bytes) noexcept {
    switch (format) {
    case SampleFormat::F32: {
        float value;
        // memcpy puts no alignment demand on bytes, which a pointer cast would.
        std::memcpy(&value, bytes, 4);
        return value;
    }
    case SampleFormat::S32: {
        std::int32_t value;
        std::memcpy(&value, bytes, 4);
        return static_cast<float>(static_cast<double>(value) * 0x1p-31);
    }
    case SampleFormat::S24_3: {
        std::int32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
        // Extends the sign from bit 23: bytes 00 00 80 give 8388608, less 16777216 is -8388608,
        // which scales to -1.0.
        if (value & 0x800000)
            value -= 0x1000000;
        return static_cast<float>(static_cast<double>(value) * 0x1p-23);
    }
    case SampleFormat::S16: break;
    }
    std::int16_t value;
    std::memcpy(&value, bytes, 2);
    return static_cast<float>(static_cast<double>(value) * 0x1p-15);
}

void float_to_sample(SampleFormat format, float x, std::uint8_t* bytes) noexcept {
    switch (format) {
    case SampleFormat::F32: std::memcpy(bytes, &x, 4); return;
    case SampleFormat::S32: {
        const auto value = static_cast<std::int32_t>(scaled(x, 2147483647.0));
        std::memcpy(bytes, &value, 4);
        return;
    }
    case SampleFormat::S24_3: {
        // The conversion to unsigned wraps modulo 2^32, so -1 becomes 0xFFFFFFFF and its low three
        // bytes are the 24-bit two's complement form.
        const auto value = static_cast<std::uint32_t>(scaled(x, 8388607.0));
        bytes[0] = static_cast<std::uint8_t>(value);
        bytes[1] = static_cast<std::uint8_t>(value >> 8);
        bytes[2] = static_cast<std::uint8_t>(value >> 16);
        return;
    }
    case SampleFormat::S16: break;
    }
    // 0.5 gives 16383.5 and is stored as 16383; -1.0 gives -32767, so -32768 is never written.
    const auto value = static_cast<std::int16_t>(scaled(x, 32767.0));
    std::memcpy(bytes, &value, 2);
}

} // namespace orvella::io::alsa
