/*
 * Checks pitch detection in two layers: yin_period alone on short hand-written curves whose answer
 * can be worked out on paper, then the whole Tuner on generated tones. A Tuner keeps its state
 * between process calls, so the tests feed it consecutive blocks and poll frequency_hz and clarity
 * afterwards. The run helper does this for the tests that need a settled reading or the sequence
 * of readings, while timing, muting and allocation are tested by calling process directly. Tones
 * that must not influence one another get a fresh Tuner or a stretch of silence between them.
 */
#include "orvella/dsp/tuner.hpp"
#include "orvella/dsp/yin_period.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::sine;

// Runs a mono signal through the tuner in blocks; returns the frequency after
// every block in which it changed.
std::vector<float> run(Tuner& t, const std::vector<float>& x, std::size_t block = 256) {
    std::vector<float> changes;
    // process takes writable spans, so x is copied into scratch buffers. The last block may be
    // short: 600 samples at block 256 go in as 256, 256 and 88.
    std::vector<float> l(block), r(block);
    for (std::size_t at = 0; at < x.size(); at += block) {
        const std::size_t n = std::min(block, x.size() - at);
        std::copy_n(x.begin() + std::ptrdiff_t(at), n, l.begin());
        std::copy_n(x.begin() + std::ptrdiff_t(at), n, r.begin());
        const float before = t.frequency_hz();
        t.process(std::span(l).first(n), std::span(r).first(n));
        // Two readings inside one block would count as one change, and a reading equal to the
        // previous one leaves no entry.
        if (t.frequency_hz() != before)
            changes.push_back(t.frequency_hz());
    }
    return changes;
}

