#include "orvella/dsp/onsets.hpp"

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace orvella::dsp {
namespace {

using Spans = std::vector<std::span<const float>>;

TEST(OnsetEnvelope, FrameSizeFollowsTheRate) {
    // The minimum gap is 30 ms in hops; too short a signal gives nothing at all.
    struct Case { std::uint32_t rate; std::size_t frame; std::uint64_t gap; };
    const Case cases[] = { { 44100, 1024, 5 }, { 48000, 1024, 5 }, { 8000, 256, 3 },
                           { 4000, 256, 3 },   { 192000, 4096, 5 }, { 96000, 2048, 5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::vector<float> enough(c.frame, 0.0f), short_one(c.frame - 1, 0.0f);
        EXPECT_EQ(onset_envelope(Spans{ enough }, c.rate).min_gap_frames, c.gap);
        const OnsetCandidates none = onset_envelope(Spans{ short_one, enough }, c.rate);
        EXPECT_EQ(none.min_gap_frames, 0u);
        EXPECT_TRUE(none.candidates.empty());
    }
    EXPECT_EQ(onset_envelope(Spans{}, 48000).min_gap_frames, 0u);
}

TEST(OnsetEnvelope, AClickStartsAtItsFirstSampleAboveATenth) {
    for (std::uint32_t rate : { 44100u, 8000u, 192000u }) {
        SCOPED_TRACE(rate);
        std::vector<float> x(rate, 0.0f);
        const std::size_t at = rate / 2;
        const float click[] = { 0.05f, 0.09f, 0.5f, 1.0f, -0.7f, 0.3f, 0.05f };
        std::copy(std::begin(click), std::end(click), x.begin() + static_cast<std::ptrdiff_t>(at));
        const OnsetCandidates env = onset_envelope(Spans{ x, x }, rate);
        ASSERT_FALSE(env.candidates.empty());
        const auto onsets = pick_onsets(env, 0.5f);
        EXPECT_EQ(onsets, (std::vector<std::uint64_t>{ at + 2 }));
    }
}

/** One drum hit as its samples at `rate`: `seconds` long, `shape` of the
    time since its start and its sample index, faded out over its last
    fifth so that its end makes no click of its own. */
std::vector<float> hit_samples(double rate, double seconds,
                               const std::function<double(double, std::size_t)>& shape) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    const std::size_t fade = out.size() / 5;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double v = shape(static_cast<double>(i) / rate, i);
        if (const std::size_t left = out.size() - i; left <= fade)
            v *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(left) /
                                      static_cast<double>(fade));
        out[i] = static_cast<float>(v);
    }
    return out;
}

// A loop's hits are the same samples every time, but the analysis frames
// meet each at another phase: still one onset per hit, at one offset from
// each. The loop starts after a tenth of a second of silence, as a
// recorded loop does; a hit on the very first sample has no frame before
// it to rise from.
TEST(PickOnsets, IdenticalHitsGiveOneOnsetEachAtTheSameOffset) {
    constexpr double two_pi = 2.0 * std::numbers::pi;
    const std::vector<float> grain = test_signals::noise(20000, 1.0, 7);
    struct Hit {
        const char* name;
        double seconds;
        std::function<double(double, std::size_t)> shape;
    };
    const Hit hits[] = {
        { "click", 0.01, [](double t, std::size_t) { return 0.9 * std::exp(-t / 0.0005); } },
        { "noise burst", 0.05,
          [&](double t, std::size_t i) {
              return 0.5 * std::exp(-t / 0.008) * grain[i % grain.size()];
          } },
        { "1 kHz pluck", 0.2,
          [=](double t, std::size_t) {
              return 0.7 * std::exp(-20.0 * t) * std::sin(two_pi * 1000.0 * t);
          } },
        { "tom falling to 200 Hz", 0.25,
          [=](double t, std::size_t) {
              return 0.7 * std::exp(-12.0 * t) *
                     std::sin(two_pi * (200.0 + 100.0 * std::exp(-40.0 * t)) * t);
          } },
        { "snare: a 180 Hz body under noise", 0.2,
          [&](double t, std::size_t i) {
              return 0.5 * std::exp(-30.0 * t) * std::sin(two_pi * 180.0 * t) +
                     0.3 * std::exp(-25.0 * t) * grain[i % grain.size()];
          } },
        { "kick falling to 80 Hz", 0.25,
          [=](double t, std::size_t) {
              return 0.8 * std::exp(-15.0 * t) *
                     std::sin(two_pi * (80.0 + 120.0 * std::exp(-40.0 * t)) * t);
          } },
    };
    constexpr std::size_t count = 6;
    for (const Hit& hit : hits)
        for (const std::uint32_t rate : { 44100u, 48000u, 96000u })
            for (const double spacing : { 0.25, 0.37, 0.5 }) {
                SCOPED_TRACE(std::string(hit.name) + " at " + std::to_string(rate) + " Hz, " +
                             std::to_string(spacing) + " s apart");
                const std::vector<float> one = hit_samples(rate, hit.seconds, hit.shape);
                const auto step = static_cast<std::size_t>(spacing * rate);
                const std::size_t first = rate / 10;
                std::vector<float> x(first + count * step + rate / 4, 0.0f);
                for (std::size_t k = 0; k < count; ++k)
                    std::copy(one.begin(), one.end(),
                              x.begin() + static_cast<std::ptrdiff_t>(first + k * step));
                const std::vector<std::uint64_t> onsets =
                    pick_onsets(onset_envelope(Spans{ x }, rate), 0.5f);
                ASSERT_EQ(onsets.size(), count);
                ASSERT_GE(onsets[0], first);
                const std::uint64_t offset = onsets[0] - first;
                EXPECT_LT(offset, rate / 1000) << "the onset lies on the attack";
                for (std::size_t k = 1; k < count; ++k)
                    EXPECT_EQ(onsets[k], first + k * step + offset) << "hit " << k;
            }
}

