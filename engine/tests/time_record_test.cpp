/*
 * Checks how build_time_record turns a frame position into beat, phase and place in the bar, for
 * several meters, across a tempo change and during a count-in. At 120 BPM and 48 kHz a quarter
 * note lasts 24000 frames, which the expected values build on.
 */
#include "time_record.hpp"

#include <gtest/gtest.h>

namespace orvella::engine {
namespace {

TEST(TimeRecord, MusicalTimeOfAPosition) {
    struct Case {
        const char* what;
        std::uint32_t num, den;
        std::uint64_t position;
        double beat, phase, beat_length;
        std::uint32_t beat_in_bar, numerator;
    };
    // Beat and beat_length count quarter notes, while phase and beat_in_bar follow the meter's
    // denominator. In the third case 132000 / 24000 = 5.5 quarters, 1.5 past the bar line at 4, so
    // beat 2 at phase 0.5. In 1/1 one quarter is 0.25 of a four-quarter beat.
    const Case cases[] = {
        { "4/4 second beat", 4, 4, 24000, 1.0, 0.0, 1.0, 2, 4 },
        { "4/4 half a beat in", 4, 4, 12000, 0.5, 0.5, 1.0, 1, 4 },
        { "4/4 second bar", 4, 4, 96000 + 36000, 5.5, 0.5, 1.0, 2, 4 },
        { "6/8 quarter in", 6, 8, 12000, 0.5, 0.0, 0.5, 2, 6 },
        { "6/8 half an eighth in", 6, 8, 6000, 0.25, 0.5, 0.5, 1, 6 },
        { "1/1", 1, 1, 24000, 1.0, 0.25, 4.0, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempoMap map = TempoMap::constant(c.num, c.den, 120.0);
        TimeRecord t = build_time_record(map, c.position, true, false, 0, 48000);
        EXPECT_DOUBLE_EQ(t.beat, c.beat);
        EXPECT_NEAR(t.beat_phase, c.phase, 1e-9);
        EXPECT_DOUBLE_EQ(t.beat_length, c.beat_length);
        EXPECT_EQ(t.beat_in_bar, c.beat_in_bar);
        EXPECT_EQ(t.numerator, c.numerator);
        EXPECT_EQ(t.tempo, 120.0);
        EXPECT_TRUE(t.playing);
        EXPECT_EQ(t.position, c.position);
        EXPECT_EQ(t.sample_rate, 48000u);
    }
}

TEST(TimeRecord, TempoChangeTakesItsStartTime) {
    // Four beats at 120 BPM take 96000 frames; the remaining 48000 are one beat at 60 BPM, giving
    // beat 5.
    TempoMap map({ { 0.0, 120.0 }, { 4.0, 60.0 } }, { { 0, 4, 4 } });
    TimeRecord t = build_time_record(map, 48000 * 3, true, false, 0, 48000);
    EXPECT_DOUBLE_EQ(t.beat, 5.0);
    EXPECT_EQ(t.tempo, 60.0);
    EXPECT_EQ(t.beat_in_bar, 2u);
}

TEST(TimeRecord, CountInClicksFromBeatOne) {
    TempoMap map = TempoMap::constant(4, 4, 120.0);
    // Beat and phase come from the count-in's 36000 frames, 1.5 beats, not from the position,
    // which stays at 100000.
    TimeRecord t = build_time_record(map, 100000, true, true, 36000, 48000);
    EXPECT_EQ(t.beat_in_bar, 2u);
    EXPECT_DOUBLE_EQ(t.beat_phase, 0.5);
    EXPECT_EQ(t.position, 100000u);
    EXPECT_FALSE(t.playing);
    EXPECT_TRUE(t.count_in);
    // 120000 frames are 5 beats, one past a full bar of four.
    TimeRecord wrap = build_time_record(map, 0, true, true, 24000 * 5, 48000);
    EXPECT_EQ(wrap.beat_in_bar, 2u) << "the count-in bar repeats";
}

} // namespace
} // namespace orvella::engine
