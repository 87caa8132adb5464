#pragma once
// Little-endian stores into byte buffers: the header fields of the files and
// streams the writers build (WAV, Ogg Opus) and the PCM handed to the MP3
// encoder.

#include <cstdint>

namespace orvella::media {

inline void put_u16(std::uint8_t* out, std::uint16_t value) noexcept {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_u32(std::uint8_t* out, std::uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace orvella::media
