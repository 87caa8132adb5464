/*
 * Pins down which JSON values the project file readers accept and the exact text of the failure
 * they give otherwise. Most tests are tables: a row's JSON text is parsed into a tree, handed to
 * one reader, and the result or failure message is compared with the row. The number formatting
 * and `describe` tests come first because the later messages are built from the same wording, such
 * as "floating point `2.0`". Since messages are compared whole, a change of wording in a reader
 * shows up here even when it still rejects the same input.
 */
#include "project_file/read/read_rules.hpp"
#include "project_file/read/variant_reader.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace orvella::project_file {
namespace {

using testing::failure_of;
using testing::tree;

// A whole number still gets ".0" in plain form, so the text reads back as a float and not as an
// integer. The exponent form has no such need: 1e39 stays "1e39".
TEST(ReadRules, FloatTextIsShortestAndKeepsAPoint) {
    struct Case {
        double x;
        const char* text;
    };
    // The rows stand on both sides of the switch to exponent form: 1e15 is written out but 1e16 is
    // not, and 1e-5 is written out but 1e-6 is not. 2^64 shows the shortest digits that still
    // identify the double.
    const Case cases[] = {
        { 4.0, "4.0" },
        { -1.5, "-1.5" },
        { 0.1, "0.1" },
        { 1e39, "1e39" },
        { 1.5e-7, "1.5e-7" },
        { 0.0001, "0.0001" },
        { 1e16, "1e16" },
        { 1e15, "1000000000000000.0" },
        { 1.2345e17, "1.2345e17" },
        { 123456.75, "123456.75" },
        { -0.0, "-0.0" },
        { 0.0, "0.0" },
        { 18446744073709551616.0, "1.8446744073709552e19" },
        { 1e-5, "0.00001" },
        { 1e-6, "1e-6" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_float(c.x), c.text);
    }
}

// Widening to double first would give 0.1f as 0.10000000149011612; the float's own shortest digits
// are "0.1". The limits for plain form differ from those for doubles too: 1e13f already takes an
// exponent, while 1e-6f is still written out.
TEST(ReadRules, SinglePrecisionFloatTextUsesItsOwnDigits) {
    struct Case {
        float x;
        const char* text;
    };
    const Case cases[] = { { 65.0f, "65.0" },
                           { 0.1f, "0.1" },
                           { -12.5f, "-12.5" },
                           { 1e13f, "1e13" },
                           { 1e12f, "1000000000000.0" },
                           { 1e-6f, "0.000001" },
                           { 1e-7f, "1e-7" },
                           { 16777216.0f, "16777216.0" } };
    for (const auto& c : cases)
        EXPECT_EQ(format_f32(c.x), c.text);
}

TEST(ReadRules, DescribesWhatWasFound) {
    struct Case {
        const char* json;
        Wording wording;
        const char* text;
    };
    const Case cases[] = {
        { "null", Wording::tree, "null" },
        { "null", Wording::buffered, "unit value" },
        { "true", Wording::tree, "boolean `true`" },
        { "7", Wording::tree, "integer `7`" },
        { "-7", Wording::tree, "integer `-7`" },
        { "4.0", Wording::tree, "floating point `4.0`" },
        { "-0", Wording::tree, "floating point `-0.0`" },
        { R"("a\"b\\c\nd\u0001")", Wording::tree, R"(string "a\"b\\c\nd\u{1}")" },
        { "[1]", Wording::tree, "sequence" },
        { "{}", Wording::tree, "map" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(describe(tree(c.json), c.wording), c.text);
    }
}

// One row per value form: a JSON text and the failure it must give ("" reads).
struct FormCase {
    const char* json;
    const char* failure;
};

// Runs one reader over all rows. `read` is called once per row, so it is passed on as an lvalue
// and not forwarded.
template <class F>
void check_form(std::initializer_list<FormCase> cases, F&& read) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(failure_of(c.json, read), c.failure);
    }
}

