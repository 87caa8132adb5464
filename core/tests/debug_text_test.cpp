#include "orvella/core/debug_text.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace orvella {
namespace {

// Automation lane keys and the audio back-ends' stream texts quote names with
// this: two different names must never read alike.
TEST(QuotedText, EscapesQuotesBackslashesAndControlBytes) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text, quoted;
    };
    const Case cases[] = {
        { ""sv, R"("")"sv },
        { "Gain"sv, R"("Gain")"sv },
        { R"(say "hi")"sv, R"("say \"hi\"")"sv },
        { R"(C:\audio)"sv, R"("C:\\audio")"sv },
        { "a\nb\tc\rd"sv, R"("a\nb\tc\rd")"sv },
        { "\x01\x0b\x1f"sv, R"("\u{1}\u{b}\u{1f}")"sv },
        { "\0"sv, R"("\u{0}")"sv },
        { "del\x7f"sv, R"("del\u{7f}")"sv },
        { "caf\xC3\xA9 \xFF"sv, "\"caf\xC3\xA9 \xFF\""sv }, // other bytes stay as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(quoted_text(c.text), c.quoted);
    }
}

} // namespace
} // namespace orvella
