/*
 * Turns bytes into padded Base64 text and back. Both directions rest on one alphabet string, from
 * which the decode table is filled at compile time, so they cannot disagree. Decoding strips ASCII
 * white space first, then works in groups of four characters and gives nullopt for the whole text
 * at the first bad group.
 */
#include "orvella/core/base64.hpp"

#include <array>

namespace orvella {
namespace {

constexpr std::string_view k_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by byte value, with -1 for a byte outside the alphabet. '=' is such a byte, so padding
// that is not at the end of a group is refused as a bad digit.
constexpr std::array<std::int8_t, 256> decode_table() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < k_alphabet.size(); ++i)
        table[static_cast<unsigned char>(k_alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto k_decode = decode_table();

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

} // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{ bytes[i] } << 16) | (std::uint32_t{ bytes[i + 1] } << 8) |
                                bytes[i + 2];
        out += k_alphabet[(v >> 18) & 63];
        out += k_alphabet[(v >> 12) & 63];
        out += k_alphabet[(v >> 6) & 63];
        out += k_alphabet[v & 63];
    }
    // One byte left gives two digits and "==", two bytes give three digits and "=". The single
    // byte 0x4D becomes "TQ==".
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        std::uint32_t v = std::uint32_t{ bytes[i] } << 16;
        if (left == 2)
            v |= std::uint32_t{ bytes[i + 1] } << 8;
        out += k_alphabet[(v >> 18) & 63];
        out += k_alphabet[(v >> 12) & 63];
        out += left == 2 ? k_alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!is_ascii_space(c))
            clean += c;
    if (clean.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t g = 0; g < clean.size(); g += 4) {
        std::size_t pad = 0;
        while (pad < 4 && clean[g + 3 - pad] == '=')
            ++pad;
        // One output byte needs at least two digits, so a group with three or four '=' holds
        // nothing to decode.
        if (pad > 2)
            return std::nullopt;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // A padded place counts as digit 0, so v is 24 bits wide in each case and the shifts
            // below stay fixed.
            std::int8_t digit = 0;
            if (k < 4 - pad) {
                digit = k_decode[static_cast<unsigned char>(clean[g + k])];
                if (digit < 0)
                    return std::nullopt;
            }
            v = (v << 6) | static_cast<std::uint32_t>(digit);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2)
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1)
            out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

} // namespace orvella