// Two kinds of failure are kept apart: an integer outside the width is an "invalid value", while
// anything that is not an integer is an "invalid type". 2.0 is therefore refused by type even
// though it is whole.
TEST(ReadRules, UnsignedIntegersKeepToTheirWidth) {
    check_form({ { "255", "" },
                 { "256", "invalid value: integer `256`, expected u8" },
                 { "-1", "invalid value: integer `-1`, expected u8" },
                 { "2.0", "invalid type: floating point `2.0`, expected u8" },
                 { "null", "invalid type: null, expected u8" },
                 { "\"1\"", "invalid type: string \"1\", expected u8" } },
               [](json& v) { return read_u8(v); });
    check_form({ { "65535", "" }, { "65536", "invalid value: integer `65536`, expected u16" } },
               [](json& v) { return read_u16(v); });
    check_form({ { "4294967295", "" },
                 { "4294967296", "invalid value: integer `4294967296`, expected u32" },
                 { "4.0", "invalid type: floating point `4.0`, expected u32" } },
               [](json& v) { return read_u32(v); });
    // One past the largest u64 no longer fits an integer and is parsed as a float, so it fails by
    // type, unlike 256 for u8, which fails by value.
    check_form({ { "18446744073709551615", "" },
                 { "18446744073709551616",
                   "invalid type: floating point `1.8446744073709552e19`, expected u64" },
                 { "1.0", "invalid type: floating point `1.0`, expected u64" },
                 { "-0", "invalid type: floating point `-0.0`, expected u64" },
                 { "true", "invalid type: boolean `true`, expected u64" } },
               [](json& v) { return read_u64(v); });
    // Checks the value itself, since a detour through double would round it up to 2^64.
    EXPECT_EQ(read_u64(tree("18446744073709551615")), UINT64_MAX);
}

// Integers are accepted as floats, and a number too large for the width becomes infinity instead
// of failing.
TEST(ReadRules, FloatsTakeAnyNumber) {
    struct Case {
        const char* json;
        float expect;
    };
    // 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216. 3.4028235e38 must
    // stay the largest finite float and not tip over to infinity.
    const Case cases[] = {
        { "3", 3.0f },
        { "-4", -4.0f },
        { "0.1", 0.1f },
        { "1e39", std::numeric_limits<float>::infinity() },
        { "-1e300", -std::numeric_limits<float>::infinity() },
        { "3.4028235e38", std::numeric_limits<float>::max() },
        { "16777217", 16777216.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read_f32(tree(c.json)), c.expect);
    }
    // -0.0 compares equal to 0.0, so only the sign bit shows that the sign was kept.
    EXPECT_TRUE(std::signbit(read_f32(tree("-0"))));
    check_form({ { "null", "invalid type: null, expected f32" },
                 { "\"1\"", "invalid type: string \"1\", expected f32" } },
               [](json& v) { return read_f32(v); });
    check_form({ { "2", "" }, { "null", "invalid type: null, expected f64" } },
               [](json& v) { return read_f64(v); });
    EXPECT_EQ(read_f64(tree("-1")), -1.0);
}

TEST(ReadRules, TextsFlagsAndLists) {
    check_form({ { "true", "" },
                 { "0", "invalid type: integer `0`, expected a boolean" },
                 { "null", "invalid type: null, expected a boolean" } },
               [](json& v) { return read_bool(v); });
    check_form({ { "\"x\"", "" }, { "[]", "invalid type: sequence, expected a string" } },
               [](json& v) { return read_string(v); });
    check_form({ { "\"a/b\"", "" }, { "5", "invalid type: integer `5`, expected path string" } },
               [](json& v) { return read_path_text(v); });
    // A bad element fails the whole list with the element's own message, which does not say where
    // in the list it stood.
    check_form({ { "[1, 2]", "" },
                 { "{}", "invalid type: map, expected a sequence" },
                 { "[1, -2]", "invalid value: integer `-2`, expected u64" } },
               [](json& v) { return read_list(v, [](json& e) { return read_u64(e); }); });
    // Order and duplicates are kept: the list is not treated as a set.
    json list = tree("[3, 1, 3]");
    EXPECT_EQ(read_list(list, [](json& e) { return read_u8(e); }),
              (std::vector<std::uint8_t>{ 3, 1, 3 }));
}