TEST(PickOnsets, SensitivityAndMinimumGap) {
    OnsetCandidates env;
    env.min_gap_frames = 3;
    // strength 0.3 over a local mean of 0.1: needs an offset of at most 0.15.
    for (std::uint64_t f = 0; f < 10; ++f)
        env.candidates.push_back({ f, 100 * f, 0.3f, 0.1f });
    struct Case { float sensitivity; std::vector<std::uint64_t> expect; };
    const Case cases[] = {
        { 0.0f, {} },                   // offset 0.32
        { -3.0f, {} },                  // acts as 0
        { 0.5f, { 0, 300, 600, 900 } }, // offset 0.08: every frame qualifies, one per gap
        { 7.0f, { 0, 300, 600, 900 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pick_onsets(env, c.sensitivity), c.expect) << c.sensitivity;
    // Equal positions in a row are one onset; a rejected frame does not move the reference.
    env.candidates = { { 0, 50, 1, 0 }, { 2, 50, 1, 0 }, { 3, 50, 1, 0 }, { 4, 70, 1, 0 }, { 6, 80, 1, 0 } };
    EXPECT_EQ(pick_onsets(env, 0.5f), (std::vector<std::uint64_t>{ 50, 80 }));
}

TEST(SelectHits, LoudSharpAndApart) {
    constexpr std::uint32_t rate = 48000;
    std::vector<float> x(rate, 0.0f);
    const auto hit = [&](std::size_t at, float level) {
        for (std::size_t i = 0; i < 400; ++i)
            x[at + i] = level * std::exp(-static_cast<float>(i) / 100.0f);
    };
    hit(1000, 0.8f);
    hit(1000 + 2880, 0.8f);  // 60 ms after: dropped
    hit(10000, 0.8f);
    hit(10000 + 2881, 0.8f); // just over 60 ms: kept
    hit(20000, 0.1f);        // too quiet against factor 0.3
    const std::vector<std::uint64_t> candidates{ 1000, 3880, 10000, 12881, 20000 };
    EXPECT_EQ(select_hits(Spans{ x }, rate, candidates, 0.3f), (std::vector<std::uint64_t>{ 1000, 10000, 12881 }));
    EXPECT_TRUE(select_hits(Spans{ x }, rate, {}, 0.3f).empty());
    EXPECT_TRUE(select_hits(Spans{}, rate, candidates, 0.3f).empty());
    // A single candidate is its own reference.
    const std::uint64_t one[] = { 20000 };
    EXPECT_EQ(select_hits(Spans{ x }, rate, one, 1.0f), (std::vector<std::uint64_t>{ 20000 }));
}

TEST(FindSoundRegions, BridgesShortSilencesAndAddsMargins) {
    std::vector<float> x(100, 0.0f);
    for (std::size_t i : { 10u, 11u, 13u, 30u, 31u, 60u })
        x[i] = 0.5f;
    struct Case { std::uint64_t silence, before, after; std::vector<SampleRange> expect; };
    const Case cases[] = {
        { 0, 0, 0, { { 10, 12 }, { 13, 14 }, { 30, 32 }, { 60, 61 } } }, // 0 acts as 1
        { 1, 0, 0, { { 10, 12 }, { 13, 14 }, { 30, 32 }, { 60, 61 } } },
        { 2, 0, 0, { { 10, 14 }, { 30, 32 }, { 60, 61 } } },
        { 20, 0, 0, { { 10, 32 }, { 60, 61 } } },
        { 2, 5, 5, { { 5, 19 }, { 25, 37 }, { 55, 66 } } },
        { 2, 0, 16, { { 10, 48 }, { 60, 77 } } },               // margins that touch merge
        { 2, 50, 100, { { 0, 100 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.silence << " " << c.before << " " << c.after);
        EXPECT_EQ(find_sound_regions(Spans{ x }, { c.silence, c.before, c.after, -20.0f }), c.expect);
    }
    // The longest channel is scanned; -6 dB threshold leaves 0.5 quiet.
    const std::vector<float> short_one(5, 0.0f);
    EXPECT_EQ(find_sound_regions(Spans{ short_one, x }, { 1, 0, 0, -20.0f }).back(), (SampleRange{ 60, 61 }));
    EXPECT_TRUE(find_sound_regions(Spans{ x }, { 1, 0, 0, -6.0f }).empty());
    EXPECT_TRUE(find_sound_regions(Spans{}, {}).empty());
}

TEST(FindSoundRegions, BlockEdgesUnevenChannelsAndNonNumbers) {
    // Frames are judged in blocks: runs that cross block edges, channels of
    // unequal length ending inside a block, and NaN or infinite samples
    // (never sounding) must give the frame-by-frame answer.
    std::vector<float> left(300, 0.0f);
    std::vector<float> right(130, 0.0f);
    for (std::size_t i = 60; i < 70; ++i)
        left[i] = 0.5f; // crosses the edge at 64
    left[127] = -0.5f;
    right[128] = 0.5f;  // 127 and 128 meet across an edge, on different channels
    right[129] = std::numeric_limits<float>::quiet_NaN();
    left[200] = std::numeric_limits<float>::infinity();
    left[201] = -std::numeric_limits<float>::infinity();
    left[299] = 0.25f;  // the last frame, in a short last block
    EXPECT_EQ(find_sound_regions(Spans{ left, right }, { 1, 0, 0, -20.0f }),
              (std::vector<SampleRange>{ { 60, 70 }, { 127, 129 }, { 299, 300 } }));
    // A whole block of sound (64..127) joins its neighbours when the gaps allow.
    std::vector<float> loud(256, 0.5f);
    loud[10] = 0.0f;
    loud[200] = 0.0f;
    loud[201] = 0.0f;
    EXPECT_EQ(find_sound_regions(Spans{ loud }, { 3, 0, 0, -20.0f }), (std::vector<SampleRange>{ { 0, 256 } }));
    EXPECT_EQ(find_sound_regions(Spans{ loud }, { 2, 0, 0, -20.0f }),
              (std::vector<SampleRange>{ { 0, 200 }, { 202, 256 } }));
    EXPECT_EQ(find_sound_regions(Spans{ loud }, { 1, 0, 0, -20.0f }),
              (std::vector<SampleRange>{ { 0, 10 }, { 11, 200 }, { 202, 256 } }));
}

TEST(DetectTempo, ClickTracks) {
    constexpr std::uint32_t rate = 48000;
    for (double bpm : { 120.0, 90.0, 140.0 }) {
        SCOPED_TRACE(bpm);
        std::vector<float> x(20 * rate, 0.0f);
        const auto period = static_cast<std::size_t>(std::llround(60.0 * rate / bpm));
        for (std::size_t at = 0; at + 480 < x.size(); at += period)
            for (std::size_t i = 0; i < 480; ++i)
                x[at + i] = 0.8f * std::exp(-static_cast<float>(i) / 80.0f) * ((i % 2) != 0u ? 1.0f : -1.0f);
        const auto tempo = detect_tempo(x, rate);
        ASSERT_TRUE(tempo);
        EXPECT_NEAR(*tempo, bpm, bpm * 0.01);
    }
    EXPECT_FALSE(detect_tempo(std::vector<float>(20 * rate, 0.0f), rate));
    const auto noise = test_signals::noise(64 * 512 - 1, 0.5, 3);
    EXPECT_FALSE(detect_tempo(noise, rate));
    EXPECT_FALSE(detect_tempo({}, rate));
}

} // namespace
} // namespace orvella::dsp
