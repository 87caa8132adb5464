/*
 * Drives one InsertOutput at a time with synthetic blocks and checks its match amount, gain ramp,
 * bypass metering and reset. A metered block goes through meter_input first and then process,
 * which rewrites the left and right buffers in place. Settings go in through store, and results
 * come back through load on the meter cells or directly from match_db. Measurements build up
 * inside a stage from block to block, so independent cases each construct their own.
 */
#include "orvella/engine/insert_output.hpp"

#include "orvella/core/realtime_alloc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::engine {
namespace {

std::vector<float> sine(float amplitude, std::size_t frames) {
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = amplitude * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / 48000.0f);
    return v;
}

// Feeds one second of a 1 kHz tone: `in_db` into the input meter, the
// processed signal at `out_db`, and returns the stage's match amount.
float match_after(InsertOutput& stage, float in_db, float out_db) {
    // At 48 kHz, 4800 frames hold exactly 100 periods of the tone, so repeated blocks join without
    // a phase jump.
    const auto in = sine(std::pow(10.0f, in_db / 20.0f), 4800);
    for (int block = 0; block < 10; ++block) {
        auto l = sine(std::pow(10.0f, out_db / 20.0f), 4800);
        auto r = l;
        stage.meter_input(in.data(), in.data(), 4800);
        // Declared after the vectors, so it is destroyed before them: neither creating nor freeing
        // them falls inside the scope.
        rt::NoAllocScope no_alloc;
        stage.process(l.data(), r.data(), 4800);
    }
    return stage.match_db;
}

TEST(InsertOutput, LoudnessMatch) {
    struct Case {
        const char* what;
        float in_db, out_db, expected;
    };
    // The expected amount is input minus output: -10 - (-16) = 6. The second case would give 30
    // but stops at 24.
    const Case cases[] = {
        { "input 6 LU louder", -10.0f, -16.0f, 6.0f },
        { "output 30 LU quieter is limited", -10.0f, -40.0f, 24.0f },
        { "output 6 LU louder", -16.0f, -10.0f, -6.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InsertOutput stage;
        stage.prepare(48000);
        store(stage.metering, 1.0f);
        store(stage.match, 1.0f);
        // Taken as a baseline, so violations counted earlier do not fail this case.
        const std::uint64_t before = rt::allocation_violations();
        EXPECT_NEAR(match_after(stage, c.in_db, c.out_db), c.expected, 0.05);
        EXPECT_EQ(rt::allocation_violations() - before, 0u);
        EXPECT_NEAR(load(stage.meters[6]), c.expected, 0.05);
        EXPECT_GT(load(stage.meters[4]), -70.0f);
    }
    InsertOutput stage;
    stage.prepare(48000);
    store(stage.metering, 1.0f);
    store(stage.match, 1.0f);
    match_after(stage, -10.0f, -16.0f);
    // Once the input's 3 s loudness falls below -70 LUFS the amount holds.
    for (int second = 0; second < 4; ++second)
        match_after(stage, -120.0f, -16.0f);
    // Captured instead of assuming 6, because the amount can move while the tone is still leaving
    // the input's loudness window.
    const float held = stage.match_db;
    EXPECT_NE(held, 0.0f);
    EXPECT_EQ(match_after(stage, -120.0f, -16.0f), held) << "a quiet input keeps the last amount";
    store(stage.match, 0.0f);
    EXPECT_EQ(match_after(stage, -10.0f, -16.0f), 0.0f);
}

TEST(InsertOutput, GainRampsWithMeteringOff) {
    InsertOutput stage;
    std::vector<float> l(100, 1.0f), r(100, 1.0f);
    stage.process(l.data(), r.data(), 100);
    store(stage.gain_db, -6.0f);
    l.assign(100, 1.0f);
    r.assign(100, 1.0f);
    stage.process(l.data(), r.data(), 100);
    EXPECT_EQ(l[0], 1.0f);
    // Frame i of 100 gets 1 + i/100 * (target - 1), so the last frame is at about 0.5062, just
    // short of -6 dB (0.5012). The next block starts on the target.
    EXPECT_NEAR(l[99], 1.0f + 0.99f * (0.50118723f - 1.0f), 1e-5);
    l.assign(100, 1.0f);
    stage.process(l.data(), r.data(), 100);
    EXPECT_NEAR(l[0], 0.50118723f, 1e-6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(load(stage.meters[static_cast<std::size_t>(i)]), -120.0f) << "meters untouched";
}

TEST(InsertOutput, BypassedInsertShowsEqualPeaks) {
    InsertOutput stage;
    stage.prepare(48000);
    store(stage.metering, 1.0f);
    auto l = sine(0.5f, 4800), r = sine(0.25f, 4800);
    for (int i = 0; i < 3; ++i)
        stage.meter_bypassed(l.data(), r.data(), 4800);
    // One signal feeds both sides, so input cells 0 and 1 must equal output cells 2 and 3 exactly.
    EXPECT_EQ(load(stage.meters[0]), load(stage.meters[2]));
    EXPECT_EQ(load(stage.meters[1]), load(stage.meters[3]));
    EXPECT_NEAR(load(stage.meters[0]), 20.0f * std::log10(0.5f), 0.1);
    EXPECT_EQ(load(stage.meters[4]), load(stage.meters[5]));
}

TEST(InsertOutput, ResetKeepsTheHeldPeakWindowsOnly) {
    InsertOutput stage;
    stage.prepare(48000);
    store(stage.metering, 1.0f);
    // Left and right at different levels: each peak cell shows its own channel.
    auto in_l = sine(0.5f, 4800), in_r = sine(0.25f, 4800);
    // Each level is half the one before, about 6 dB apart, so swapped cells would miss the 0.05
    // tolerance.
    auto l = sine(0.125f, 4800), r = sine(0.0625f, 4800);
    stage.meter_input(in_l.data(), in_r.data(), 4800);
    stage.process(l.data(), r.data(), 4800);
    const float expected[] = { 20.0f * std::log10(0.5f), 20.0f * std::log10(0.25f),
                               20.0f * std::log10(0.125f), 20.0f * std::log10(0.0625f) };
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(load(stage.meters[i]), expected[i], 0.05) << i;

    {
        rt::NoAllocScope no_alloc;
        stage.reset();
    }
    // A short silent block right after the reset: the completed windows still
    // show, the loudness starts again from nothing.
    std::vector<float> silent_l(64, 0.0f), silent_r(64, 0.0f);
    stage.meter_input(silent_l.data(), silent_r.data(), 64);
    stage.process(silent_l.data(), silent_r.data(), 64);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(load(stage.meters[i]), expected[i], 0.05) << i;
    // -120 is also what unmetered cells show.
    EXPECT_EQ(load(stage.meters[4]), -120.0f);
    EXPECT_EQ(load(stage.meters[5]), -120.0f);
}

} // namespace
} // namespace orvella::engine
