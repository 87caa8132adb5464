// Chord names from held keys, and the sweep that turns notes into named
// stretches of time.
#include "piano_roll/chord_strip.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

constexpr std::uint64_t k_beat = 24000;

TEST(ChordStrip, HeldKeysNameTheirChordWithTheBassTriedFirst) {
    struct Case {
        std::vector<std::uint8_t> keys;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        { { 60, 64, 67 }, "C" },
        { { 64, 67, 72 }, "C/E" },
        { { 60, 64, 67, 70 }, "C7" },
        { { 60, 67, 72 }, "C5" },
        { { 60, 64 }, std::nullopt },        // an interval
        { { 60, 72, 84 }, std::nullopt },    // one pitch class
        { { 60, 64, 67, 69 }, "C6" },        // not Am7/C: the bass wins
        { { 57, 60, 64, 67 }, "Am7" },
        { { 62, 65, 69 }, "Dm" },
        { { 71, 74, 77, 79 }, "G7/B" },
        { { 60, 61, 62 }, std::nullopt },    // no kind fits
    };
    for (const Case& c : cases)
        EXPECT_EQ(chord_label(c.keys), c.label) << testing::PrintToString(c.keys);
}

Note held(std::uint64_t start, std::uint64_t length, std::uint8_t key, bool muted = false) {
    return Note{ .start = start, .length = length, .key = key, .velocity = 100, .muted = muted };
}

TEST(ChordStrip, SegmentsJoinSameNamesAndDropShortOnesAndMutedNotes) {
    const std::uint64_t shortest = 10800; // 0.45 beat at 120 bpm, 48 kHz
    // C major over two beats whose top note changes octave half-way; then
    // a short G; then F whose third is muted.
    const std::vector<Note> notes{
        held(0, 2 * k_beat, 60),           held(0, 2 * k_beat, 64),
        held(0, k_beat, 67),               held(k_beat, k_beat, 79),
        held(2 * k_beat, 10000, 67),       held(2 * k_beat, 10000, 71), held(2 * k_beat, 10000, 74),
        held(3 * k_beat, k_beat, 65),      held(3 * k_beat, k_beat, 69, true), held(3 * k_beat, k_beat, 72),
    };
    EXPECT_EQ(chord_segments(notes, 0, 10 * k_beat, shortest),
              (std::vector<ChordSegment>{ { 0, 2 * k_beat, "C" } }));
    EXPECT_EQ(chord_segments(notes, 0, 10 * k_beat, 0),
              (std::vector<ChordSegment>{ { 0, 2 * k_beat, "C" }, { 2 * k_beat, 2 * k_beat + 10000, "G" } }));
    // Notes wholly outside the visible time give nothing.
    EXPECT_TRUE(chord_segments(notes, 5 * k_beat, 10 * k_beat, 0).empty());
}

} // namespace
} // namespace orvella::ui
