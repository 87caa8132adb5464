#pragma once
// Number texts of the controls and meters.  [any]

#include <orvella/editors/text/shown_numbers.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::editors {

// Fixed-point text of v with `precision` decimals (correctly rounded, as the
// C formatter prints), a sign in front when `plus` and v is not negative,
// then `suffix`; the decimal separator is the interface language's.
inline std::string fixed(double v, int precision, bool plus, std::string_view suffix) {
    std::string out = decimal_text(v, precision, plus);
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
