/*
 * Reads one JSON text front to back without building a tree, with pos_ as the only state that
 * moves. peek skips blanks and shows the next character; the read methods choose by it and then
 * consume a string, number or word. Containers are walked by the first and next methods, between
 * which the caller must read or skip exactly one value. fail counts its column from pos_, so a
 * method that rejects a character steps past it first.
 */
#include "lib/json_cursor.hpp"

#include "orvella/core/project_file/json_writer.hpp"
#include "orvella/core/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvella::plugins::json {

namespace {
// The outermost value has depth 0, so 128 empty arrays nested in each other pass, the innermost at
// depth 127. A number inside that innermost one would be at depth 128 and is refused, as the limit
// is tested before the value is looked at.
constexpr int k_depth_limit = 128;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

void Cursor::fail(const std::string& what) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    throw JsonFault{ what + " at line " + std::to_string(line) + " column " + std::to_string(pos_ - line_start) };
}

char Cursor::peek() {
    while (pos_ < text_.size() && blank(text_[pos_]))
        ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
}

// A zero byte inside the text also makes peek return '\0', so the position has to confirm the end.
bool Cursor::at_end() { return peek() == '\0' && pos_ >= text_.size(); }

void Cursor::expect(char c, const char* what) {
    char got = peek();
    if (pos_ >= text_.size())
        fail(std::string("EOF while parsing ") + what);
    if (got != c) {
        ++pos_;
        fail(std::string("expected `") + c + "`");
    }
    ++pos_;
}

void Cursor::finish() {
    peek();
    if (pos_ < text_.size()) {
        ++pos_;
        fail("trailing characters");
    }
}

// Returns the decoded text and leaves pos_ after the closing quote. Bytes from 0x80 up are copied
// as they are, with no check that they form valid UTF-8.
std::string Cursor::raw_string() {
    // The opening quote is consumed by the caller.
    std::string out;
    for (;;) {
        if (pos_ >= text_.size())
            fail("EOF while parsing a string");
        char c = text_[pos_++];
        if (c == '"')
            return out;
        // Without the cast, a platform with signed char would see UTF-8 bytes as negative and
        // reject them as control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            fail("control character (\\u0000-\\u001F) found while parsing a string");
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos_ >= text_.size())
            fail("EOF while parsing a string");
        char e = text_[pos_++];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            auto hex4 = [&]() -> std::uint32_t {
                // With fewer than four characters left the text counts as ended, and pos_ moves to
                // the end so that the column says so.
                if (pos_ + 4 > text_.size()) {
                    pos_ = text_.size();
                    fail("EOF while parsing a string");
                }
                std::uint32_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    char h = text_[pos_++];
                    v <<= 4;
                    if (h >= '0' && h <= '9') v |= static_cast<std::uint32_t>(h - '0');
                    else if (h >= 'a' && h <= 'f') v |= static_cast<std::uint32_t>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F') v |= static_cast<std::uint32_t>(h - 'A' + 10);
                    else fail("invalid escape");
                }
                return v;
            };
            std::uint32_t cp = hex4();
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                fail("lone leading surrogate in hex escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // The length test comes first, as it guards the two reads after it.
                if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
                    fail("unexpected end of hex escape");
                pos_ += 2;
                std::uint32_t low = hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    fail("lone leading surrogate in hex escape");
                // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, cp);
            break;
        }
        default: fail("invalid escape");
        }
    }
}

// Needs pos_ on the first character of the number, so callers peek first. The result is a view
// into text_, not yet converted. A leading zero stands alone: `012` gives the token `0`, and `12`
// stays for whatever reads next. A point or an exponent must be followed by at least one digit.
std::string_view Cursor::number_token() {
    std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-')
        ++pos_;
    auto digits = [&] {
        std::size_t from = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
            ++pos_;
        return pos_ - from;
    };
    if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_;
    } else if (digits() == 0) {
        fail("invalid number");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (digits() == 0)
            fail("invalid number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        if (digits() == 0)
            fail("invalid number");
    }
    return text_.substr(start, pos_ - start);
}

