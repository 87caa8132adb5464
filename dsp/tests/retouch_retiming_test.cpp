#include "orvella/dsp/retouch.hpp"

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::dsp {
namespace {

using Channels = std::vector<std::vector<float>>;
constexpr std::uint32_t rate = 48000;

Channels material() {
    // Decaying hits every 250 ms over quiet noise, two different channels.
    std::vector<float> left = test_signals::noise(3 * rate, 0.01, 4);
    std::vector<float> right = test_signals::noise(3 * rate, 0.01, 8);
    const auto hit = test_signals::sine(180, rate, rate / 5, 0.7);
    for (std::size_t at = 0; at + hit.size() < left.size(); at += rate / 4)
        for (std::size_t i = 0; i < hit.size(); ++i) {
            const float env = std::exp(-static_cast<float>(i) / 1500.0f);
            left[at + i] += hit[i] * env;
            right[at + i] -= 0.5f * hit[i] * env;
        }
    return { left, right };
}

TEST(SpliceMatched, AnchorsThatMoveNothingChangeNothing) {
    const Channels source = material();
    const std::uint64_t end = source[0].size();
    const std::vector<std::vector<Anchor>> cases{
        {},
        { { 12000, 12000 }, { 60000, 60000 } },
        { { 0, 5000 }, { 5000, 0 } },               // at 0: ignored
        { { end, end + 10 }, { end + 5, 70000 } },  // at or past the end: ignored
        { { 30000, 30000 }, { 20000, 25000 } },     // not after the previous anchor: ignored
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Channels c = source;
        splice_matched(c, rate, cases[i]);
        EXPECT_EQ(c, source);
    }
}

TEST(SpliceMatched, MovingOneAnchorRetimesOnlyTheStretchBeforeIt) {
    const Channels source = material();
    const std::uint64_t from = rate; // the hit at 1 s
    struct Case { std::int64_t delta; std::uint64_t worked; };
    const Case cases[] = {
        { 480, 7200 },      // 10 ms: 8 x 10 ms is under 150 ms
        { 2400, 19200 },    // 50 ms: 400 ms
        { -2400, 19200 },
        { 4800, 28800 },    // 100 ms: 800 ms is over 600 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        const std::uint64_t to = from + c.delta;
        Channels out = source;
        const Anchor anchors[] = { { from, to } };
        splice_matched(out, rate, anchors);
        ASSERT_EQ(out[0].size(), source[0].size());
        // Untouched before the worked stretch.
        const std::uint64_t keep = from - c.worked;
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::uint64_t k = 0; k < keep; ++k)
                ASSERT_EQ(out[ch][k], source[ch][k]) << ch << " at " << k;
        bool retimed = false;
        for (std::uint64_t k = keep; k < std::min(from, to) && !retimed; ++k)
            retimed = out[0][k] != source[0][k];
        EXPECT_TRUE(retimed);
        // The hit sounds at its new place, intact, in both channels.
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::uint64_t k = 0; k < 4000; ++k)
                ASSERT_EQ(out[ch][to + k], source[ch][from + k]) << ch << " at " << k;
        // The retimed stretch carries no jump: sample steps stay like the source's.
        float largest = 0.0f, source_largest = 0.0f;
        for (std::uint64_t k = keep + 1; k < to + 4000; ++k)
            largest = std::max(largest, std::abs(out[0][k] - out[0][k - 1]));
        for (std::uint64_t k = 1; k < source[0].size(); ++k)
            source_largest = std::max(source_largest, std::abs(source[0][k] - source[0][k - 1]));
        EXPECT_LT(largest, 1.5f * source_largest);
    }
}

TEST(SpliceMatched, ShortSourceFadesToSilence) {
    // The anchor leaves under 25 ms of output: the gap is copied, then blended into the anchor.
    std::vector<float> x(20000, 0.5f);
    Channels c{ x };
    const Anchor anchors[] = { { 4000, 4200 } };
    splice_matched(c, rate, anchors);
    EXPECT_EQ(c[0].size(), x.size());
    EXPECT_EQ(c[0][0], 0.5f);
    for (std::size_t k = 4200; k < 20000; ++k)
        ASSERT_EQ(c[0][k], 0.5f) << k; // the material from the anchor on is in place
}

} // namespace
} // namespace orvella::dsp
