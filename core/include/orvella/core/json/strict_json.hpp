#pragma once
/** A strict pull reader over one JSON text, for the small files and messages
    the program reads field by field (plug-in records, interface state, the
    measurement fingerprints).

    Only standard JSON is taken: no comments, no trailing commas, no leading
    zeros or plus signs, no bare words, strings free of raw control
    characters, escapes well-formed with surrogates paired. Nesting deeper than
    the caller's limit is refused, and nothing but blanks may follow the value.

    Each reader that derives from it words its faults its own way: the reader
    names the fault and the place it was found, and the derived class throws
    whatever its module catches. Nothing is kept beyond the text it borrows;
    one reader serves one thread.  [any] */

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::strict_json {

/** What went wrong. The places are where the reader stood: at the character
    that breaks the rule, at the end of the text, or just after the escape or
    string that is wrong as a whole. */
enum class Fault : std::uint8_t {
    EndBeforeValue,     ///< the text ends where a value must start
    EndInString,        ///< no closing quote
    EndInEscape,        ///< the text ends inside an escape
    EndAfterArrayOpen,  ///< "[" and nothing after it
    EndAfterElement,    ///< an element with neither "," nor "]" after it
    EndBeforeKey,       ///< "{" or "," and nothing after it
    EndBeforeColon,     ///< a key with no ":" after it
    EndAfterMember,     ///< a member with neither "," nor "}" after it
    ControlInString,    ///< a raw character below U+0020 inside a string
    BadEscape,          ///< an unknown escape letter or a bad hex digit
    LoneLowSurrogate,   ///< \uDC00 to \uDFFF with no high half before it
    MissingLowSurrogate, ///< a high half not followed by another \u escape
    BadLowSurrogate,    ///< a high half followed by an escape that is no low half
    BadUtf8,            ///< a string whose bytes are not UTF-8 (just past its closing quote)
    ExpectedValue,      ///< a character that starts no value
    BadNull,            ///< an "n" that does not spell null (at the "n")
    BadBoolean,         ///< a "t" or "f" that does not spell true or false
    MissingDigits,      ///< a minus sign not followed by a digit
    BadNumber,          ///< a fraction or an exponent without digits
    ExpectedColon,      ///< a key followed by something other than ":"
    ExpectedCommaOrBrace,
    ExpectedCommaOrBracket,
    KeyNotString,
    TrailingCommaInObject, ///< at the "}"
    TrailingCommaInArray,  ///< at the "]"
    TooDeep,            ///< at the first value beyond the nesting limit
    TrailingCharacters, ///< at the first character after the value
};

/** A place in the text: the byte offset and the line it lies on. */
struct Place {
    std::size_t offset = 0;
    std::size_t line = 1;       ///< from 1
    std::size_t line_start = 0; ///< offset of the line's first byte

    /** The column of the byte at `offset`, from 1. */
    std::size_t column() const noexcept { return offset - line_start + 1; }
};

/** What differs between the readers built on this one. */
struct Rules {
    /** A value inside more arrays and objects than this is refused. */
    std::size_t max_depth = 128;
    /** Strings must be UTF-8 (escapes always give UTF-8). */
    bool check_utf8 = true;
};

/** The kinds of value, told by their first character. */
enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Object };

/** A number as written, already checked against the grammar. */
struct NumberToken {
    std::string_view text;
    bool integer = false; ///< no fraction, no exponent
    bool negative = false;
};

class Reader {
public:
    Reader(std::string_view text, Rules rules) : text_(text), rules_(rules) {}
    virtual ~Reader() = default;

    /** Skips blanks; the next character, not consumed, or 0 at the end. */
    char peek();
    /** True when only blanks are left. */
    bool at_end();
    /** Fails with TrailingCharacters unless only blanks are left. */
    void finish();

    /** Where the reader stands. */
    Place here() const noexcept { return { pos_, line_, line_start_ }; }
    /** Where the key read last began (its opening quote). */
    Place key_place() const noexcept { return key_place_; }

    /** Skips blanks and tells what the next value is; fails at the end of
        the text (EndBeforeValue) or at a character that starts no value. */
    Kind next_kind();

    /** Reads a string; the next character is its opening quote. The text,
        escapes resolved, replaces `out`. */
    void string_into(std::string& out);
    /** Reads a number; the next character is a minus sign or a digit. */
    NumberToken number_token();
    /** Consumes `word` when the text continues with it; false otherwise. */
    bool word(std::string_view word);
    /** Reads null; the next character is an "n". */
    void null_value();
    /** Reads true or false; the next character is a "t" or an "f". */
    bool boolean_value();
    /** Reads over one value of any kind, checking it all. */
    void skip_value();

    /** Object walking: after consuming "{", call first_key, then after each
        member's value next_key, until one gives false (the "}" consumed).
        A true leaves the reader just after the ":". */
    bool first_key(std::string& key);
    bool next_key(std::string& key);
    /** Array walking: after consuming "[", call first_element, then after
        each element next_element, until one gives false (the "]" consumed). */
    bool first_element();
    bool next_element();

protected:
    /** Throws the deriving module's own fault; must not return. */
    [[noreturn]] virtual void raise(Fault fault, Place where) = 0;

    /** Consumes one byte that is not a line end (the derived readers step
        over the brackets they have peeked). */
    void step() noexcept { ++pos_; }

private:
    [[noreturn]] void raise_at(Fault fault, std::size_t offset);
    /** Enters a container whose first member or element is next. */
    void enter();
    void leave() noexcept { --depth_; }
    /** A member's key and its ":". */
    void member_key(std::string& key);
    std::uint32_t hex4();

    std::string_view text_;
    Rules rules_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
    std::size_t depth_ = 0;
    Place key_place_{};
    std::string scratch_{};
};

} // namespace orvella::strict_json
