#include "orvella/core/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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
        { "\xC3\xA9"sv, true },          // é
        { "\xE2\x82\xAC"sv, true },      // €
        { "\xF0\x9F\x8E\xB5"sv, true },  // U+1F3B5
        { "\xF4\x8F\xBF\xBF"sv, true },  // U+10FFFF, the last code point
        { "\xED\x9F\xBF"sv, true },      // U+D7FF, just below the surrogates
        { "\x80"sv, false },             // a lone continuation byte
        { "\xC0\xAF"sv, false },         // overlong "/"
        { "\xC1\xBF"sv, false },         // overlong, two bytes
        { "\xE0\x9F\xBF"sv, false },     // overlong, three bytes
        { "\xF0\x8F\xBF\xBF"sv, false }, // overlong, four bytes
        { "\xED\xA0\x80"sv, false },     // U+D800, a surrogate
        { "\xED\xBF\xBF"sv, false },     // U+DFFF
        { "\xF4\x90\x80\x80"sv, false }, // U+110000, beyond Unicode
        { "\xF5\x80\x80\x80"sv, false }, // a lead byte no code point has
        { "\xFF"sv, false },
        { "\xC3"sv, false }, // cut short at the end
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

// Long ASCII runs are passed over many bytes at a time: a sequence at any
// place in such a run, or cut across the end of a stretch, is still judged.
TEST(Utf8, ASequenceAnywhereInALongAsciiRunIsJudged) {
    struct Case {
        const char* sequence;
        bool valid;
    };
    const Case cases[] = {
        { "\xC3\xA9", true },
        { "\xF0\x9F\x8E\xB5", true },
        { "\xFF", false },
        { "\xC3", false },          // the next byte is ASCII
        { "\xE2\x82", false },      // the same, two bytes in
        { "\xED\xA0\x80", false },  // a surrogate
    };
    // Past two of the longest stretches, so that every place of a sequence
    // within and across them is tried, after a well-formed accented letter
    // or none.
    constexpr std::size_t k_run = 300;
    for (const auto& c : cases) {
        for (const char* before : { "", "\xC3\xA9" }) {
            for (std::size_t at = 0; at <= k_run; ++at) {
                std::string text = before + std::string(k_run, 'a');
                text.insert(std::string_view(before).size() + at, c.sequence);
                SCOPED_TRACE(::testing::PrintToString(text));
                ASSERT_EQ(is_valid_utf8(text), c.valid);
            }
        }
    }
}

// Command words, back-end names and file extensions are matched with these,
// whatever locale the window's toolkit has set: only A to Z fold.
TEST(AsciiText, CaseFoldsOnlyAsciiLetters) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const Case cases[] = {
        { "PipeWire"sv, "pipewire"sv, true },
        { "WAV"sv, "wav"sv, true },
        { ""sv, ""sv, true },
        { "wav"sv, "wave"sv, false }, // a prefix is not equal
        { "wave"sv, "wav"sv, false },
        { "@[`{"sv, "@[`{"sv, true }, // the bytes around the letters stay
        { "@"sv, "`"sv, false },
        { "["sv, "{"sv, false },
        { "\xC3\x89"sv, "\xC3\xA9"sv, false }, // "É" and "é" are not ASCII
        { "\xC0"sv, "\xE0"sv, false },         // nor Latin-1 capitals
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal);
        EXPECT_EQ(equal_ignoring_ascii_case(c.b, c.a), c.equal);
    }
    EXPECT_EQ(ascii_lower('Q'), 'q');
    EXPECT_EQ(ascii_lower('q'), 'q');
    EXPECT_EQ(ascii_lower('\xC0'), '\xC0');
}

TEST(AsciiText, TrimRemovesTheSixAsciiBlanksAtBothEnds) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text, trimmed;
    };
    const Case cases[] = {
        { " \t\n\r\f\vword \t\n\r\f\v"sv, "word"sv },
        { "two  words"sv, "two  words"sv }, // inner blanks stay
        { "  a = b  "sv, "a = b"sv },
        { " \t\n"sv, ""sv },
        { ""sv, ""sv },
        { "\0 x"sv, "\0 x"sv },                           // a NUL is not blank
        { "\xC2\xA0x\xC2\xA0"sv, "\xC2\xA0x\xC2\xA0"sv }, // nor a no-break space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(trim_blanks(c.text), c.trimmed);
    }
}

TEST(UnicodeText, TrimWhiteSpaceRemovesEveryWhiteSpaceCharacterAtBothEnds) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text, trimmed;
    };
    const Case cases[] = {
        { " \t\n\r\f\vword \t\n\r\f\v"sv, "word"sv },
        { "\xC2\xA0\xE3\x80\x80Pad\xE2\x80\xAF\xC2\x85"sv, "Pad"sv }, // no-break, ideographic, narrow, next line
        { "\xE2\x80\x8Bx"sv, "\xE2\x80\x8Bx"sv },                      // a zero-width space is not white space
        { "two  words"sv, "two  words"sv },
        { "\xE3\x80\x80 \t"sv, ""sv },
        { ""sv, ""sv },
        { "\xFF x \xA0"sv, "\xFF x \xA0"sv },          // ill-formed bytes are never white space
        { " \xE3\x80"sv, "\xE3\x80"sv },                  // nor is a cut sequence
        { "x\xC2\xA0\xC2"sv, "x\xC2\xA0\xC2"sv },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(trim_white_space(c.text), c.trimmed);
    }
}

TEST(UnicodeText, SplitWhiteSpaceSeparatesWordsAtEveryWhiteSpaceRun) {
    using namespace std::string_view_literals;
    using Words = std::vector<std::string_view>;
    struct Case {
        std::string_view text;
        Words words;
    };
    const Case cases[] = {
        { "a=1 b=2"sv, Words{ "a=1"sv, "b=2"sv } },
        { " \t a \n\n b\t"sv, Words{ "a"sv, "b"sv } },
        { "x\xE2\x80\x83y\xC2\xA0z"sv, Words{ "x"sv, "y"sv, "z"sv } }, // em space, no-break space
        { "\xE2\x80\x8Bx y"sv, Words{ "\xE2\x80\x8Bx"sv, "y"sv } },    // a zero-width space is no separator
        { "\xFF \xE3\x80"sv, Words{ "\xFF"sv, "\xE3\x80"sv } },          // ill-formed bytes stay in words
        { " \xE3\x80\x80 "sv, Words{} },
        { ""sv, Words{} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(split_white_space(c.text), c.words);
    }
}

} // namespace
} // namespace orvella
