/*
 * Tests the JSON Reader through Probe, a subclass that turns a reported fault into an exception
 * holding the fault and its place. Tables of texts then check which fault is found and where,
 * which texts pass, and what strings and numbers come out. Reading uses up the text, so each row
 * gets its own Probe. Nesting depth and the UTF-8 check are set through Rules.
 */
#include "orvella/core/json/strict_json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orvella::strict_json {
namespace {

// What raise() throws and check() hands back, so that a test can compare the fault and the place
// separately.
struct Caught {
    Fault fault;
    Place where;
};

class Probe : public Reader {
public:
    explicit Probe(std::string_view text, Rules rules = {}) : Reader(text, rules) {}

    /** Checks one whole value; the fault when there is one. */
    std::optional<Caught> check() {
        try {
            // Reads one value of any kind without keeping it; finish() then refuses anything but
            // blanks behind it. Without that call "1 2" would pass, as its first value is well
            // formed.
            skip_value();
            finish();
            return std::nullopt;
        } catch (const Caught& c) {
            return c;
        }
    }

    /** The string the text holds, or the fault. */
    std::string decoded() {
        // Nothing is caught here, so a fault leaves as a Caught exception and fails the test that
        // called.
        std::string out;
        if (next_kind() != Kind::String)
            return "(not a string)";
        string_into(out);
        finish();
        return out;
    }

