/*
 * Renders a MetronomeNode block by block and checks where its clicks start and how loud they are.
 * clicks() gives the node a fresh time record for each block, joins what comes out of output 0 and
 * turns it into start frames with peak levels; kind_of() maps a peak back to a click kind. The
 * tempo is 120 at 48 kHz throughout, so a quarter note lasts 24000 frames and an eighth 12000.
 * Settings go into the MetronomeHandle cells before the node runs.
 */
#include "orvella/engine/nodes/metronome.hpp"

#include "support/node_driver.hpp"
#include "time_record.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::engine {
namespace {

using namespace testing;

struct ClickAt {
    std::uint64_t frame;
    float peak;  // the click's loudest sample (tells the kind apart)
};

// Plays `total` frames in blocks of `block`, and returns where clicks start
// (a sample after at least 200 silent ones) with their peak level. Beep
// clicks only: their first sample is sin(0) = 0.
std::vector<ClickAt> clicks(const TempoMap& map, MetronomeHandle& cells, std::uint64_t total, std::size_t block,
                            bool playing = true, bool count_in = false) {
    auto node = std::make_unique<MetronomeNode>(cells);
    node->prepare(48000, block);
    NodeDriver d(0, 2, block);
    std::vector<float> out;
    // Whole blocks are rendered, so a total that is no multiple of the block is rounded up: 48000
    // in blocks of 512 gives 48128 frames.
    for (std::uint64_t p = 0; p < total; p += block) {
        // During a count-in the position stays at 0 while p still advances, so the clicks have to
        // follow p.
        d.time = build_time_record(map, count_in ? 0 : p, playing, count_in, p, 48000);
        EXPECT_EQ(d.run(*node, block), 0u);
        out.insert(out.end(), d.out[0].begin(), d.out[0].begin() + static_cast<std::ptrdiff_t>(block));
    }
    std::vector<ClickAt> found;
    // Starts above 200 so that a click at frame 0 counts, though no silence precedes it.
    std::size_t quiet = 1000;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0.0f && quiet >= 200) {
            float peak = 0;
            for (std::size_t j = i; j < std::min(out.size(), i + 200); ++j)
                peak = std::max(peak, std::fabs(out[j]));
            found.push_back({ i - 1, peak });  // a sine click starts with a 0 sample
        }
        quiet = out[i] == 0.0f ? quiet + 1 : 0;
    }
    return found;
}

// The level of kind k in the peak: 1.0, 0.85, 0.6, 0.3 times gain 0.5,
// for the beep (one partial, whose first sample is 0 and second is near the top).
int kind_of(float peak) {
    const float levels[4] = { 0.5f, 0.425f, 0.3f, 0.15f };
    // The nearest level wins: a peak of 0.41 is 0.015 from 0.425 and 0.09 from 0.5, so it gives 1.
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (std::fabs(peak - levels[k]) < std::fabs(peak - levels[best]))
            best = k;
    return best;
}

TEST(Metronome, FourFourAccentsTheDownbeat) {
    MetronomeHandle cells;
    store(cells.enabled, 1.0f);
    auto found = clicks(TempoMap::constant(4, 4, 120.0), cells, 48000 * 4, 500);
    ASSERT_EQ(found.size(), 8u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].frame, i * 24000) << i;
        EXPECT_EQ(kind_of(found[i].peak), i % 4 == 0 ? 0 : 2) << i;
    }
}

TEST(Metronome, SubdivisionsClickBetweenBeats) {
    MetronomeHandle cells;
    store(cells.enabled, 1.0f);
    store(cells.subdivision, 2.0f);
    // 187 blocks of 256 end 128 frames before the beat at 48000, so the clicks are those at 0,
    // 12000, 24000 and 36000.
    auto found = clicks(TempoMap::constant(4, 4, 120.0), cells, 47872, 256);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[1].frame, 12000u);
    EXPECT_EQ(kind_of(found[1].peak), 3);
    EXPECT_EQ(kind_of(found[2].peak), 2);
}

