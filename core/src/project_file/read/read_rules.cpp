/*
 * Holds the checks and message texts with which JSON values become C++ values. The read functions
 * test the type of a value and either return it converted or call one of the fail_ functions,
 * which word the problem and end in fail_custom, where the ReadError is thrown. describe supplies
 * the "found" half of many messages, with format_float and quote doing the digits and the escapes.
 * KeyNumber handles map keys that are numbers written as text, and walks them by hand so that a
 * failure can name its column.
 */
#include "project_file/read/read_rules.hpp"

#include "orvella/core/numeric.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace orvella::project_file {

// ---- message texts -------------------------------------------------------

namespace {

// Lays out shortest round-trip digits: a decimal point for magnitudes from
// 10^min_point up to 10^max_point, an exponent outside them; whole numbers
// keep ".0".
template <class F>
std::string layout_float(F x, int max_point, int min_point) {
    // NaN and the infinities have to leave first: to_chars writes them without an exponent, and
    // the split at 'e' below relies on one.
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x < 0 ? "-inf" : "inf";
    // -0.0 compares equal to 0, so only signbit can tell the two zeros apart.
    if (x == 0)
        return std::signbit(x) ? "-0.0" : "0.0";

    // The longest shortest-form double in scientific notation takes 24 characters: sign, 17
    // digits, point, 'e', exponent sign and three exponent digits. The buffer therefore cannot
    // overflow and the error code can be ignored.
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buffer, static_cast<std::size_t>(end - buffer)); // "-1.2345e+07"
    bool negative = sci.front() == '-';
    if (negative)
        sci.remove_prefix(1);
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits += c;
    int exponent = 0;
    std::string_view exp_text = sci.substr(e + 1);
    // from_chars accepts a minus sign but no plus, so "+07" has to become "07" before it is read
    // as 7.
    if (!exp_text.empty() && exp_text.front() == '+')
        exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    // For 1.2345e+07 the digits are "12345" and the exponent is 7, so length is 5, point is 8 and
    // trailing is 3, which gives "12345000.0". A negative trailing means that some digits belong
    // after the point.
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;      // digits before the decimal point
    const int trailing = point - length; // zeros between the digits and the point
    std::string out = negative ? "-" : "";
    if (trailing >= 0 && point <= max_point) {
        out += digits;
        out.append(static_cast<std::size_t>(trailing), '0');
        out += ".0";
    } else if (point > 0 && point <= max_point) {
        // Here there are more digits than places before the point, so the fraction is not empty:
        // 12.5 has digits "125" and point 2, giving "12" and "5".
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > min_point && point <= 0) {
        // 0.00015 has digits "15" and point -3, so three zeros go in between.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        // point - 1 is the original exponent again, now without plus sign or padding zero: 1.5e-07
        // becomes "1.5e-7".
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

} // namespace

// With these limits 1e15 is written out as "1000000000000000.0" and 1e16 as "1e16"; at the small
// end 1e-5 gives "0.00001" and 1e-6 stays "1e-6".
std::string format_float(double x) {
    return layout_float(x, 16, -5);
}

// The value has to reach to_chars as a float. Widened to double first, 0.1f would print as
// 0.10000000149011612 instead of 0.1. The limits differ from the double form: 1e13 and 1e-7 are
// the first powers of ten with an exponent.
std::string format_f32(float x) {
    return layout_float(x, 13, -6);
}

namespace {

void append_hex_escape(std::string& out, std::uint32_t code) {
    char hex[16];
    auto [end, ec] = std::to_chars(hex, hex + sizeof hex, code, 16);
    (void)ec;
    out += "\\u{";
    out.append(hex, end);
    out += '}';
}

// A text as a failure shows it: in double quotes, with quotes, backslashes
// and control characters escaped.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, pass the
        // test for c < 0x20 and turn ordinary UTF-8 text into escapes.
        auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        // A string_view carries its length, so a zero byte inside the text is shown and does not
        // end it.
        case '\0':
            out += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                append_hex_escape(out, c);
            } else if (c == 0xc2 && i + 1 < s.size() &&
                       static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                       static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
                // The C1 control characters U+0080 to U+009F.
                append_hex_escape(out, static_cast<unsigned char>(s[i + 1]));
                // U+0085 is stored as the bytes c2 85, and in this range the second byte equals
                // the code point, so it can be escaped directly. Skipping it keeps it from being
                // appended again as a stray byte.
                ++i;
            } else {
                // Other UTF-8 sequences pass through byte by byte and come out whole.
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

} // namespace

std::string describe(const json& v, Wording wording) {
    switch (v.type()) {
    case json::value_t::null:
        // Null is the only value whose description depends on the wording.
        return wording == Wording::buffered ? "unit value" : "null";
    case json::value_t::boolean:
        return v.get_ref<const json::boolean_t&>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_unsigned:
        return "integer `" + std::to_string(v.get_ref<const json::number_unsigned_t&>()) + "`";
    case json::value_t::number_integer:
        return "integer `" + std::to_string(v.get_ref<const json::number_integer_t&>()) + "`";
    case json::value_t::number_float:
        return "floating point `" + format_float(v.get_ref<const json::number_float_t&>()) + "`";
    case json::value_t::string:
        return "string " + quote(v.get_ref<const json::string_t&>());
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    // Reached by the library's remaining types, binary and discarded.
    default:
        return "bytes";
    }
}

// Declared [[noreturn]], and callers depend on it: the value readers have no return statement
// after a failure and go on to get_ref as if the type test had passed.
void fail_custom(std::string message) {
    throw ReadError{ std::move(message) };
}

// For a value of the wrong kind, as in "invalid type: null, expected a boolean". A number of the
// right kind that is out of range goes to fail_invalid_value.
void fail_invalid_type(const json& found, std::string_view expected, Wording wording) {
    fail_invalid_type_text(describe(found, wording), expected);
}

namespace {

// "{problem}: {unexpected}, expected {expected}"
[[noreturn]] void fail_unexpected(std::string_view problem, std::string_view unexpected,
                                  std::string_view expected) {
    std::string m(problem);
    m += ": ";
    m += unexpected;
    m += ", expected ";
    m += expected;
    fail_custom(std::move(m));
}

} // namespace

void fail_invalid_type_text(std::string_view unexpected, std::string_view expected) {
    fail_unexpected("invalid type", unexpected, expected);
}

void fail_invalid_value(std::string_view unexpected, std::string_view expected) {
    fail_unexpected("invalid value", unexpected, expected);
}

// n is the count that was found, not the one wanted: a pair given as [7] reports "invalid length
// 1, expected a tuple of size 2".
void fail_invalid_length(std::size_t n, std::string_view expected) {
    std::string m = "invalid length " + std::to_string(n) + ", expected ";
    m += expected;
    fail_custom(std::move(m));
}

void fail_missing_field(std::string_view key) {
    std::string m = "missing field `";
    m += key;
    m += '`';
    fail_custom(std::move(m));
}

std::string variant_list(std::span<const std::string_view> names) {
    // Appended piece by piece: "literal" + std::string trips a false -Wrestrict in g++ 12 at -O3.
    auto tick = [](std::string_view n) {
        std::string t = "`";
        t += n;
        t += '`';
        return t;
    };
    switch (names.size()) {
    case 0:
        return "there are no variants";
    case 1:
        return tick(names[0]);
    case 2:
        return tick(names[0]) + " or " + tick(names[1]);
    default: {
        std::string out = "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                out += ", ";
            out += tick(names[i]);
        }
        return out;
    }
    }
}

