/*
 * Puts the typed reading rules on top of the shared strict JSON reader, which keeps the text and
 * the position. Syntax faults met by that reader arrive in raise, which looks up their wording;
 * type and range faults found by the read methods go through fail_type or fail. Both ways end in
 * throw_at, so both give a JsonFault with the same message layout. The read methods look at the
 * next character before they consume anything, so a value of the wrong type is still whole when it
 * has to be described.
 */
#include "json_cursor.hpp"

#include "orvella/core/json/json_writer.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace orvella::plugins::json {

namespace {

using strict_json::Fault;
using strict_json::Kind;

// Nesting the records never come near; keeps skipping off the end of the stack.
constexpr strict_json::Rules k_rules{ .max_depth = 127, .check_utf8 = false };

struct Wording {
    const char* text;
    /** The column names the character at fault itself; otherwise the one
        before it, as for a text that ends. */
    bool on_the_character;
};

// Several faults share one wording, since the message names what was being read and not the exact
// step. The switch has no default; the return after it serves a value that matches no case.
Wording wording(Fault fault) {
    switch (fault) {
    case Fault::EndBeforeValue: return { "EOF while parsing a value", false };
    case Fault::EndInString:
    case Fault::EndInEscape: return { "EOF while parsing a string", false };
    case Fault::EndAfterArrayOpen:
    case Fault::EndAfterElement: return { "EOF while parsing a list", false };
    case Fault::EndBeforeKey:
    case Fault::EndBeforeColon:
    case Fault::EndAfterMember: return { "EOF while parsing an object", false };
    case Fault::ControlInString:
        return { "control character (\\u0000-\\u001F) found while parsing a string", true };
    case Fault::BadEscape: return { "invalid escape", true };
    case Fault::LoneLowSurrogate:
    case Fault::BadLowSurrogate: return { "lone leading surrogate in hex escape", false };
    case Fault::MissingLowSurrogate: return { "unexpected end of hex escape", false };
    case Fault::BadUtf8: return { "invalid unicode code point", false }; // not checked here
    case Fault::ExpectedValue:
    case Fault::BadNull:
    case Fault::BadBoolean: return { "expected value", true };
    case Fault::MissingDigits:
    case Fault::BadNumber: return { "invalid number", false };
    case Fault::ExpectedColon: return { "expected `:`", true };
    case Fault::ExpectedCommaOrBrace: return { "expected `,` or `}`", true };
    case Fault::ExpectedCommaOrBracket: return { "expected `,` or `]`", true };
    case Fault::KeyNotString: return { "key must be a string", true };
    case Fault::TrailingCommaInObject:
    case Fault::TrailingCommaInArray: return { "trailing comma", true };
    case Fault::TooDeep: return { "recursion limit exceeded", false };
    case Fault::TrailingCharacters: return { "trailing characters", true };
    }
    return { "invalid JSON", false };
}

[[noreturn]] void throw_at(const std::string& what, std::size_t line, std::size_t column) {
    throw JsonFault{ what + " at line " + std::to_string(line) + " column " + std::to_string(column) };
}

// Goes by the spelling, not the value: `100` is an integer here, `1e2` and `100.0` are not.
bool is_integer_token(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

double token_value(std::string_view t) {
    std::string copy(t);
    return std::strtod(copy.c_str(), nullptr);
}

} // namespace

Cursor::Cursor(std::string_view text) : Reader(text, k_rules) {}

void Cursor::raise(Fault fault, strict_json::Place where) {
    const Wording w = wording(fault);
    // With where.column() at 5 the message says 5 if the wording is on the character, and 4
    // otherwise.
    throw_at(w.text, where.line, where.column() - (w.on_the_character ? 0 : 1));
}

void Cursor::fail(const std::string& what) const {
    // The column counts what has been read on the line.
    const strict_json::Place at = here();
    throw_at(what, at.line, at.column() - 1);
}

void Cursor::expect(char c, const char* what) {
    // The end is asked for before the comparison, so a text that stops gets its own wording. step
    // comes before the mismatch fault because fail counts what has been read: the wrong character
    // must be consumed for the column to name it.
    const char got = peek();
    if (at_end())
        fail(std::string("EOF while parsing ") + what);
    step();
    if (got != c)
        fail(std::string("expected `") + c + "`");
}

std::string Cursor::describe_next() {
    switch (next_kind()) {
    case Kind::Null: null_value(); return "null";
    case Kind::Boolean: return boolean_value() ? "boolean `true`" : "boolean `false`";
    case Kind::String: {
        std::string s;
        string_into(s);
        return "string \"" + s + "\"";
    }
    case Kind::Array: skip_value(); return "sequence";
    case Kind::Object: skip_value(); return "map";
    case Kind::Number: break;
    }
    // Only numbers get this far. `-0` is described as floating point, since an integer could not
    // keep its sign.
    const std::string_view t = number_token().text;
    if (is_integer_token(t) && t != "-0")
        return "integer `" + std::string(t) + "`";
    return "floating point `" + project_file::format_json_f64(token_value(t)) + "`";
}

void Cursor::fail_type(std::string_view expected) {
    // Describing consumes the value, so the column lies at its end. A value that is itself
    // malformed raises its own syntax fault here, and the type fault is not reached.
    std::string found = describe_next();
    fail("invalid type: " + found + ", expected " + std::string(expected));
}

std::string Cursor::read_string(std::string_view expected) {
    if (peek() != '"')
        fail_type(expected);
    std::string s;
    string_into(s);
    return s;
}

bool Cursor::read_bool(std::string_view expected) {
    const char c = peek();
    if (c == 't' && word("true"))
        return true;
    if (c == 'f' && word("false"))
        return false;
    fail_type(expected);
}

std::uint32_t Cursor::read_u32() { return static_cast<std::uint32_t>(read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32")); }

std::uint64_t Cursor::read_unsigned(std::uint64_t max, std::string_view type) {
    const char c = peek();
    if (c != '-' && (c < '0' || c > '9'))
        fail_type(type);
    const std::string_view t = number_token().text;
    // A whole number in floating spelling, such as `7.0`, is a type fault. The test has to precede
    // from_chars, which would stop at the point and give 7.
    if (!is_integer_token(t) || t == "-0") {
        fail("invalid type: floating point `" + project_file::format_json_f64(token_value(t)) + "`, expected " +
             std::string(type));
    }
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // With a max of 4294967295, `4294967296` still parses into v and fails on v > max; a number
    // beyond 64 bits fails through ec.
    if (t.front() == '-' || ec != std::errc() || end != t.data() + t.size() || v > max)
        fail("invalid value: integer `" + std::string(t) + "`, expected " + std::string(type));
    return v;
}

double Cursor::read_f64_or_null() {
    const char c = peek();
    if (c == 'n' && word("null"))
        return std::numeric_limits<double>::quiet_NaN();
    if (c != '-' && (c < '0' || c > '9'))
        fail_type("f64");
    return token_value(number_token().text);
}

} // namespace orvella::plugins::json