TEST(YinPeriod, PicksTheFirstDipBelowThresholdAndRefinesIt) {
    struct Case {
        const char* name;
        std::vector<float> d;
        std::size_t min_lag, last_lag;
        bool found;
        float period, confidence;
    };
    // Lags are indices into d, and last_lag is exclusive. A dip is refined by a parabola through
    // its neighbours: in the third case 0.1, 0.05, 0.2 around lag 4 give an offset of 0.5 * -0.1 /
    // 0.2 = -0.25, so period 3.75, with confidence 1 - 0.05. In the half-lag case the same formula
    // gives about -0.64 at lag 3, which is held at -0.5.
    const Case cases[] = {
        { "nothing below 0.15", { 1, 0.9f, 0.5f, 0.2f, 0.16f, 0.3f, 0.4f }, 2, 5, false, 0, 0 },
        { "symmetric dip", { 1, 1, 0.5f, 0.1f, 0.5f, 0.9f, 1 }, 2, 5, true, 3.0f, 0.9f },
        { "descends past the threshold",
          { 1, 1, 0.14f, 0.1f, 0.05f, 0.2f, 0.3f, 1 }, 2, 6, true,
          4.0f + 0.5f * (0.1f - 0.2f) / (0.1f - 0.1f + 0.2f), 0.95f },
        { "the last lag is not searched", { 1, 1, 0.5f, 0.5f, 0.5f, 0.1f, 0.2f }, 2, 5, false, 0, 0 },
        { "min lag skips an earlier dip", { 1, 1, 0.1f, 0.5f, 0.5f, 0.12f, 0.5f, 1 }, 4, 6, true,
          5.0f, 0.88f },
        { "offset limited to half a lag", { 1, 1, 0.0f, 0.1f, 0.9f, 1 }, 3, 4, true, 2.5f, 0.9f },
        { "curve too short is clipped", { 1, 1, 0.1f }, 2, 100, false, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = yin_period(c.d, c.min_lag, c.last_lag);
        ASSERT_EQ(p.has_value(), c.found);
        // The zeros in the not-found cases are fillers and are not compared.
        if (p) {
            EXPECT_NEAR(p->period, c.period, 1e-5f);
            EXPECT_NEAR(p->confidence, c.confidence, 1e-6f);
        }
    }
}

TEST(Tuner, SettlesOnTheTone) {
    struct Case {
        std::uint32_t rate;
        double hz;
        double tol_hz;
    };
    // The tolerances amount to less than 0.7 cents: 0.05 Hz at 440 Hz is about 0.2 cents, 0.5 Hz
    // at 1318.5 Hz about 0.66.
    constexpr Case cases[] = { { 48000, 440, 0.05 },   { 44100, 440, 0.05 }, { 96000, 440, 0.05 },
                               { 48000, 82.41, 0.02 }, { 48000, 1318.5, 0.5 }, { 48000, 55, 0.02 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.hz);
        Tuner t;
        t.prepare(c.rate, 512);
        run(t, sine(c.hz, c.rate, c.rate * 2, 0.5));
        EXPECT_NEAR(t.frequency_hz(), c.hz, c.tol_hz);
        EXPECT_GT(t.clarity(), 0.95f);
    }
}

TEST(Tuner, SmallChangesMoveByAThirdAndLargeOnesJump) {
    for (const double to_hz : { 445.0, 466.0 }) {
        SCOPED_TRACE(to_hz);
        Tuner t;
        // There is no prepare call, so the expected values hold only if a new Tuner assumes 48
        // kHz.
        run(t, sine(440, 48000, 48000, 0.5));
        ASSERT_NEAR(t.frequency_hz(), 440, 0.05);
        // Silence between the tones, so that no window mixes them.
        run(t, std::vector<float>(12000, 0.0f));
        const float held = t.frequency_hz();
        EXPECT_EQ(t.clarity(), 0.0f);
        EXPECT_TRUE(run(t, std::vector<float>(12000, 0.0f)).empty())
            << "silence keeps the last frequency";
        const auto changes = run(t, sine(to_hz, 48000, 48000, 0.5));
        // Stops here if there are too few readings, since changes[0] and changes[1] are indexed
        // below.
        ASSERT_GE(changes.size(), 3u);
        const double cents = 1200 * std::log2(to_hz / held);
        if (cents < 50) {
            // 19.6 cents: each reading closes 35 % of the remaining distance.
            EXPECT_NEAR(1200 * std::log2(changes[0] / held), 0.35 * cents, 0.5);
            // From 440 to 445 Hz the first reading leaves about 12.7 of 19.6 cents, and the second
            // should leave 0.65 of that, about 8.3.
            const double r0 = 1200 * std::log2(to_hz / changes[0]);
            const double r1 = 1200 * std::log2(to_hz / changes[1]);
            EXPECT_NEAR(r1, 0.65 * r0, 0.3);
        } else {
            // 99.4 cents: taken at once.
            EXPECT_NEAR(changes[0], to_hz, 0.5);
        }
        EXPECT_NEAR(t.frequency_hz(), to_hz, 0.05);
    }
}

TEST(Tuner, AnalysisIsSpreadOverTheNextHop) {
    Tuner t;
    // One block longer than the latest allowed reading at 6144, so a reading one block late is
    // reported as 6208 instead of as none.
    const auto x = sine(440, 48000, 4096 + 2048 + 64, 0.5);
    std::vector<float> l(64), r(64);
    std::size_t first_reading_at = 0;
    for (std::size_t at = 0; at + 64 <= x.size() && first_reading_at == 0; at += 64) {
        std::copy_n(x.begin() + std::ptrdiff_t(at), 64, l.begin());
        r = l;
        t.process(l, r);
        if (at + 64 == 4096) {
            EXPECT_TRUE(t.analysis_running()) << "started once the ring filled";
        }
        if (t.frequency_hz() > 0)
            first_reading_at = at + 64;
    }
    // Also fails if no reading came, because first_reading_at is then still 0. With 64-frame
    // blocks the accepted ends are 6016, 6080 and 6144.
    EXPECT_GT(first_reading_at, 4096u + 1900u);
    EXPECT_LE(first_reading_at, 4096u + 2048u);
}

TEST(Tuner, MuteSilencesAndMetersReadFrequencyThenClarity) {
    Tuner t;
    auto l = sine(440, 48000, 512, 0.5);
    auto r = l;
    t.process(l, r);
    EXPECT_EQ(l, r);
    EXPECT_NE(l[100], 0.0f) << "not muted: audio passes";
    t.set_param(1, 0.5f);
    t.set_param(7, 1.0f); // ignored
    t.process(l, r);
    for (std::size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f);

    Tuner tuned;
    run(tuned, sine(440, 48000, 24000, 0.5));
    // The -1 fill shows which entries read_meters wrote; the return value is the number written,
    // limited by the size of the span.
    float meters[3] = { -1, -1, -1 };
    EXPECT_EQ(tuned.read_meters(meters), 2u);
    EXPECT_NEAR(meters[0], 440, 0.05);
    EXPECT_EQ(meters[1], tuned.clarity());
    EXPECT_EQ(meters[2], -1) << "nothing beyond the two meters";
    float one[1] = { -1 };
    EXPECT_EQ(tuned.read_meters(one), 1u);
}

TEST(Tuner, ProcessAllocatesNothing) {
    Tuner t;
    t.prepare(44100, 1024);
    auto l = sine(220, 44100, 1024 * 20, 0.5);
    auto r = l;
    // Taken after prepare and the buffers, which may allocate. The checks stay outside the scope
    // below, so that it covers just process and read_meters.
    const auto before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope scope;
        for (std::size_t at = 0; at < l.size(); at += 1024)
            t.process(std::span(l).subspan(at, 1024), std::span(r).subspan(at, 1024));
        float m[2];
        t.read_meters(m);
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    // Proves that analysis really ran in the measured stretch; without it, a tuner that did
    // nothing would pass.
    EXPECT_NEAR(t.frequency_hz(), 220, 0.05);
}

} // namespace
} // namespace orvella::dsp