TEST(ReadRules, PairsAndColours) {
    // Elements are read before the length is judged, so [-1] fails on its value and not on having
    // one element. Too few and too many elements have different wordings, and both give the actual
    // length.
    check_form({ { "[5, 1]", "" },
                 { "[]", "invalid length 0, expected a tuple of size 2" },
                 { "[5]", "invalid length 1, expected a tuple of size 2" },
                 { "[5, 1, 2]", "invalid length 3, expected fewer elements in array" },
                 { "[-1]", "invalid value: integer `-1`, expected u64" },
                 { "{}", "invalid type: map, expected a tuple of size 2" } },
               [](json& v) { return read_u64_pair(v); });
    check_form({ { "[255, 128, 0]", "" },
                 { "[256, 0, 0]", "invalid value: integer `256`, expected u8" },
                 { "[255, 128]", "invalid length 2, expected an array of length 3" },
                 { "[1, 2, 3, 4]", "invalid length 4, expected fewer elements in array" },
                 { "\"red\"", "invalid type: string \"red\", expected an array of length 3" } },
               [](json& v) { return read_color(v); });
    EXPECT_EQ(testing::read_ok("[5, 1]", [](json& v) { return read_u64_pair(v); }),
              (std::pair<std::uint64_t, std::uint64_t>{ 5, 1 }));
    EXPECT_EQ(testing::read_ok("[255, 128, 0]", [](json& v) { return read_color(v); }),
              (std::array<std::uint8_t, 3>{ 255, 128, 0 }));
}

