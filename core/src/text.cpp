#include "orvella/core/text.hpp"
#include "orvella/core/signal_safe.hpp"

#include <cstdint>

namespace orvella {
namespace {

// Length of the well-formed sequence starting at `i`, or 0 with `bad` set to
// the number of bytes that make up the maximal ill-formed subpart.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad) noexcept {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    std::size_t need;
    std::uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        std::uint8_t b = byte(i + k);
        std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            bad = k;
            return 0;
        }
    }
    return need;
}

// Whether the sequence at `i` is well-formed, exactly `length` bytes long
// when a length is asked for, and white space.
bool white_space_at(std::string_view s, std::size_t i, std::size_t& length) noexcept {
    std::size_t bad = 0;
    const std::size_t n = sequence_length(s, i, bad);
    if (n == 0 || (length != 0 && n != length))
        return false;
    static constexpr std::uint8_t lead_bits[] = { 0, 0x7F, 0x1F, 0x0F, 0x07 };
    std::uint32_t cp = static_cast<std::uint8_t>(s[i]) & lead_bits[n];
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
    length = n;
    return is_white_space(cp);
}

} // namespace

bool is_white_space(std::uint32_t cp) noexcept {
    if ((cp >= 0x09 && cp <= 0x0D) || (cp >= 0x2000 && cp <= 0x200A))
        return true;
    switch (cp) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
        return true;
    default:
        return false;
    }
}

std::string_view trim_white_space(std::string_view text) noexcept {
    std::size_t begin = 0;
    for (std::size_t n = 0; begin < text.size() && white_space_at(text, begin, n); n = 0)
        begin += n;
    // From the back: step over continuation bytes to each sequence's lead.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t lead = end - 1;
        while (lead > begin && end - lead < 4 && (static_cast<std::uint8_t>(text[lead]) & 0xC0) == 0x80)
            --lead;
        std::size_t n = end - lead;
        if (!white_space_at(text, lead, n))
            break;
        end = lead;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 0;
        if (white_space_at(text, i, n)) {
            if (i > start)
                words.push_back(text.substr(start, i - start));
            i += n;
            start = i;
        } else {
            ++i; // a continuation byte is never white space on its own
        }
    }
    if (start < text.size())
        words.push_back(text.substr(start));
    return words;
}

namespace {

// Whether the `length` bytes at `at` are all ASCII: a loop of fixed length,
// which the compiler does in a few wide steps with one test at the end.
template <std::size_t length>
bool all_ascii(const char* at) noexcept {
    std::uint8_t bits = 0;
    for (std::size_t k = 0; k < length; ++k)
        bits = static_cast<std::uint8_t>(bits | static_cast<std::uint8_t>(at[k]));
    return bits < 0x80;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
    const std::size_t size = bytes.size();
    const char* data = bytes.data();
    std::size_t i = 0;
    for (;;) {
        // Text is mostly ASCII, which is its own one-byte sequence: it is
        // passed over in long stretches, whose one test costs little per byte,
        // and the stretch holding the next other byte is narrowed down in
        // short ones, so an accented letter now and then costs few single steps.
        while (i + 128 <= size && all_ascii<128>(data + i))
            i += 128;
        while (i + 32 <= size && all_ascii<32>(data + i))
            i += 32;
        while (i < size && static_cast<std::uint8_t>(data[i]) < 0x80)
            ++i;
        if (i == size)
            return true;
        std::size_t bad = 0;
        const std::size_t n = sequence_length(bytes, i, bad);
        if (n == 0)
            return false;
        i += n;
    }
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at, std::size_t& bad) noexcept {
    return sequence_length(bytes, at, bad);
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t bad = 0;
        std::size_t n = sequence_length(bytes, i, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace orvella