void fail_unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    std::string m = "unknown variant `";
    m += name;
    m += "`, expected ";
    m += variant_list(names);
    fail_custom(std::move(m));
}

std::string too_long_text(std::size_t keys, Wording wording) {
    if (wording == Wording::tree)
        return "fewer elements in array";
    // Only a count of 1 takes the singular; 0 reads "0 elements in sequence".
    return std::to_string(keys) + (keys == 1 ? " element in sequence" : " elements in sequence");
}

// ---- value forms ---------------------------------------------------------

bool read_bool(const json& v, Wording wording) {
    // Nothing is converted: 0, 1 and "true" are refused.
    if (!v.is_boolean())
        fail_invalid_type(v, "a boolean", wording);
    return v.get_ref<const json::boolean_t&>();
}

namespace {

// Shared by the four integer widths. Floats are refused even when whole, so 4.0 is an invalid
// type, while 256 read as u8 is an invalid value.
std::uint64_t read_unsigned(const json& v, std::uint64_t max, std::string_view width,
                            Wording wording) {
    if (v.is_number_unsigned()) {
        auto n = v.get_ref<const json::number_unsigned_t&>();
        if (n > max)
            fail_invalid_value(describe(v), width);
        return n;
    }
    // is_number_integer is also true for unsigned values, so the unsigned test has to come first;
    // get_ref with the signed type would throw the library's own exception on them.
    if (v.is_number_integer()) {
        // A tree built in code may hold a non-negative value as signed.
        auto n = v.get_ref<const json::number_integer_t&>();
        // The sign is tested before the cast because -1 would turn into 18446744073709551615,
        // which passes when max is the 64-bit limit.
        if (n < 0 || static_cast<std::uint64_t>(n) > max)
            fail_invalid_value(describe(v), width);
        return static_cast<std::uint64_t>(n);
    }
    fail_invalid_type(v, width, wording);
}

} // namespace

