/*
 * Writes numbers with the interface language's decimal separator and reads typed ones back.
 * Formatting prints a point first and swaps it for a comma only while French is active; reading
 * takes either separator in both languages.
 */
#include "orvella/editors/text/shown_numbers.hpp"

#include "orvella/editors/text/translation.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace orvella::editors {

namespace {

bool digit(char c) noexcept { return c >= '0' && c <= '9'; }

} // namespace

std::string decimal_text(double v, int decimals, bool plus) {
    std::array<char, 352> buffer;  // room for the largest double in fixed form
    char* first = buffer.data();
    // The sign bit, not v >= 0, decides: -0.0 already prints its own minus and must not become
    // "+-0.0".
    if (plus && !std::signbit(v))
        *first++ = '+';
    const auto result = std::to_chars(first, buffer.data() + buffer.size(), v, std::chars_format::fixed, decimals);
    return shown_decimals(std::string(buffer.data(), result.ptr));
}

// In French "1.5 dB" becomes "1,5 dB", while "1.2.3" and "5." keep their points.
std::string shown_decimals(std::string text) {
    if (!french_active())
        return text;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!digit(text[i]) && text[i] != '.') {
            ++i;
            continue;
        }
        // One run of digits and points: a number when it holds one point
        // between two digits.
        const std::size_t start = i;
        std::size_t points = 0, at = 0;
        for (; i < text.size() && (digit(text[i]) || text[i] == '.'); ++i)
            if (text[i] == '.') {
                ++points;
                at = i;
            }
        if (points == 1 && at > start && at + 1 < i)
            text[at] = ',';
    }
    return text;
}

std::optional<double> read_decimal(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // Commas become points, so "1,5" reads as 1.5; "1.2,3" turns into "1.2.3" and is refused,
    // since parsing stops at the second point.
    std::string kept(text);
    for (char& c : kept)
        if (c == ',')
            c = '.';
    std::string_view s = kept;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up, so "3 dB" fails; from_chars also accepts "inf" and "nan",
    // hence the finite test.
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace orvella::editors
