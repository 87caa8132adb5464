/*
 * Reads JSON text by request: the caller asks for the next kind, calls the matching read, and
 * walks containers with the first and next calls, while the position only moves forward. The
 * scalar reads do not skip blanks, so they need peek or next_kind to have put the position on the
 * value's first byte. first_key and first_element start behind the opening bracket, as in
 * skip_value. Each fault ends in raise_at, which never returns, so code after a check can rely on
 * it.
 */
#include "orvella/core/json/strict_json.hpp"

#include "orvella/core/text.hpp"

#include <cstdlib>

namespace orvella::strict_json {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

void Reader::raise_at(Fault fault, std::size_t offset) {
    // Every fault lies on the line the reader stands on: strings and numbers
    // hold no line end, so only blanks move the line.
    raise(fault, { offset, line_, line_start_ });
    std::abort(); // an override that returns has broken its contract
}

// Skips blanks and returns the next byte without consuming it. The '\0' at the end could also be a
// zero byte in the text, so callers compare pos_ with the size to tell the two apart.
char Reader::peek() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == '\n') {
            ++line_;
            line_start_ = pos_ + 1;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            return c;
        }
        ++pos_;
    }
    return '\0';
}

bool Reader::at_end() {
    peek();
    return pos_ >= text_.size();
}

void Reader::finish() {
    if (!at_end())
        raise_at(Fault::TrailingCharacters, pos_);
}

// Judges by the first byte alone: "nul" counts as Null here and fails later in null_value.
Kind Reader::next_kind() {
    const char c = peek();
    if (pos_ >= text_.size())
        raise_at(Fault::EndBeforeValue, pos_);
    switch (c) {
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Boolean;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    default:
        if (c == '-' || digit(c))
            return Kind::Number;
        raise_at(Fault::ExpectedValue, pos_);
    }
}

// What follows the word is not looked at: "nullx" passes, and the x is refused by whatever is read
// next.
bool Reader::word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word)
        return false;
    pos_ += word.size();
    return true;
}

void Reader::null_value() {
    if (!word("null"))
        raise_at(Fault::BadNull, pos_);
}

bool Reader::boolean_value() {
    if (word("true"))
        return true;
    if (!word("false"))
        raise_at(Fault::BadBoolean, pos_);
    return false;
}

// Checks the grammar and cuts out the text without working out a value. "-12.5e3" gives negative
// true and integer false; "1e2" is no integer either, though its value is whole.
NumberToken Reader::number_token() {
    const std::size_t start = pos_;
    auto digits = [&] {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && digit(text_[pos_]))
            ++pos_;
        return pos_ != from;
    };
    auto next_is = [&](char a, char b) { return pos_ < text_.size() && (text_[pos_] == a || text_[pos_] == b); };
    NumberToken token;
    token.negative = next_is('-', '-');
    if (token.negative)
        ++pos_;
    if (next_is('0', '0'))
        ++pos_; // no leading zeros: a digit after it ends the token
    else if (!digits())
        raise_at(Fault::MissingDigits, pos_);
    token.integer = true;
    if (next_is('.', '.')) {
        token.integer = false;
        ++pos_;
        if (!digits())
            raise_at(Fault::BadNumber, pos_);
    }
    if (next_is('e', 'E')) {
        token.integer = false;
        ++pos_;
        if (next_is('+', '-'))
            ++pos_;
        if (!digits())
            raise_at(Fault::BadNumber, pos_);
    }
    token.text = text_.substr(start, pos_ - start);
    return token;
}

// Each digit shifts in four bits, so "00e9" gives 0xE9. Leaves pos_ just behind the fourth digit.
std::uint32_t Reader::hex4() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos_ >= text_.size())
            raise_at(Fault::EndInEscape, pos_);
        const char h = text_[pos_];
        v <<= 4;
        if (h >= '0' && h <= '9')
            v |= static_cast<std::uint32_t>(h - '0');
        else if (h >= 'a' && h <= 'f')
            v |= static_cast<std::uint32_t>(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F')
            v |= static_cast<std::uint32_t>(h - 'A' + 10);
        else
            raise_at(Fault::BadEscape, pos_);
        ++pos_;
    }
    return v;
}

