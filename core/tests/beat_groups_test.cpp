/*
 * Checks parse_beat_groups against a table: a grouping such as 3+2+2 becomes a bit mask of the
 * beats where groups start, and 0 means refused.
 */
#include "orvella/core/beat_groups.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(BeatGroups, MaskMarksTheFirstBeatOfEachGroup) {
    struct Case {
        const char* text;
        std::uint32_t numerator;
        std::uint32_t mask;
    };
    // 3+2+2 starts groups at beats 0, 3 and 5, hence 1 + 8 + 32. An accepted grouping has bit 0
    // set, so 0 is free to mean refusal.
    const Case cases[] = {
        { "3+2+2", 7, 0b101001 },
        { "2+2+3", 7, 0b10101 },
        { "3 + 4", 7, 0b1001 },
        { "\xC2\xA0" "3+4\xE3\x80\x80", 7, 0b1001 },  // no-break and ideographic spaces
        { "7", 7, 1 },
        { "3+2+2", 8, 0 },
        { "3++2", 5, 0 },
        { "3+0+4", 7, 0 },
        { "", 0, 0 },
        { "3+x", 4, 0 },
        { "-3+4", 1, 0 },
        { "4294967296", 0, 0 },
        { "32+1", 33, 0 },  // a group may start at beat 31 at most
        { "31+1", 32, (1u << 31) | 1u },
        { "3+4+", 7, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_beat_groups(c.text, c.numerator), c.mask);
    }
}

} // namespace
} // namespace orvella
