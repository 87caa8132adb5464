/*
 * Reads a text such as "3+2+2" into a bit mask with one bit for the beat, counted from 0, on which
 * each group starts. The text is cut at each '+', Unicode white space around a part is trimmed,
 * and the groups must add up to the numerator. A result of 0 means refused, as an accepted text
 * has at least bit 0 set.
 */
#include "orvella/core/beat_groups.hpp"

namespace orvella {

namespace {

bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

/** The code point starting at `i` and its length in bytes; 0 length for a
    byte that starts no well-formed sequence. */
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& c) noexcept {
    // The leading one bits of the first byte give the length. A continuation byte matches no
    // pattern and gives 0.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto x = static_cast<unsigned char>(s[i + k]);
        if ((x >> 6) != 0x2)
            return 0;
        c = (c << 6) | (x & 0x3F);
    }
    return n;
}

std::string_view trim(std::string_view s) noexcept {
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t c = 0;
        const std::size_t n = decode_at(s, begin, c);
        if (n == 0 || !is_white_space(c))
            break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the first byte of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) >> 6) == 0x2)
            --start;
        char32_t c = 0;
        // The decoded length must reach exactly to `end`; stray continuation bytes stop the
        // trimming and stay in the part.
        if (decode_at(s, start, c) != end - start || !is_white_space(c))
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

} // namespace

std::uint32_t parse_beat_groups(std::string_view text, std::uint32_t numerator) noexcept {
    std::uint32_t mask = 0;
    std::uint64_t sum = 0;
    for (std::size_t from = 0;;) {
        const std::size_t plus = text.find('+', from);
        std::string_view part = trim(text.substr(from, plus == std::string_view::npos ? std::string_view::npos
                                                                                       : plus - from));
        if (!part.empty() && part.front() == '+')
            part.remove_prefix(1);
        // In "3+" the search resumes at text.size(), where substr still gives an empty part, so a
        // trailing '+' is refused here.
        if (part.empty())
            return 0;
        std::uint64_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return 0;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            // Checked after each digit, so the next multiplication by 10 cannot wrap 64 bits.
            if (value > UINT32_MAX)
                return 0;
        }
        // `sum` is the beat this group starts on; a shift by 32 or more would be undefined. The
        // last group may still reach past beat 31.
        if (value == 0 || sum > 31)
            return 0;
        mask |= std::uint32_t { 1 } << sum;
        sum += value;
        if (plus == std::string_view::npos)
            break;
        from = plus + 1;
    }
    // With numerator 7, "3+2+2" sets bits 0, 3 and 5 and returns 41.
    return sum == numerator ? mask : 0;
}

} // namespace orvella
