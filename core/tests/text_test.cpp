#include "orvella/core/text.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace orvella {
namespace {

// Program arguments, environment values, reference files and the decoder's
// extension hint are all refused by this one check, so each way a sequence
// can be ill-formed is listed once.
TEST(Utf8, WellFormedIsExactlyTheUnicodeRule) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        { ""sv, true },
        { "plain ASCII \x7f"sv, true },
        { "\0 inside"sv, true },
        { "\xC3\xA9"sv, true },            // é
        { "\xE2\x82\xAC"sv, true },        // €
        { "\xF0\x9F\x8E\xB5"sv, true },    // U+1F3B5
        { "\xF4\x8F\xBF\xBF"sv, true },    // U+10FFFF, the last code point
        { "\xED\x9F\xBF"sv, true },        // U+D7FF, just below the surrogates
        { "\x80"sv, false },               // a lone continuation byte
        { "\xC0\xAF"sv, false },           // overlong "/"
        { "\xC1\xBF"sv, false },           // overlong, two bytes
        { "\xE0\x9F\xBF"sv, false },       // overlong, three bytes
        { "\xF0\x8F\xBF\xBF"sv, false },   // overlong, four bytes
        { "\xED\xA0\x80"sv, false },       // U+D800, a surrogate
        { "\xED\xBF\xBF"sv, false },       // U+DFFF
        { "\xF4\x90\x80\x80"sv, false },   // U+110000, beyond Unicode
        { "\xF5\x80\x80\x80"sv, false },   // a lead byte no code point has
        { "\xFF"sv, false },
        { "\xC3"sv, false },               // cut short at the end
        { "\xE2\x82"sv, false },
        { "\xF0\x9F\x8E"sv, false },
        { "\xC3("sv, false },              // a continuation byte missing
        { "a\xE2\x82\xACz\xC3"sv, false }, // well-formed, then cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    }
}

} // namespace
} // namespace orvella
