/*
 * Implements the helpers shared by the media tests: a PATH lookup, a sine generator, whole-file
 * reading and writing, and little-endian field access.
 */
#include "media_fixtures.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvella::media::testing {

bool have_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string folders = path;
    std::size_t start = 0;
    // A PATH ending in a colon leaves start equal to the size; substr accepts that position and
    // yields an empty folder.
    while (start <= folders.size()) {
        const auto end = folders.find(':', start);
        const std::string folder =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty folders are skipped, and only existence is tested, not whether the file may be
        // executed.
        if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / name))
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

AudioData sine(std::uint32_t channels, std::uint32_t rate_hz, std::uint64_t frames,
               double frequency_hz, double amplitude) {
    std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
    for (std::uint32_t c = 0; c < channels; ++c) {
        for (std::uint64_t i = 0; i < frames; ++i) {
            // Each channel runs 0.7 radians ahead of the one before, so swapped or merged channels
            // show up in comparisons.
            const double phase =
                2.0 * M_PI * frequency_hz * static_cast<double>(i) / rate_hz + 0.7 * c;
            data[c][i] = static_cast<float>(amplitude * std::sin(phase));
        }
    }
    return AudioData::create(std::move(data), rate_hz);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A read past the end throws through at(). Each byte is widened before its shift, so a top byte of
// 0x80 or more does not overflow a signed int.
std::uint32_t u32_le(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::uint32_t{ bytes.at(offset) } | (std::uint32_t{ bytes.at(offset + 1) } << 8) |
           (std::uint32_t{ bytes.at(offset + 2) } << 16) |
           (std::uint32_t{ bytes.at(offset + 3) } << 24);
}

std::uint16_t u16_le(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

} // namespace orvella::media::testing
