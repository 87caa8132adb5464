#pragma once
// Number texts of the controls and meters.  [any]

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::editors {

// Fixed-point text of v with `precision` decimals (correctly rounded, as the
// C formatter prints), a sign in front when `plus` and v is not negative,
// then `suffix`.
inline std::string fixed(double v, int precision, bool plus, std::string_view suffix) {
    std::array<char, 352> buffer;  // room for the largest double in fixed form
    char* first = buffer.data();
    if (plus && !std::signbit(v)) {
        *first++ = '+';
    }
    const auto result = std::to_chars(first, buffer.data() + buffer.size(), v, std::chars_format::fixed, precision);
    std::string out(buffer.data(), result.ptr);
    out.append(suffix);
    return out;
}

inline std::string integer(std::int32_t v, bool plus, std::string_view suffix) {
    std::string out = plus && v >= 0 ? "+" : "";
    out += std::to_string(v);
    out.append(suffix);
    return out;
}

} // namespace orvella::editors
