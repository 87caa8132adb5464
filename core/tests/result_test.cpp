/*
 * Checks that a Result holds either a value or an error, never confuses the two, and gives up an
 * owned value by move. parse_digit supplies both outcomes to the first test.
 */
#include "orvella/core/result.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvella {
namespace {

// Both returns convert to the Result: fail() makes the error side, a plain int the value side.
Result<int> parse_digit(char c) {
    if (c < '0' || c > '9')
        return fail("not a digit: " + std::string(1, c));
    return c - '0';
}

TEST(Result, CarriesValueOrMessage) {
    struct Case { char input; bool ok; int value; const char* message; };
    constexpr Case cases[] = { { '7', true, 7, "" }, { '0', true, 0, "" }, { 'x', false, 0, "not a digit: x" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto r = parse_digit(c.input);
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok)
            EXPECT_EQ(*r, c.value);
        else
            EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.value_or(-1), c.ok ? c.value : -1);
    }
}

TEST(Result, SameValueAndErrorTypeStayDistinct) {
    // Both sides are strings, so the type cannot tell them apart; wrapping in fail() is what marks
    // an error.
    Result<std::string, std::string> good = std::string("take 1");
    Result<std::string, std::string> bad = fail(std::string("disk full"));
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(*good, "take 1");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "disk full");
    EXPECT_NE(good, bad);
}

TEST(Result, MovesOutOwnedValues) {
    Status<> done = k_ok;
    EXPECT_TRUE(done.ok());
    Result<std::string> r = std::string(1000, 'a');
    std::string taken = std::move(r).value();
    EXPECT_EQ(taken.size(), 1000u);
}

} // namespace
} // namespace orvella
