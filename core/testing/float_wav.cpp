/*
 * Builds a mono 32-bit float WAV file in memory and writes it out in one go. The header comes
 * first, its sizes worked out from the frame count, and the sample bytes are copied in behind it.
 * The layout decides the form of the format chunk and whether a LIST chunk pushes the samples
 * further back.
 */
#include "orvella/testing/float_wav.hpp"

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace orvella::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }

// Everything before the data chunk's body, as the program writes it for
// `frames` frames of one channel.
Bytes header(FloatWavLayout layout, std::uint32_t rate, std::uint32_t frames) {
    const bool extensible = layout == FloatWavLayout::Ffmpeg;
    Bytes b;
    put(b, "fmt ");
    put_le32(b, extensible ? 40 : 18);
    put_le16(b, extensible ? 0xFFFE : 3);
    put_le16(b, 1);
    put_le32(b, rate);
    put_le32(b, rate * 4);
    put_le16(b, 4);
    put_le16(b, 32);
    if (extensible) {
        put_le16(b, 22);
        put_le16(b, 32);
        put_le32(b, 4); // front centre
        put_le16(b, 3);
        for (std::uint8_t x : { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 })
            b.push_back(x);
    } else {
        put_le16(b, 0);
    }
    put(b, "fact");
    put_le32(b, 4);
    put_le32(b, frames);
    if (extensible) {
        const std::string_view software = "Lavf59.27.100";
        put(b, "LIST");
        // 4 for INFO, 4 for ISFT, 4 for its size, then 13 characters and a zero: 26, which is
        // even, so no padding byte follows.
        put_le32(b, 26);
        put(b, "INFOISFT");
        put_le32(b, static_cast<std::uint32_t>(software.size() + 1));
        put(b, software);
        b.push_back(0);
    }
    put(b, "data");
    put_le32(b, frames * 4);
    // The chunks are built first because the RIFF size counts them. It leaves out its own 8 bytes:
    // 10 frames in the Sox layout give 4 + 46 + 40 = 90, for a file of 98.
    Bytes file;
    put(file, "RIFF");
    put_le32(file, static_cast<std::uint32_t>(4 + b.size() + std::size_t{ frames } * 4));
    put(file, "WAVE");
    file.insert(file.end(), b.begin(), b.end());
    return file;
}

} // namespace

void put_le16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    // The cast keeps the low byte: 0x1234 goes in as 0x34, 0x12.
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_le32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool write_float_wav(const std::filesystem::path& path, std::span<const float> samples, std::uint32_t rate,
                     FloatWavLayout layout) {
    Bytes file = header(layout, rate, static_cast<std::uint32_t>(samples.size()));
    const std::size_t at = file.size();
    file.resize(at + samples.size_bytes());
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!samples.empty())
        std::memcpy(file.data() + at, samples.data(), samples.size_bytes());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // The flush brings out a write error still held back by buffering; a failed open gives false
    // here too.
    return static_cast<bool>(out.flush());
}

} // namespace orvella::testing