    using Reader::step;

private:
    // The function is declared never to return, so it has to leave by an exception; this one
    // passes through the Reader up to check().
    [[noreturn]] void raise(Fault fault, Place where) override { throw Caught{ fault, where }; }
};

TEST(StrictJson, RefusesWhatIsNotStandardJsonAtTheBreakingCharacter) {
    struct Case {
        std::string_view text;
        Fault fault;
        std::size_t offset;
    };
    // The offset is where reading broke off, not always where the mistake began. A wrong word such
    // as "nul" is reported at its first letter, a trailing comma at the bracket after it, a bad
    // surrogate after its four digits. Invalid UTF-8 is reported behind the closing quote: in the
    // "caf" row that is offset 6. "01" breaks at 1, since 0 is already a complete number. The
    // texts with a NUL byte give their length, because a view made from a plain literal would stop
    // there.
    const Case cases[] = {
        { "", Fault::EndBeforeValue, 0 },
        { "  \n ", Fault::EndBeforeValue, 4 },
        { "\"abc", Fault::EndInString, 4 },
        { "\"a\\", Fault::EndInEscape, 3 },
        { "\"\\u12", Fault::EndInEscape, 5 },
        { "[", Fault::EndAfterArrayOpen, 1 },
        { "[1 ", Fault::EndAfterElement, 3 },
        { "[1,", Fault::EndBeforeValue, 3 },
        { "{", Fault::EndBeforeKey, 1 },
        { "{\"a\":1,", Fault::EndBeforeKey, 7 },
        { "{\"a\"", Fault::EndBeforeColon, 4 },
        { "{\"a\":", Fault::EndBeforeValue, 5 },
        { "{\"a\":1", Fault::EndAfterMember, 6 },
        { "\"a\tb\"", Fault::ControlInString, 2 },
        { "\"a\nb\"", Fault::ControlInString, 2 },
        { "\"\\x\"", Fault::BadEscape, 2 },
        { "\"\\u12g4\"", Fault::BadEscape, 5 },
        { "\"\\u12\"", Fault::BadEscape, 5 },
        { "\"\\udc00\"", Fault::LoneLowSurrogate, 7 },
        { "\"\\ud800\"", Fault::MissingLowSurrogate, 7 },
        { "\"\\ud800x\"", Fault::MissingLowSurrogate, 7 },
        { "\"\\ud800\\n\"", Fault::MissingLowSurrogate, 7 },
        { "\"\\ud800\\u0041\"", Fault::BadLowSurrogate, 13 },
        { "\"\\ud800\\ud800\"", Fault::BadLowSurrogate, 13 },
        { "\"caf\xe9\"", Fault::BadUtf8, 6 },
        { "\"\xed\xa0\x80\"", Fault::BadUtf8, 5 },
        { "'a'", Fault::ExpectedValue, 0 },
        { "+1", Fault::ExpectedValue, 0 },
        { ".5", Fault::ExpectedValue, 0 },
        { "[,1]", Fault::ExpectedValue, 1 },
        { "\xEF\xBB\xBF{}", Fault::ExpectedValue, 0 },
        { "nul", Fault::BadNull, 0 },
        { "[nil]", Fault::BadNull, 1 },
        { "tru", Fault::BadBoolean, 0 },
        { "[fals]", Fault::BadBoolean, 1 },
        { "-", Fault::MissingDigits, 1 },
        { "-x", Fault::MissingDigits, 1 },
        { "1.", Fault::BadNumber, 2 },
        { "1.e5", Fault::BadNumber, 2 },
        { "1e", Fault::BadNumber, 2 },
        { "1e+", Fault::BadNumber, 3 },
        { "01", Fault::TrailingCharacters, 1 },
        { "-01", Fault::TrailingCharacters, 2 },
        { "{\"a\" 1}", Fault::ExpectedColon, 5 },
        { "{\"a\":1 \"b\":2}", Fault::ExpectedCommaOrBrace, 7 },
        { "[1 2]", Fault::ExpectedCommaOrBracket, 3 },
        { "{a:1}", Fault::KeyNotString, 1 },
        { "{\"a\":1, 2:1}", Fault::KeyNotString, 8 },
        { "{\"a\":1, }", Fault::TrailingCommaInObject, 8 },
        { "[1,\n]", Fault::TrailingCommaInArray, 4 },
        { "[1] x", Fault::TrailingCharacters, 4 },
        { "{} {}", Fault::TrailingCharacters, 3 },
        { "1 2", Fault::TrailingCharacters, 2 },
        { "[1]]", Fault::TrailingCharacters, 3 },
        { "/* */ 1", Fault::ExpectedValue, 0 },
        { "1 // note", Fault::TrailingCharacters, 2 },
        { std::string_view("[\"a\0\"]", 6), Fault::ControlInString, 3 },
        { std::string_view("1\0", 2), Fault::TrailingCharacters, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        Probe probe(c.text);
        const auto caught = probe.check();
        // Must hold before caught is dereferenced below.
        ASSERT_TRUE(caught.has_value());
        EXPECT_EQ(caught->fault, c.fault);
        EXPECT_EQ(caught->where.offset, c.offset);
    }
}

TEST(StrictJson, AcceptsEveryStandardForm) {
    // Only the form is checked, so 1e400 and an integer one past the 64-bit range pass, and so
    // does a key given twice. A NUL is fine as an escape, though the raw byte is refused.
    const std::string_view good[] = {
        "0",       "-0",        "12",         "-12.5e-3",  "1E+9",  "0.0",   "1e400", "18446744073709551616",
        "true",    "false",     "null",       "\"\"",      "[]",    "{}",    " [ ] ", "\t{\r\n}\n",
        "[1,[2,[3]],{\"a\":{}}]", "{\"a\":1,\"a\":2}", "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"",
        "\"\\ud83c\\udfb5\"", "\"\xf0\x9f\x8e\xb5\"", "\"\\u00e9\"", "\"\\u0000\"",
    };
    for (const auto text : good) {
        SCOPED_TRACE(std::string(text));
        Probe probe(text);
        EXPECT_FALSE(probe.check().has_value());
    }
}

TEST(StrictJson, StringsResolveEveryEscape) {
    struct Case {
        std::string_view text;
        std::string_view value;
    };
    // A surrogate pair becomes one character: d83c and dfb5 give 0x10000 + 0x3c * 0x400 + 0x3b5 =
    // 0x1f3b5, which is four bytes in UTF-8. Hex digits may be in either case. Escaped and
    // directly written characters can be mixed in one string.
    const Case cases[] = {
        { R"("plain")", "plain" },
        { R"("a\"b\\c\/d")", "a\"b\\c/d" },
        { R"("\b\f\n\r\t")", "\b\f\n\r\t" },
        { R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac" },
        { R"("\ud83c\udfb5!")", "\xf0\x9f\x8e\xb5!" },
        { R"("\uDBFF\uDFFF")", "\xf4\x8f\xbf\xbf" },
        { R"("x\u0000y")", std::string_view("x\0y", 3) },
        { "\"caf\xc3\xa9 \\u00e9\"", "caf\xc3\xa9 \xc3\xa9" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        Probe probe(c.text);
        EXPECT_EQ(probe.decoded(), c.value);
    }
}

TEST(StrictJson, BytesThatAreNotUtf8PassWhenTheRulesAllow) {
    // With the check off, the byte comes through unchanged; the same text is refused as BadUtf8
    // under the default rules.
    Probe probe("\"caf\xe9\"", Rules{ .max_depth = 128, .check_utf8 = false });
    EXPECT_EQ(probe.decoded(), "caf\xe9");
}

TEST(StrictJson, NumbersKeepTheirTextAndForm) {
    struct Case {
        std::string_view text;
        std::string_view token;
        bool integer;
        bool negative;
    };
    // The token ends before the first character that cannot belong to it, so "1E-9x" gives "1E-9"
    // and leaves the x unread. Whether a number is an integer depends on how it is written: 12.0
    // is not one, while twenty nines are, although they do not fit in 64 bits. "-0" keeps its
    // sign.
    const Case cases[] = {
        { "0,", "0", true, false },          { "-0]", "-0", true, true },
        { "42}", "42", true, false },        { "-7 ", "-7", true, true },
        { "1.5", "1.5", false, false },      { "-2e3", "-2e3", false, true },
        { "1E-9x", "1E-9", false, false },   { "12.0", "12.0", false, false },
        { "99999999999999999999", "99999999999999999999", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        Probe probe(c.text);
        ASSERT_EQ(probe.next_kind(), Kind::Number);
        const NumberToken token = probe.number_token();
        EXPECT_EQ(token.text, c.token);
        EXPECT_EQ(token.integer, c.integer);
        EXPECT_EQ(token.negative, c.negative);
    }
}

TEST(StrictJson, NestingIsBoundedForScalarsAndContainersAlike) {
    // Puts the given number of arrays around the text: two levels around "1" give "[[1]]".
    auto nested = [](std::size_t levels, std::string_view inside) {
        return std::string(levels, '[') + std::string(inside) + std::string(levels, ']');
    };
    struct Case {
        std::size_t max_depth;
        std::size_t levels;
        std::string_view inside;
        bool refused;
    };
    // A value is refused when more containers than max_depth lie around it. With a limit of 3,
    // "[[[[]]]]" passes because three arrays surround the innermost one, but a 1 inside that one
    // has four around it. With a limit of 0, "[]" passes and "[1]" does not.
    const Case cases[] = {
        { 3, 3, "1", false }, { 3, 4, "", false },   { 3, 4, "1", true },
        { 3, 5, "", true },   { 0, 1, "", false },   { 0, 1, "1", true },
        { 128, 128, "1", false }, { 128, 129, "1", true },
    };
    for (const auto& c : cases) {
        const std::string text = nested(c.levels, c.inside);
        SCOPED_TRACE(text);
        Probe probe(text, Rules{ .max_depth = c.max_depth, .check_utf8 = true });
        const auto caught = probe.check();
        ASSERT_EQ(caught.has_value(), c.refused);
        if (caught) {
            EXPECT_EQ(caught->fault, Fault::TooDeep);
            // The text starts with nothing but brackets, so the value inside n arrays stands at
            // offset n, and the first one too deep at max_depth + 1.
            EXPECT_EQ(caught->where.offset, c.max_depth + 1) << "at the first value too deep";
        }
    }
    // Objects count the same, and the place is the value after its key.
    Probe objects(R"({"a": {"b": {"c":  1}}})", Rules{ .max_depth = 2, .check_utf8 = true });
    const auto caught = objects.check();
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->fault, Fault::TooDeep);
    EXPECT_EQ(caught->where.offset, 19u);

    // Closing a container gives its level back.
    Probe siblings("[[[]],[[]],[[]]]", Rules{ .max_depth = 2, .check_utf8 = true });
    EXPECT_FALSE(siblings.check().has_value());
}

TEST(StrictJson, PlacesCountLinesFromBlanks) {
    struct Case {
        std::string_view text;
        std::size_t line;
        std::size_t column;
    };
    // Lines and columns start at 1, and "\r\n" counts as one line break. Blanks are the only place
    // for a line break, since a raw one inside a string is a fault. In the last row the two-byte
    // character puts x in column 8, where counting characters would give 7.
    const Case cases[] = {
        { "x", 1, 1 },
        { "[\n  1,\n  x]", 3, 3 },
        { "{\r\n\"a\":\r\n  tru}", 3, 3 },
        { "\n\n\n", 4, 1 },
        { "[\"\xc3\xa9\", x]", 1, 8 }, // columns count bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        Probe probe(c.text);
        const auto caught = probe.check();
        ASSERT_TRUE(caught.has_value());
        EXPECT_EQ(caught->where.line, c.line);
        EXPECT_EQ(caught->where.column(), c.column);
    }
}

TEST(StrictJson, ObjectsGiveEveryKeyInTextOrderWithItsPlace) {
    Probe probe("{\"b\": 1,\n \"a\": [true, null],\n  \"b\": \"x\", \"\\u00e9\": {}}");
    ASSERT_EQ(probe.next_kind(), Kind::Object);
    // Takes the opening brace, which next_kind() has only looked at; first_key() expects to start
    // behind it.
    probe.step();
    std::vector<std::string> keys;
    std::vector<std::pair<std::size_t, std::size_t>> places;
    std::string key;
    // The value must be read or skipped before next_key() is called, since that call goes on from
    // where the value ended. The same string is filled anew each time, so the key is copied into
    // the list.
    for (bool more = probe.first_key(key); more; more = probe.next_key(key)) {
        keys.push_back(key);
        places.emplace_back(probe.key_place().line, probe.key_place().column());
        probe.skip_value();
    }
    probe.finish();
    // The key "b" is reported twice, so dealing with duplicates is left to the caller. Escapes in
    // keys are resolved as in other strings.
    EXPECT_EQ(keys, (std::vector<std::string>{ "b", "a", "b", "\xc3\xa9" }));
    EXPECT_EQ(places, (std::vector<std::pair<std::size_t, std::size_t>>{ { 1, 2 }, { 2, 2 }, { 3, 3 }, { 3, 13 } }));
}

TEST(StrictJson, ValuesAreToldByTheirFirstCharacter) {
    struct Case {
        std::string_view text;
        Kind kind;
    };
    const Case cases[] = {
        { " null", Kind::Null },   { "true", Kind::Boolean }, { "false", Kind::Boolean },
        { "-1", Kind::Number },    { "7", Kind::Number },     { "\"s\"", Kind::String },
        { "\n[1]", Kind::Array },  { "{}", Kind::Object },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        Probe probe(c.text);
        // Leading blanks do not get in the way, and the check that follows still reads the whole
        // value from its start.
        EXPECT_EQ(probe.next_kind(), c.kind);
        EXPECT_FALSE(probe.check().has_value()) << "telling the kind consumes nothing";
    }
}

} // namespace
} // namespace orvella::strict_json
