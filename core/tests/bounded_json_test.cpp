/*
 * Checks that parse_bounded agrees with nlohmann's own parser on what it accepts, and reports bad
 * input as an error value instead of a parsed one. Nesting is limited by k_depth_limit, and an
 * error carries both a raw message and a form that ends with the line and column. The ordered
 * variant is checked for key order and for refusing the same texts.
 */
#include "orvella/core/json/bounded_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvella::json_text {
namespace {

using json = nlohmann::json;

// Gives arrays nested exactly this deep, so k_depth_limit is the deepest text accepted and one
// more is the shallowest refused.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(BoundedJson, TakesWhatTheLibraryTakesAsTheLibraryReadsIt) {
    // 1e-400 underflows and 18446744073709551616 is one above the largest 64-bit integer, yet both
    // must be read as the library reads them; only overflow to infinity is a fault.
    const std::string texts[] = { R"({"b":[1,-2,3.5,"x\u00e9",null,true],"a":{}})", " 7 ", "\"\"", "1e-400",
                                  "18446744073709551616", nested(k_depth_limit) };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const auto parsed = parse_bounded(text);
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(*parsed, json::parse(text));
    }
    const auto ordered = parse_bounded_ordered(R"({"b":1,"a":2})");
    ASSERT_TRUE(ordered.ok());
    // With sorted keys the first one would be "a".
    EXPECT_EQ(ordered->begin().key(), "b");
}

TEST(BoundedJson, EveryFaultIsAValueWithItsPlace) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        std::string placed;
    };
    // The depth rows show where reading stops: the 129th opening bracket in the first, and column
    // 134 in the second, because the six characters {"id": already use one level and 128 brackets
    // follow.
    const Case cases[] = {
        { "a number beyond the double range", "1e400",
          "[json.exception.out_of_range.406] number overflow parsing '1e400'",
          "number overflow parsing '1e400' at line 1 column 5" },
        { "one inside an array", "[1, -1e400]", "[json.exception.out_of_range.406] number overflow parsing '-1e400'",
          "number overflow parsing '-1e400' at line 1 column 10" },
        { "a syntax error, in the library's words", "{",
          "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing object key - "
          "unexpected end of input; expected string literal",
          "syntax error while parsing object key - unexpected end of input; expected string literal at line 1 column 2" },
        { "trailing text", "[1] x",
          "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while parsing value - "
          "invalid literal; last read: '1] x'; expected end of input",
          "syntax error while parsing value - invalid literal; last read: '1] x'; expected end of input at line 1 "
          "column 5" },
        { "one level past the limit", nested(k_depth_limit + 1), "recursion limit exceeded at line 1 column 129",
          "recursion limit exceeded at line 1 column 129" },
        { "far past it, on a later line", "\n{\"id\":" + nested(100'000) + "}",
          "recursion limit exceeded at line 2 column 134", "recursion limit exceeded at line 2 column 134" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_bounded(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().message, c.message);
        EXPECT_EQ(parsed.error().placed(), c.placed);
        EXPECT_FALSE(parse_bounded_ordered(c.text).ok());
    }
}

} // namespace
} // namespace orvella::json_text