std::uint8_t read_u8(const json& v, Wording w) {
    // The cast loses nothing, since larger values were refused against the same limit.
    return static_cast<std::uint8_t>(read_unsigned(v, UINT8_MAX, "u8", w));
}
std::uint16_t read_u16(const json& v, Wording w) {
    return static_cast<std::uint16_t>(read_unsigned(v, UINT16_MAX, "u16", w));
}
std::uint32_t read_u32(const json& v, Wording w) {
    return static_cast<std::uint32_t>(read_unsigned(v, UINT32_MAX, "u32", w));
}
std::uint64_t read_u64(const json& v, Wording w) {
    return read_unsigned(v, UINT64_MAX, "u64", w);
}

// Integers are accepted as floats: 3 gives 3.0f. Above 2^24 they may be rounded without a failure,
// so 16777217 becomes 16777216.
float read_f32(const json& v, Wording wording) {
    switch (v.type()) {
    case json::value_t::number_unsigned:
        return static_cast<float>(v.get_ref<const json::number_unsigned_t&>());
    case json::value_t::number_integer:
        return static_cast<float>(v.get_ref<const json::number_integer_t&>());
    case json::value_t::number_float:
        return narrow_to_f32(v.get_ref<const json::number_float_t&>());
    default:
        fail_invalid_type(v, "f32", wording);
    }
}

// Integers above 2^53 may be rounded here in the same way.
double read_f64(const json& v, Wording wording) {
    switch (v.type()) {
    case json::value_t::number_unsigned:
        return static_cast<double>(v.get_ref<const json::number_unsigned_t&>());
    case json::value_t::number_integer:
        return static_cast<double>(v.get_ref<const json::number_integer_t&>());
    case json::value_t::number_float:
        return v.get_ref<const json::number_float_t&>();
    default:
        fail_invalid_type(v, "f64", wording);
    }
}

// The node stays a string in the tree, but its text is gone, so a value can be read this way once.
// The type test keeps get_ref from throwing an exception that is not a ReadError.
std::string read_string(json& v, Wording wording) {
    if (!v.is_string())
        fail_invalid_type(v, "a string", wording);
    return std::move(v.get_ref<json::string_t&>());
}

std::string read_path_text(json& v, Wording wording) {
    if (!v.is_string())
        fail_invalid_type(v, "path string", wording);
    return std::move(v.get_ref<json::string_t&>());
}

// The reference points into v and is valid only as long as v lives and keeps its type.
json::array_t& expect_array(json& v, Wording wording) {
    if (!v.is_array())
        fail_invalid_type(v, "a sequence", wording);
    return v.get_ref<json::array_t&>();
}

json::object_t& expect_object(json& v, Wording wording) {
    if (!v.is_object())
        fail_invalid_type(v, "a map", wording);
    return v.get_ref<json::object_t&>();
}

std::pair<std::uint64_t, std::uint64_t> read_u64_pair(json& v) {
    auto u64 = [](json& item) { return read_u64(item); };
    return read_pair(v, u64, u64);
}

std::array<std::uint8_t, 3> read_color(json& v) {
    std::array<std::uint8_t, 3> rgb{};
    // Components are stored as they are read: [10, 20] fails with "invalid length 2" after two
    // reads, and 256 is refused by read_u8 and not clamped.
    read_tuple<3>(v, "an array of length 3",
                  [&](std::size_t i, json& item) { rgb[i] = read_u8(item); });
    return rgb;
}

// ---- keys written as numbers ---------------------------------------------

namespace {

// Reads the key with the JSON number syntax, failing where and as the JSON
// reader of a text would; positions are columns within the key, line 1.
class KeyNumber {
public:
    // Only views are kept, so the key and the width text have to outlive the object. The position
    // is not reset, so one object parses one key.
    KeyNumber(std::string_view key, std::uint64_t max, std::string_view width)
        : key_(key), max_(max), width_(width) {}

