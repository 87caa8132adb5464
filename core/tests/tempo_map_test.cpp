/*
 * Fixes how TempoMap repairs its input and converts between samples, beats and musical positions.
 * Beats are quarter notes counted from 0, bars and beats in a MusicalPosition count from 1, and a
 * signature's bar index counts from 0. Most tests work from a constant 120 bpm map, where a beat
 * lasts half a second, and then add a change of tempo or signature.
 */
#include "orvella/core/tempo_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella {
namespace {

TEST(TempoMap, ConstructionFiltersSortsAndCompletes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<TempoPoint> in;
        std::vector<TempoPoint> out;
    };
    // A map whose first point lies after beat 0 gets a copy of that point at beat 0, so { 8, 90 }
    // gives { 0, 90 } and { 8, 90 }. Tempos of exactly 1 and 1000 are kept, while 0.5, 1001, NaN
    // and points at a negative or infinite beat are dropped.
    const Case cases[] = {
        { "empty gives 120 bpm", {}, { { 0, 120 } } },
        { "late first point extends back", { { 8, 90 } }, { { 0, 90 }, { 8, 90 } } },
        { "first of equal beats wins", { { 4, 100 }, { 4, 140 } }, { { 0, 100 }, { 4, 100 } } },
        { "out of range dropped, limits kept",
          { { 1, 0.5 }, { 2, 1001 }, { -1, 100 }, { inf, 100 }, { 3, nan }, { 5, 1000 }, { 0, 1 } },
          { { 0, 1 }, { 5, 1000 } } },
        { "sorted stably",
          { { 6, 80 }, { 0, 60 }, { 2, 70 } },
          { { 0, 60 }, { 2, 70 }, { 6, 80 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempoMap map(c.in, {});
        EXPECT_EQ(map.tempos(), c.out);
        // The assertion stops the test on a size mismatch, before the element access below could
        // read from an empty list.
        ASSERT_EQ(map.tempo_seconds().size(), map.tempos().size());
        EXPECT_EQ(map.tempo_seconds()[0], 0.0);
    }
    TempoMap map({ { 8, 90 } }, {});
    EXPECT_DOUBLE_EQ(map.tempo_seconds()[1], 8 * 60.0 / 90);
    // Beat 4 lies before the given point but still uses 90 bpm: 4 * 60 / 90 is about 2.667 s, or
    // 128000 samples.
    EXPECT_EQ(map.beat_to_sample(48000, 4),
              static_cast<std::uint64_t>(std::llround(48000 * 4 * 60.0 / 90)));
}

TEST(TempoMap, SignaturesFilteredAndFirstSupplied) {
    // A denominator of 0 and a numerator of 65 are refused, while 64/64 is kept and then also
    // copied to bar 0.
    TempoMap dropped({}, { { 0, 7, 0 }, { 1, 65, 4 }, { 2, 64, 64 } });
    EXPECT_EQ(dropped.signatures(), (std::vector<TimeSignature>{ { 0, 64, 64 }, { 2, 64, 64 } }));
    TempoMap late({}, { { 3, 3, 4 } });
    EXPECT_EQ(late.signatures(), (std::vector<TimeSignature>{ { 0, 3, 4 }, { 3, 3, 4 } }));
    // Three bars of 3/4 come before bar index 3, so its signature starts at beat 9.
    EXPECT_EQ(late.signature_beats(), (std::vector<double>{ 0.0, 9.0 }));
    TempoMap none({}, {});
    EXPECT_EQ(none.signatures(), (std::vector<TimeSignature>{ { 0, 4, 4 } }));
    EXPECT_EQ(none, TempoMap::constant(4, 4, 120));
}

TEST(TempoMap, SamplesAndBeats) {
    TempoMap map = TempoMap::constant(4, 4, 120);
    EXPECT_EQ(map.beat_to_sample(48000, 1.0), 24000u);
    // The sample rate is the second argument here but the first in beat_to_sample. 36000 samples
    // are 0.75 s, which is 1.5 beats.
    EXPECT_EQ(map.sample_to_beat(36000, 48000), 1.5);
    // Beats before the start and NaN give sample 0, and a result too large for 64 bits stops at
    // the maximum.
    EXPECT_EQ(map.beat_to_sample(48000, -3.0), 0u);
    EXPECT_EQ(map.beat_to_sample(48000, std::nan("")), 0u);
    EXPECT_EQ(map.beat_to_sample(48000, 1e300), std::numeric_limits<std::uint64_t>::max());
    // At 1 Hz a beat is half a sample: halves round away from zero.
    EXPECT_EQ(map.beat_to_sample(1, 1.0), 1u);
    EXPECT_EQ(map.beat_to_sample(1, 3.0), 2u);

    // A tempo change: 120 bpm for 4 beats (2 s), then 60 bpm.
    TempoMap change({ { 0, 120 }, { 4, 60 } }, {});
    // Beat 5 is 2 s of the first tempo plus one beat of 1 s, so 3000 samples at 1000 Hz.
    EXPECT_EQ(change.beat_to_sample(1000, 5.0), 3000u);
    EXPECT_DOUBLE_EQ(change.sample_to_beat(3000, 1000), 5.0);
    EXPECT_EQ(change.bpm_at(3.999), 120.0);
    // A tempo applies from its own beat onwards; before beat 0 the first tempo is used.
    EXPECT_EQ(change.bpm_at(4.0), 60.0);
    EXPECT_EQ(change.bpm_at(-1.0), 120.0);
}

TEST(TempoMap, MusicalPositions) {
    // In 6/8 a position's beat is an eighth note, half a quarter, and a bar is 3 quarters long. So
    // 0.75 is one eighth plus half of the next: bar 1, beat 2, tick 480 of 960.
    TempoMap six_eight = TempoMap::constant(6, 8, 120);
    struct Case {
        double beat;
        MusicalPosition pos;
    };
    const Case cases[] = {
        { 3.0, { 2, 1, 0 } },
        { 0.75, { 1, 2, 480 } },
        { -2.0, { 1, 1, 0 } },
        { 0.0, { 1, 1, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beat);
        EXPECT_EQ(six_eight.beat_to_position(c.beat), c.pos);
    }
    EXPECT_EQ(six_eight.position_to_beat({ 2, 1, 0 }), 3.0);
    EXPECT_EQ(six_eight.position_to_beat({ 1, 2, 480 }), 0.75);

    TempoMap four = TempoMap::constant(4, 4, 120);
    // A beat past the end of the bar runs on into the next one, so beat 5 of bar 1 is beat 1 of
    // bar 2.
    EXPECT_EQ(four.position_to_beat({ 1, 5, 0 }), four.position_to_beat({ 2, 1, 0 }));
    // Bar 0 and beat 0 count as 1, and 960 ticks make one full beat.
    EXPECT_EQ(four.position_to_beat({ 0, 0, 960 }), 1.0);
    EXPECT_EQ(four.beat_to_position(1e30).tick, 0u);
    // A bar number too large for 32 bits stops at the maximum, with the tick at 0.
    EXPECT_EQ(four.beat_to_position(1e30).bar, std::numeric_limits<std::uint32_t>::max());

    // 4/4 for two bars, then 3/4: bar 3 starts at beat 8, bar 4 at beat 11.
    TempoMap mixed({}, { { 0, 4, 4 }, { 2, 3, 4 } });
    EXPECT_EQ(mixed.beat_to_position(11.5), (MusicalPosition{ 4, 1, 480 }));
    EXPECT_EQ(mixed.position_to_beat({ 4, 1, 480 }), 11.5);
    EXPECT_EQ(mixed.signature_at(7.9), (TimeSignature{ 0, 4, 4 }));
    EXPECT_EQ(mixed.signature_at(8.0), (TimeSignature{ 2, 3, 4 }));
}

TEST(TempoMap, Snap) {
    TempoMap map = TempoMap::constant(4, 4, 120); // one beat = 24000 samples at 48 kHz
    struct Case {
        const char* name;
        std::uint64_t sample;
        SnapGrid grid;
        std::uint64_t out;
    };
    // Exactly half a step goes up. A step of 2 beats is 48000 samples, so 24000 goes up and 23999
    // down; a bar is 96000 samples, so 100000 goes back to 96000.
    const Case cases[] = {
        { "half a beat goes up", 12000, SnapGrid::every(1.0), 24000 },
        { "below half goes down", 11999, SnapGrid::every(1.0), 0 },
        { "half note grid, below half", 23999, SnapGrid::every(2.0), 0 },
        { "half note grid, at half", 24000, SnapGrid::every(2.0), 48000 },
        { "half a bar goes to the next bar", 48000, SnapGrid::bar(), 96000 },
        { "before half a bar stays", 47999, SnapGrid::bar(), 0 },
        { "zero length behaves as bar", 48000, SnapGrid::every(0.0), 96000 },
        { "negative length behaves as bar", 100000, SnapGrid::every(-1.0), 96000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map.snap(c.sample, c.grid, 48000), c.out);
    }
}

} // namespace
} // namespace orvella
