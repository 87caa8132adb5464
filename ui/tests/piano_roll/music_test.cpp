// The note editor's scales, chords and note colours against worked values.
#include "orvella/ui/piano_roll/music.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using Keys = std::vector<std::uint8_t>;

// An inversion moves the lowest key up an octave that many times, and as many moves as there are
// keys gives the root position again. Voicings shift keys of 60 64 67: open lifts the second to
// 76, drop 2 lowers it to 52, and spread lifts all but the lowest. Keys outside 0 to 127 are left
// out, not clamped: drop 2 on 5 turns 9 into -3 and loses it.
TEST(BuildChord, InversionsVoicingsAndTheKeyRange) {
    struct Case {
        const char* name;
        std::uint8_t root;
        Keys intervals;
        std::uint64_t inversion;
        Voicing voicing;
        Keys keys;
    };
    const Keys major{ 0, 4, 7 };
    const Case cases[] = {
        { "root position", 60, major, 0, Voicing::Close, { 60, 64, 67 } },
        { "first inversion", 60, major, 1, Voicing::Close, { 64, 67, 72 } },
        { "second inversion", 60, major, 2, Voicing::Close, { 67, 72, 76 } },
        { "inversion 3 of a triad is the root position", 60, major, 3, Voicing::Close, { 60, 64, 67 } },
        { "open", 60, major, 0, Voicing::Open, { 60, 67, 76 } },
        { "drop 2", 60, major, 0, Voicing::Drop2, { 52, 60, 67 } },
        { "spread", 60, major, 0, Voicing::Spread, { 60, 76, 79 } },
        { "a voicing past the named ones opens", 60, major, 0, static_cast<Voicing>(9), { 60, 67, 76 } },
        { "fifth on 120 loses 132", 120, { 0, 7, 12 }, 0, Voicing::Close, { 120, 127 } },
        { "drop 2 on 5 loses the key below 0", 5, major, 0, Voicing::Drop2, { 5, 12 } },
        { "add9, second inversion: moves without sorting between", 60, { 0, 4, 7, 14 }, 2, Voicing::Close,
          { 67, 72, 74, 76 } },
        { "repeats fold into one", 60, { 0, 12, 12 }, 0, Voicing::Close, { 60, 72 } },
        { "one key", 64, { 0 }, 3, Voicing::Spread, { 64 } },
        { "no keys", 64, {}, 2, Voicing::Open, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_chord(c.root, c.intervals, c.inversion, static_cast<std::uint8_t>(c.voicing)), c.keys)
            << c.name;
}

// Intervals count from the snapped key, not the one passed in: 61 becomes C, and C E G gives 0 4
// 7. Each further note skips one scale degree, so Blues on C goes C, F, G. A size of zero or less
// gives an empty list.
TEST(DiatonicChordIntervals, StackThirdsOnTheKeySnappedIntoTheScale) {
    struct Case {
        std::uint64_t scale;
        std::uint8_t root;
        std::uint8_t key;
        std::int32_t size;
        Keys intervals;
    };
    const Case cases[] = {
        { 0, 0, 62, 3, { 0, 3, 7 } },     // D minor in C major
        { 0, 0, 61, 3, { 0, 4, 7 } },     // C# snaps down to C
        { 0, 0, 67, 4, { 0, 4, 7, 10 } }, // G7
        { 0, 0, 67, 0, {} },
        { 0, 0, 67, -2, {} },
        { 9, 0, 60, 3, { 0, 5, 7 } },     // an index past the last reads Blues
        { 0, 0, 127, 3, { 0, 0, 0 } },    // B can climb no further: notes below r count 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(diatonic_chord_intervals(c.scale, c.root, c.key, c.size), c.intervals)
            << "scale " << c.scale << " key " << int(c.key) << " size " << c.size;
}

// The octave is the key divided by 12, less one: 127 is 10 × 12 + 7, so G in octave 9.
TEST(KeyName, NamesAndOctavesFromCMinusOneToG9) {
    EXPECT_EQ(key_name(0), "C-1");
    EXPECT_EQ(key_name(60), "C4");
    EXPECT_EQ(key_name(61), "C#4");
    EXPECT_EQ(key_name(127), "G9");
}

TEST(StepInScale, SnapsLowerFirstAndStopsAtTheEdges) {
    // Pentatonic minor on A: A C D E G.
    EXPECT_TRUE(key_in_scale(5, 21, 62));
    EXPECT_EQ(snap_into_scale(5, 9, 63), 62);
    EXPECT_EQ(step_in_scale(5, 9, 62, 1), 64);
    // 63 first snaps to 62 and only then steps down through 60 to 57. Counting the snap as a step
    // would end on 60.
    EXPECT_EQ(step_in_scale(5, 9, 63, -2), 57);
    EXPECT_EQ(step_in_scale(0, 0, 2, -3), 0) << "clamped at the bottom and snapped";
    EXPECT_EQ(step_in_scale(0, 0, 125, 4), 127) << "clamped at 127, which is in the scale";
    EXPECT_EQ(scale_row(9).name, "Blues");
    // Roots past 11 wrap by octave: 21 is 12 + 9, the A that the root 9 also names.
    EXPECT_EQ(pitch_class_name(21), "A");
}

// Velocity 0 darkens each channel to about five eighths, 200 to 125, while 127 moves it about 12%
// towards white, so that even black shows as 31. Selection then covers about 28% of the distance
// left to white: 75 becomes 125.
TEST(NoteFillColor, ShadesByVelocityAndLightensTheSelected) {
    struct Case {
        editors::Rgba base;
        std::uint8_t velocity;
        bool selected;
        editors::Rgba fill;
    };
    const editors::Rgba orange{ 200, 100, 50, 12 }; // its alpha never reaches the fill
    const Case cases[] = {
        { orange, 127, false, editors::Rgba::rgb(207, 119, 75) },
        { orange, 64, false, editors::Rgba::rgb(169, 92, 54) },
        { orange, 0, false, editors::Rgba::rgb(125, 62, 31) },
        { orange, 127, true, editors::Rgba::rgb(220, 157, 125) },
        { editors::white, 0, false, editors::Rgba::rgb(159, 159, 159) },
        { editors::black, 127, false, editors::Rgba::rgb(31, 31, 31) },
        { editors::black, 0, true, editors::Rgba::rgb(71, 71, 71) },
    };
    for (const Case& c : cases) {
        const editors::Rgba fill = note_fill_color(c.base, c.velocity, c.selected);
        // The channels are bytes, which a stream would print as characters without the casts.
        EXPECT_EQ(fill, c.fill) << int(c.base.r) << " at " << int(c.velocity) << (c.selected ? " selected" : "")
                                << " gave " << int(fill.r) << " " << int(fill.g) << " " << int(fill.b) << " "
                                << int(fill.a);
    }
}

} // namespace
} // namespace orvella::ui