TEST(Metronome, CompoundAndGroupedMeters) {
    struct Case {
        const char* what;
        std::uint32_t num, den;
        // groups is a bit mask of eighths: 40 is 8 + 32, bits 3 and 5, the places where kind 1 is
        // expected.
        float subdivision, groups;
        std::vector<int> kinds;  // per eighth note of one bar, -1 for no click
    };
    const Case cases[] = {
        { "6/8 counts dotted beats", 6, 8, 1.0f, 0.0f, { 0, -1, -1, 2, -1, -1 } },
        { "6/8 with subdivisions", 6, 8, 2.0f, 0.0f, { 0, 3, 3, 2, 3, 3 } },
        { "7/8 with groups at 3 and 5", 7, 8, 1.0f, 40.0f, { 0, 2, 2, 1, 2, 1, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MetronomeHandle cells;
        store(cells.enabled, 1.0f);
        store(cells.subdivision, c.subdivision);
        store(cells.groups, c.groups);
        const std::uint64_t eighth = 12000;
        // Exactly one bar: 480 divides 72000 and 84000, so no click of the next bar can index past
        // the end of kinds.
        auto found = clicks(TempoMap::constant(c.num, c.den, 120.0), cells, eighth * c.num, 480);
        std::vector<int> kinds(c.num, -1);
        for (const ClickAt& k : found) {
            ASSERT_EQ(k.frame % eighth, 0u);
            kinds[k.frame / eighth] = kind_of(k.peak);
        }
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST(Metronome, BeatOnABlockBoundaryClicksOnce) {
    MetronomeHandle cells;
    store(cells.enabled, 1.0f);
    // The beat at 24000 is the end of the first block and the start of the second, and just one of
    // them may play it.
    auto found = clicks(TempoMap::constant(4, 4, 120.0), cells, 48000, 24000);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].frame, 24000u);
}

TEST(Metronome, CountInClicksWhileSwitchedOff) {
    MetronomeHandle cells;  // enabled 0
    auto off = clicks(TempoMap::constant(4, 4, 120.0), cells, 48000, 512);
    EXPECT_TRUE(off.empty());
    // 96256 is 256 frames past the fifth click at 96000, enough for the 200-sample peak window.
    auto counting = clicks(TempoMap::constant(4, 4, 120.0), cells, 96256, 512, true, true);
    ASSERT_EQ(counting.size(), 5u);
    EXPECT_EQ(kind_of(counting[0].peak), 0);
    EXPECT_EQ(kind_of(counting[1].peak), 2);
    EXPECT_EQ(counting[3].frame, 72000u);
    EXPECT_EQ(kind_of(counting[4].peak), 0) << "the count-in bar starts again";
}

TEST(Metronome, SoundsAndTheirPitch) {
    // Zero crossings of the first click measure its main frequency.
    struct Case {
        float sound;
        double hz;
    };
    for (Case c : { Case { 0.0f, 1320.0 * 1.33 }, Case { 7.0f, 1320.0 * 1.33 } }) {
        MetronomeHandle cells;
        store(cells.enabled, 1.0f);
        store(cells.sound, c.sound);
        auto node = std::make_unique<MetronomeNode>(cells);
        node->prepare(48000, 2048);
        NodeDriver d(0, 2, 2048);
        d.time = build_time_record(TempoMap::constant(4, 4, 120.0), 0, true, false, 0, 48000);
        d.run(*node, 1680);  // the beep lasts 0.035 s
        int crossings = 0;
        for (std::size_t i = 1; i < 1680; ++i)
            crossings += (d.out[0][i - 1] < 0.0f) != (d.out[0][i] < 0.0f);
        // A sine crosses zero twice a cycle, so about 123 crossings in 0.035 s are 1755.6 Hz; the
        // tolerance of 60 Hz allows about 4 crossings.
        EXPECT_NEAR(crossings / 2.0 / 0.035, c.hz, 60.0) << c.sound;
        EXPECT_EQ(d.out[0][1700], 0.0f);
    }
}

} // namespace
} // namespace orvella::engine