namespace {
bool is_integer_token(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

double token_value(std::string_view t) {
    // strtod reads up to a terminating zero, which a view into the text need not have, hence the
    // copy.
    std::string copy(t);
    return std::strtod(copy.c_str(), nullptr);
}

// Takes the position by reference because it is a free function that moves the cursor's own pos_.
// substr shortens at the end of the text, so a cut-off word such as `tru` compares unequal and
// faults.
void expect_word(std::string_view text, std::size_t& pos, std::string_view word, const Cursor& c) {
    if (text.substr(pos, word.size()) != word) {
        pos = std::min(text.size(), pos + 1);
        c.fail("expected value");
    }
    pos += word.size();
}
} // namespace

std::string Cursor::describe_next() {
    char c = peek();
    switch (c) {
    case 'n': expect_word(text_, pos_, "null", *this); return "null";
    case 't': expect_word(text_, pos_, "true", *this); return "boolean `true`";
    case 'f': expect_word(text_, pos_, "false", *this); return "boolean `false`";
    case '"': {
        ++pos_;
        std::string s = raw_string();
        std::string out = "string ";
        out += '"';
        out += s;
        out += '"';
        return out;
    }
    case '[': skip_value(); return "sequence";
    case '{': skip_value(); return "map";
    // At the end this is a missing value; otherwise it is a real zero byte, which the default case
    // rejects.
    case '\0':
        if (pos_ >= text_.size())
            fail("EOF while parsing a value");
        [[fallthrough]];
    default: {
        if (c != '-' && (c < '0' || c > '9')) {
            ++pos_;
            fail("expected value");
        }
        std::string_view t = number_token();
        if (is_integer_token(t) && t != "-0")
            return "integer `" + std::string(t) + "`";
        return "floating point `" + project_file::format_json_f64(token_value(t)) + "`";
    }
    }
}

void Cursor::fail_type(std::string_view expected) {
    std::string found = describe_next();
    fail("invalid type: " + found + ", expected " + std::string(expected));
}

std::string Cursor::read_string(std::string_view expected) {
    if (peek() != '"')
        fail_type(expected);
    ++pos_;
    return raw_string();
}

bool Cursor::read_bool(std::string_view expected) {
    char c = peek();
    // A `t` that does not begin `true` drops to fail_type, where describe_next reports "expected
    // value" and not a type fault.
    if (c == 't' && text_.substr(pos_, 4) == "true") {
        pos_ += 4;
        return true;
    }
    if (c == 'f' && text_.substr(pos_, 5) == "false") {
        pos_ += 5;
        return false;
    }
    fail_type(expected);
}

std::uint32_t Cursor::read_u32() { return static_cast<std::uint32_t>(read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32")); }

std::uint64_t Cursor::read_unsigned(std::uint64_t max, std::string_view type) {
    char c = peek();
    if (c != '-' && (c < '0' || c > '9'))
        fail_type(type);
    std::string_view t = number_token();
    if (!is_integer_token(t) || t == "-0") {
        fail("invalid type: floating point `" + project_file::format_json_f64(token_value(t)) + "`, expected " +
             std::string(type));
    }
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars reports 18446744073709551616, one past the 64-bit range, through ec; smaller
    // numbers are held to max.
    if (t.front() == '-' || ec != std::errc() || end != t.data() + t.size() || v > max)
        fail("invalid value: integer `" + std::string(t) + "`, expected " + std::string(type));
    return v;
}

double Cursor::read_f64_or_null() {
    char c = peek();
    if (c == 'n' && text_.substr(pos_, 4) == "null") {
        pos_ += 4;
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (c != '-' && (c < '0' || c > '9'))
        fail_type("f64");
    return token_value(number_token());
}

// Skipping checks the syntax too, since scalars go through describe_next with the description
// dropped. That method calls back here only for containers, which are handled before it is
// reached, so the depth count never restarts during a walk.
void Cursor::skip_value(int depth) {
    if (depth >= k_depth_limit)
        fail("recursion limit exceeded");
    char c = peek();
    if (c == '{') {
        ++pos_;
        std::string key;
        for (bool more = first_key(key); more; more = next_key(key))
            skip_value(depth + 1);
        return;
    }
    if (c == '[') {
        ++pos_;
        for (bool more = first_element(); more; more = next_element())
            skip_value(depth + 1);
        return;
    }
    describe_next();
}

// The opening brace must already be consumed. On true, the colon has been read as well and pos_
// stands before the value; key is overwritten, so one string can serve a whole walk.
bool Cursor::first_key(std::string& key) {
    char c = peek();
    if (c == '}') {
        ++pos_;
        return false;
    }
    if (c != '"') {
        if (pos_ >= text_.size())
            fail("EOF while parsing an object");
        ++pos_;
        fail("key must be a string");
    }
    ++pos_;
    key = raw_string();
    expect(':', "an object");
    return true;
}

bool Cursor::next_key(std::string& key) {
    char c = peek();
    if (c == '}') {
        ++pos_;
        return false;
    }
    if (c != ',') {
        if (pos_ >= text_.size())
            fail("EOF while parsing an object");
        ++pos_;
        fail("expected `,` or `}`");
    }
    ++pos_;
    // This has to be caught before first_key, which would take the brace for the end of an empty
    // object and accept `{"a":1,}`.
    if (peek() == '}') {
        ++pos_;
        fail("trailing comma");
    }
    return first_key(key);
}

// On true nothing but blanks has been consumed, and the element itself is still to be read.
bool Cursor::first_element() {
    char c = peek();
    if (c == ']') {
        ++pos_;
        return false;
    }
    if (pos_ >= text_.size())
        fail("EOF while parsing a list");
    return true;
}

bool Cursor::next_element() {
    char c = peek();
    if (c == ']') {
        ++pos_;
        return false;
    }
    if (c != ',') {
        if (pos_ >= text_.size())
            fail("EOF while parsing a list");
        ++pos_;
        fail("expected `,` or `]`");
    }
    ++pos_;
    if (peek() == ']') {
        ++pos_;
        fail("trailing comma");
    }
    return true;
}

} // namespace orvella::plugins::json