    std::uint64_t parse() {
        // An empty key, a leading space or a plus sign fails here without a column. A minus is let
        // through so that "-5" can be reported as a number out of range.
        if (key_.empty() || !(is_digit(key_[0]) || key_[0] == '-'))
            fail_custom("invalid value: expected key to be a number in quotes");
        bool positive = true;
        if (key_[0] == '-') {
            positive = false;
            ++at_;
        }
        std::uint64_t n = integer(positive);
        // Characters left over after a complete number: "12a" stops at 'a'. The range is checked
        // earlier, so "300a" with a max of 255 fails for its size.
        if (at_ < key_.size())
            fail_custom("invalid value: expected key to be a number in quotes");
        return n;
    }

private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    bool peek_digit() const { return at_ < key_.size() && is_digit(key_[at_]); }

    [[noreturn]] void fail_at(std::string_view what, std::size_t column) const {
        fail_custom(std::string(what) + " at line 1 column " + std::to_string(column));
    }
    // The reader reports failures met on a character it has not taken yet one
    // column further on, never past the end.
    std::size_t peek_column() const { return std::min(key_.size(), at_ + 1); }

    // Returns only for a non-negative integer up to max_; the other paths end in a failure. On
    // entry at_ is just past the minus sign, if there was one.
    std::uint64_t integer(bool positive) {
        // Steps back over the minus sign so that the literal includes it.
        const std::size_t begin = at_ - (positive ? 0 : 1);
        if (at_ >= key_.size())
            fail_at("EOF while parsing a value", at_);
        char first = key_[at_++];
        if (first == '0') {
            // JSON allows no leading zeros: "01" fails at column 2, while "0" alone is read as
            // zero.
            if (peek_digit())
                fail_at("invalid number", peek_column());
        } else if (is_digit(first)) {
            while (peek_digit())
                ++at_;
        } else {
            fail_at("invalid number", at_);
        }
        bool is_float = false;
        // Fractions and exponents are scanned in full although a float is refused in the end, so
        // that a syntax error is reported before the wrong type. "1." fails with "EOF while
        // parsing a value" at column 2.
        if (at_ < key_.size() && key_[at_] == '.') {
            is_float = true;
            ++at_;
            if (!peek_digit())
                fail_at(at_ < key_.size() ? "invalid number" : "EOF while parsing a value",
                        peek_column());
            while (peek_digit())
                ++at_;
        }
        if (at_ < key_.size() && (key_[at_] == 'e' || key_[at_] == 'E')) {
            is_float = true;
            ++at_;
            if (at_ < key_.size() && (key_[at_] == '+' || key_[at_] == '-'))
                ++at_;
            if (at_ >= key_.size())
                fail_at("EOF while parsing a value", at_);
            // The character has been taken by now, so at_ is already its column: "1ex" fails at
            // column 3.
            if (!is_digit(key_[at_++]))
                fail_at("invalid number", at_);
            while (peek_digit())
                ++at_;
        }
        std::string_view literal = key_.substr(begin, at_ - begin);
        if (!is_float && positive) {
            std::uint64_t n = 0;
            auto [p, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), n);
            (void)p;
            if (ec == std::errc{}) {
                // "256" with a max of 255 fails at column 3, the end of the number.
                if (n > max_)
                    fail_at("invalid value: integer `" + std::to_string(n) + "`, expected " +
                                std::string(width_),
                            at_);
                return n;
            }
            // Beyond 64 bits the reader falls back to a float.
        } else if (!is_float) {
            std::int64_t n = 0;
            auto [p, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), n);
            (void)p;
            // "-5" fails as an integer out of range, but "-0" goes on and is reported as floating
            // point `-0.0`.
            if (ec == std::errc{} && n != 0)
                fail_at("invalid value: integer `" + std::to_string(n) + "`, expected " +
                            std::string(width_),
                        at_);
            // "-0" and integers below the 64-bit range are floats.
        }
        // From here on the key is refused, and the value is needed only for the message.
        // 18446744073709551616, one above the 64-bit limit, is shown as `1.8446744073709552e19`.
        double x = 0;
        auto [p, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), x);
        (void)p;
        // A literal such as "1e400" has no finite double to show, so it gets its own message.
        if (ec != std::errc{} || !std::isfinite(x))
            fail_at("number out of range", at_);
        // Whole values in exponent form end here too: "1e2" is not taken as 100.
        fail_at("invalid type: floating point `" + format_float(x) + "`, expected " +
                    std::string(width_),
                at_);
    }

    std::string_view key_;
    std::uint64_t max_;
    std::string_view width_;
    std::size_t at_ = 0;
};

} // namespace

std::uint64_t parse_number_map_key(std::string_view key, std::uint64_t max,
                                   std::string_view width) {
    return KeyNumber(key, max, width).parse();
}

} // namespace orvella::project_file
