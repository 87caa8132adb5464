/*
 * Checks how numbers are written and read in the two interface languages. Both tests run their
 * inputs under English and then French, switching the process-wide language through set_language
 * before anything is formatted or parsed. Writing follows that language, while reading takes a
 * point or a comma under either.
 */
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvella::editors {
namespace {

TEST(ShownNumbers, FrenchWritesADecimalCommaWhereEnglishWritesAPoint) {
    testing::EnglishAfter restore;
    struct Case {
        std::string text, english, french;
    };
    const Case cases[] = {
        { "5.3 ms", "5.3 ms", "5,3 ms" },
        { "-12.25 dB / +0.5 dB", "-12.25 dB / +0.5 dB", "-12,25 dB / +0,5 dB" },
        { "1:02.500", "1:02.500", "1:02,500" },
        // Not decimals: a version, an address, a sentence's full stop, a file's type.
        { "Orvella 1.2.3", "Orvella 1.2.3", "Orvella 1.2.3" },
        { "127.0.0.1", "127.0.0.1", "127.0.0.1" },
        { "Done in 5.", "Done in 5.", "Done in 5." },
        { "take 2.wav", "take 2.wav", "take 2.wav" },
        { ".5 and 5.", ".5 and 5.", ".5 and 5." },
    };
    for (const bool french : { false, true }) {
        set_language(french ? InterfaceLanguage::French : InterfaceLanguage::English);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text + (french ? " in French" : " in English"));
            EXPECT_EQ(shown_decimals(c.text), french ? c.french : c.english);
        }
        EXPECT_EQ(decimal_text(5.333, 1), french ? "5,3" : "5.3");
        EXPECT_EQ(decimal_text(0.25, 2, true), french ? "+0,25" : "+0.25");
        // The plus flag adds nothing to a negative value, and without decimals there is no mark to
        // translate, so both languages give "-3".
        EXPECT_EQ(decimal_text(-3.0, 0, true), "-3");
    }
}

TEST(ShownNumbers, ATypedValueReadsWithAPointOrAComma) {
    testing::EnglishAfter restore;
    for (const bool french : { false, true }) {
        set_language(french ? InterfaceLanguage::French : InterfaceLanguage::English);
        SCOPED_TRACE(french ? "French" : "English");
        // Exact equality is meant: the parsed value must be the same double as the literal.
        EXPECT_EQ(read_decimal("5.3"), 5.3);
        EXPECT_EQ(read_decimal(" 5,3 "), 5.3);
        EXPECT_EQ(read_decimal("+2,5"), 2.5);
        EXPECT_EQ(read_decimal("-0.75"), -0.75);
        // The whole text must be one number: a second comma, a unit or an empty text gives
        // nullopt, not the part read so far.
        EXPECT_EQ(read_decimal("5,3,1"), std::nullopt);
        EXPECT_EQ(read_decimal("5 ms"), std::nullopt);
        EXPECT_EQ(read_decimal(""), std::nullopt);
    }
}

} // namespace
} // namespace orvella::editors
