/*
 * Walks the bytes one sequence at a time: the lead byte sets the length and the range of the
 * second byte, and later bytes must lie in 0x80 to 0xBF.
 */
#include "utf8_text.hpp"

namespace orvella::app {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 are left out: they could encode just values that fit in one byte.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) {
                low = 0xA0; // overlong
            } else if (c == 0xED) {
                high = 0x9F; // surrogates
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) {
                // Lower second bytes would encode values below U+10000, which fit in three bytes.
                low = 0x90;
            } else if (c == 0xF4) {
                // 0xF4 0x8F leads up to U+10FFFF, the last code point.
                high = 0x8F;
            }
        } else {
            return false;
        }
        // Checked before the loop below, which would otherwise read past the end.
        if (i + length > n) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (next < lo || next > hi) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace orvella::app