// Map keys are texts that must spell an unsigned number in its one plain form, so two different
// keys cannot stand for the same id, as "7" and "07" would.
TEST(ReadRules, NumberKeysAreCanonicalDecimals) {
    const char* number_key = "invalid value: expected key to be a number in quotes";
    struct Case {
        const char* key;
        const char* failure;
    };
    // Keys that do not begin and end like a number get the general message without a position.
    // Those that do, but break the number rules or the type, get a more exact one with a column
    // counted within the key. In these rows the column equals the key's length: 20 for the twenty
    // digits of 2^64.
    const Case cases[] = {
        { "0", "" },
        { "7", "" },
        { "18446744073709551615", "" },
        { "", number_key },
        { " 7", number_key },
        { "7 ", number_key },
        { "+7", number_key },
        { "x1", number_key },
        { "1x", number_key },
        { "07", "invalid number at line 1 column 2" },
        { "-3", "invalid value: integer `-3`, expected u64 at line 1 column 2" },
        { "2.5", "invalid type: floating point `2.5`, expected u64 at line 1 column 3" },
        { "1e3", "invalid type: floating point `1000.0`, expected u64 at line 1 column 3" },
        { "-0", "invalid type: floating point `-0.0`, expected u64 at line 1 column 2" },
        { "18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected "
                                  "u64 at line 1 column 20" },
        { "-", "EOF while parsing a value at line 1 column 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Stays empty when nothing is thrown, which is what the accepted rows expect.
        std::string failure;
        try {
            parse_number_map_key(c.key, UINT64_MAX, "u64");
        } catch (const ReadError& e) {
            failure = e.message;
        }
        EXPECT_EQ(failure, c.failure);
    }
    // The limit is inclusive, so 300 passes with a limit of 300. The type name given beside it
    // appears in the failure text, as the u8 case below shows.
    EXPECT_EQ(parse_number_map_key("300", 300, "u16"), 300u);
    try {
        parse_number_map_key("300", UINT8_MAX, "u8");
        // Reached only if the key was accepted, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE();
    } catch (const ReadError& e) {
        EXPECT_EQ(e.message, "invalid value: integer `300`, expected u8 at line 1 column 3");
    }
}

TEST(ReadRules, NumberMapsVisitTextOrderButHoldNumberOrder) {
    json v = tree(R"({"10": "b", "9": "a", "2": "c"})");
    auto map = read_number_map(v, [](json& e) { return read_string(e); });
    std::vector<std::uint64_t> ids;
    for (auto& [id, text] : map)
        ids.push_back(id);
    // As text "10" sorts before "2" and "9"; the finished map must be ordered by number.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{ 2, 9, 10 }));
    EXPECT_EQ(map.at(9), "a");
    // The key is checked before its value.
    EXPECT_EQ(failure_of(R"({"07": 5})",
                         [](json& m) {
                             return read_number_map(m, [](json& e) { return read_string(e); });
                         }),
              "invalid number at line 1 column 2");
    EXPECT_EQ(failure_of("[]",
                         [](json& m) {
                             return read_number_map(m, [](json& e) { return read_string(e); });
                         }),
              "invalid type: sequence, expected a map");
}

// A variant's index is its position in these lists, so "Bus" reads as 2. The lengths 3, 2 and 1
// bring out the three wordings for an unknown name: "one of", "or", and the bare name.
constexpr std::array<std::string_view, 3> k_kinds{ "Audio", "Vca", "Bus" };
constexpr std::array<std::string_view, 2> k_two{ "Peak", "Loudness" };
constexpr std::array<std::string_view, 1> k_one{ "Only" };

TEST(ReadRules, EnumerationValues) {
    struct Case {
        const char* json;
        std::size_t index;
        const char* failure;
    };
    // A variant without data may be a string or a map whose single key holds null. Names are case
    // sensitive. The key count is checked first, then the name, then the data: {"Nope": 0} fails
    // on its name although 0 is wrong as well.
    const Case cases[] = {
        { R"("Audio")", 0, "" },
        { R"({"Bus": null})", 2, "" },
        { R"("audio")", 0, "unknown variant `audio`, expected one of `Audio`, `Vca`, `Bus`" },
        { R"({})", 0, "invalid value: map, expected map with a single key" },
        { R"({"Audio": null, "Bus": null})", 0,
          "invalid value: map, expected map with a single key" },
        { "0", 0, "invalid type: integer `0`, expected string or map" },
        { "null", 0, "invalid type: null, expected string or map" },
        { "[]", 0, "invalid type: sequence, expected string or map" },
        { R"({"Vca": 0})", 0, "invalid type: integer `0`, expected unit" },
        { R"({"Nope": 0})", 0, "unknown variant `Nope`, expected one of `Audio`, `Vca`, `Bus`" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(failure_of(c.json, [](json& v) { return read_unit_variant(v, k_kinds); }),
                  c.failure);
        // The index matters just for rows that read; in the failing rows it is a filler 0. The
        // text is parsed again here because `failure_of` hands back only the message.
        if (!*c.failure) {
            json v = tree(c.json);
            EXPECT_EQ(read_unit_variant(v, k_kinds), c.index);
        }
    }
    EXPECT_EQ(failure_of(R"("Average")", [](json& v) { return read_unit_variant(v, k_two); }),
              "unknown variant `Average`, expected `Peak` or `Loudness`");
    EXPECT_EQ(failure_of(R"("x")", [](json& v) { return read_unit_variant(v, k_one); }),
              "unknown variant `x`, expected `Only`");
    // Reading the bare string succeeds as a variant; the failure comes when `newtype_data` asks
    // for a value that a plain name does not carry.
    EXPECT_EQ(failure_of(R"("Peak")", [](json& v) { return newtype_data(read_variant(v, k_two)); }),
              "invalid type: unit variant, expected newtype variant");
}

} // namespace
} // namespace orvella::project_file