void Reader::string_into(std::string& out) {
    out.clear();
    ++pos_; // the opening quote
    // Start of the bytes not yet copied; they are appended in one go at an escape or at the
    // closing quote.
    std::size_t run = pos_;
    bool wide = false; // only bytes from 0x80 up can break UTF-8
    for (;;) {
        if (pos_ >= text_.size())
            raise_at(Fault::EndInString, pos_);
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            out.append(text_, run, pos_ - run);
            ++pos_;
            // Checked once, on the finished string; the fault is placed just behind the closing
            // quote.
            if (wide && rules_.check_utf8 && !is_valid_utf8(out))
                raise_at(Fault::BadUtf8, pos_);
            return;
        }
        // Refuses raw line ends too, which is what lets raise_at rely on the current line.
        if (c < 0x20)
            raise_at(Fault::ControlInString, pos_);
        wide = wide || c >= 0x80;
        if (c != '\\') {
            ++pos_;
            continue;
        }
        out.append(text_, run, pos_ - run);
        ++pos_;
        if (pos_ >= text_.size())
            raise_at(Fault::EndInEscape, pos_);
        switch (text_[pos_]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            ++pos_;
            std::uint32_t cp = hex4();
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                raise_at(Fault::LoneLowSurrogate, pos_);
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (text_.substr(pos_, 2) != "\\u")
                    raise_at(Fault::MissingLowSurrogate, pos_);
                pos_ += 2;
                const std::uint32_t low = hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    raise_at(Fault::BadLowSurrogate, pos_);
                // Joins the pair, ten bits from each half: D83D and DE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, cp);
            // hex4 has already moved past the digits, so this skips the shared step below, which
            // would lose a byte.
            run = pos_;
            continue;
        }
        default: raise_at(Fault::BadEscape, pos_);
        }
        ++pos_;
        run = pos_;
    }
}

// Skipped values are read in full, so a malformed one still raises its fault. One scratch string
// serves all levels, because no skipped key or string is looked at again.
void Reader::skip_value() {
    switch (next_kind()) {
    case Kind::Null: null_value(); return;
    case Kind::Boolean: boolean_value(); return;
    case Kind::Number: number_token(); return;
    case Kind::String: string_into(scratch_); return;
    case Kind::Array:
        ++pos_;
        for (bool more = first_element(); more; more = next_element())
            skip_value();
        return;
    case Kind::Object:
        ++pos_;
        for (bool more = first_key(scratch_); more; more = next_key(scratch_))
            skip_value();
        return;
    }
}

// Called only once a first key or element is found, so empty containers do not count: with a
// max_depth of 1, "[[]]" passes and "[[1]]" is refused. The peek places the fault on the value
// rather than on the blanks before it.
void Reader::enter() {
    if (++depth_ > rules_.max_depth) {
        peek();
        raise_at(Fault::TooDeep, pos_);
    }
}

bool Reader::first_key(std::string& key) {
    if (peek() == '}') {
        ++pos_;
        return false;
    }
    member_key(key);
    // Comes after the key, so a malformed first key is reported ahead of the depth.
    enter();
    return true;
}

void Reader::member_key(std::string& key) {
    const char c = peek();
    if (pos_ >= text_.size())
        raise_at(Fault::EndBeforeKey, pos_);
    if (c != '"')
        raise_at(Fault::KeyNotString, pos_);
    // Taken at the opening quote, before string_into moves past it.
    key_place_ = here();
    string_into(key);
    const char colon = peek();
    if (pos_ >= text_.size())
        raise_at(Fault::EndBeforeColon, pos_);
    if (colon != ':')
        raise_at(Fault::ExpectedColon, pos_);
    ++pos_;
}

bool Reader::next_key(std::string& key) {
    const char c = peek();
    if (c == '}') {
        ++pos_;
        // Balances the enter in first_key; an empty object ended there and never entered.
        leave();
        return false;
    }
    if (pos_ >= text_.size())
        raise_at(Fault::EndAfterMember, pos_);
    if (c != ',')
        raise_at(Fault::ExpectedCommaOrBrace, pos_);
    ++pos_;
    // Tested here so that "{"a":1,}" is reported as a trailing comma and not as a key that is no
    // string.
    if (peek() == '}')
        raise_at(Fault::TrailingCommaInObject, pos_);
    member_key(key);
    return true;
}

bool Reader::first_element() {
    if (peek() == ']') {
        ++pos_;
        return false;
    }
    if (pos_ >= text_.size())
        raise_at(Fault::EndAfterArrayOpen, pos_);
    enter();
    return true;
}

bool Reader::next_element() {
    const char c = peek();
    if (c == ']') {
        ++pos_;
        leave();
        return false;
    }
    if (pos_ >= text_.size())
        raise_at(Fault::EndAfterElement, pos_);
    if (c != ',')
        raise_at(Fault::ExpectedCommaOrBracket, pos_);
    // If the text ends after this comma, the call still returns true, and next_kind then raises
    // EndBeforeValue.
    ++pos_;
    if (peek() == ']')
        raise_at(Fault::TrailingCommaInArray, pos_);
    return true;
}

} // namespace orvella::strict_json
