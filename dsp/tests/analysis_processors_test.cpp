#include <orvella/dsp/processor_factory.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

/** Runs the whole signal through in blocks, in place. */
void run(Processor& p, std::vector<float>& left, std::vector<float>& right, std::size_t block) {
    for (std::size_t at = 0; at < left.size(); at += block) {
        const std::size_t n = std::min(block, left.size() - at);
        p.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n));
    }
}

TEST(TunerProcessor, ReadsASineAfterOneWindowAndOneHop) {
    auto tuner = create_processor("tuner");
    tuner->prepare(48000, 256);
    auto left = sine(440.0, 48000.0, 6144, 0.5);
    auto right = left;
    const auto in = left;
    run(*tuner, left, right, 256);
    std::vector<float> meters(2, -1.0f);
    tuner->read_meters(meters);
    EXPECT_NEAR(meters[0], 440.0f, 0.5f);
    EXPECT_GT(meters[1], 0.95f);
    EXPECT_EQ(left, in); // not muted: the signal passes

    tuner->set_param(1, 1.0f); // mute
    auto more_left = sine(440.0, 48000.0, 256, 0.5);
    auto more_right = more_left;
    tuner->process(more_left, more_right);
    EXPECT_EQ(more_left, std::vector<float>(256, 0.0f));
    EXPECT_EQ(more_right, std::vector<float>(256, 0.0f));
}

TEST(AnalyzerProcessor, PassesAudioUnchangedAndMetersTheChosenSource) {
    // Pure side signal: left and right opposite. The mid of it is silence.
    struct Case {
        float source;
        bool sees_signal;
    };
    constexpr Case cases[] = {
        { 2.6f, true },   // rounds to 3, "Side"
        { 3.0f, true },   // "Side"
        { 99.0f, true },  // limited to "Side"
        { -1.0f, false }, // "Stereo": the mid is silent
        { 0.0f, false },
        { 1.0f, true },   // "Left"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto analyzer = create_processor("analyzer");
        analyzer->prepare(48000, 512);
        analyzer->set_param(2, c.source);
        auto left = sine(1000.0, 48000.0, 8192, 0.5);
        std::vector<float> right(left.size());
        std::transform(left.begin(), left.end(), right.begin(), [](float x) { return -x; });
        const auto in_left = left, in_right = right;
        run(*analyzer, left, right, 512);
        EXPECT_EQ(left, in_left);
        EXPECT_EQ(right, in_right);

        std::vector<float> meters(130, 7.0f);
        analyzer->read_meters(meters);
        EXPECT_EQ(meters[128], 7.0f); // only the 128 bands are written
        const float loudest = *std::max_element(meters.begin(), meters.begin() + 128);
        if (c.sees_signal) {
            EXPECT_GT(loudest, -20.0f);
        } else {
            EXPECT_EQ(loudest, -120.0f);
        }
    }
}

TEST(PitchCorrectProcessor, ReportsItsLatencyAndKeepsTheMainVoiceAtHarmonyLevelZero) {
    auto natural = create_processor("pitch_correct");
    auto harmony = create_processor("pitch_correct");
    EXPECT_EQ(natural->latency(), 1719u);
    natural->prepare(48000, 512);
    harmony->prepare(48000, 512);
    EXPECT_EQ(natural->latency(), 1719u);
    harmony->set_param(8, 2.0f);  // "Harmony"
    harmony->set_param(10, 0.0f); // harmony level
    auto l1 = sine(test_signals::note_hz(62.3), 48000.0, 12000, 0.4);
    auto r1 = l1;
    auto l2 = l1, r2 = r1;
    run(*natural, l1, r1, 512);
    run(*harmony, l2, r2, 512);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);

    // A block longer than prepared plays the main voice alone rather than
    // writing past the harmony copies.
    harmony->set_param(10, 100.0f);
    auto long_left = noise(600, 0.3, 5);
    auto long_right = long_left;
    harmony->process(long_left, long_right);

    std::vector<float> meters(9, 7.0f);
    natural->read_meters(meters);
    EXPECT_EQ(meters[7], 7.0f);
    EXPECT_GT(meters[0], 61.0f); // input pitch, a note number
    EXPECT_LT(meters[0], 63.0f);
}

} // namespace
} // namespace orvella::dsp
