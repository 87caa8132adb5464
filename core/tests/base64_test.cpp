/*
 * Checks base64_decode on accepted and refused texts, and base64_encode on known pairs and by
 * decoding its output again. Two helpers turn bytes into strings so that the tables can hold
 * literals, with a refusal kept apart from an empty result.
 */
#include "orvella/core/base64.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

std::optional<std::string> decode(std::string_view text) {
    auto bytes = base64_decode(text);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string encode(std::string_view text) {
    return base64_encode({ reinterpret_cast<const std::uint8_t*>(text.data()), text.size() });
}

TEST(Base64, Decoding) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // Padding may end a group in mid-text, so TQ==TQ== gives two bytes. TR== holds 010011 010001:
    // the first eight bits are M, the last four are dropped.
    const Case cases[] = {
        { "TWFu", "Man" },
        { "TQ==", "M" },
        { "TWE=", "Ma" },
        { "TQ=", std::nullopt },
        { "T Q = =", "M" },
        { "\tTW\r\nFu\f", "Man" },
        { "TQ==TQ==", "MM" },
        { "", "" },
        { " \n ", "" },
        { "TQ=Q", std::nullopt },
        { "T===", std::nullopt },
        { "====", std::nullopt },
        { "TW-u", std::nullopt },
        { "TWFu\v", std::nullopt }, // vertical tab is no ASCII white space here
        { "TR==", "M" },            // left-over bits are ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(Base64, EncodingRoundTrips) {
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("M"), "TQ==");
    EXPECT_EQ(encode("Ma"), "TWE=");
    EXPECT_EQ(encode("Man"), "TWFu");
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(255 - i));
    // The lengths 0, 37, 74 and so on to 222 leave 0, 1 or 2 bytes after the last full group of
    // three, so each padding form occurs.
    for (std::size_t n = 0; n <= all.size(); n += 37) {
        std::vector<std::uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(base64_decode(base64_encode(part)), part);
    }
}

} // namespace
} // namespace orvella
