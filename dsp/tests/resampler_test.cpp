/*
 * Tests sample rate conversion in its two forms: resample_buffer, which converts a whole buffer at
 * once, and Resampler, which takes a stream block by block and keeps history between calls. The
 * tests cover output length, alignment, accuracy against a computed sine, and rejection of what
 * the target rate cannot hold. The streaming tests also require that block sizes leave the output
 * unchanged and that process neither allocates nor overruns its output.
 */
#include "orvella/dsp/resampler.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

// Index of the largest magnitude, so a negative peak counts too. The first one wins a tie, and an
// empty input gives 0.
std::size_t argmax(const std::vector<float>& x) {
    return static_cast<std::size_t>(std::max_element(x.begin(), x.end(), [](float a, float b) {
                                        return std::fabs(a) < std::fabs(b);
                                    }) -
                                    x.begin());
}

TEST(ResampleBuffer, LengthIsRoundOfNTimesToOverFrom) {
    struct Case {
        std::size_t n;
        std::uint32_t from, to;
        std::size_t expect;
    };
    // For example 48000 * 48000 / 44100 = 52244.9, which rounds to 52245, while 1 * 8000 / 48000 =
    // 0.17 rounds to an empty result.
    constexpr Case cases[] = {
        { 48000, 44100, 48000, 52245 }, { 48000, 48000, 44100, 44100 },
        { 1000, 48000, 96000, 2000 },   { 1001, 96000, 48000, 501 }, // 500.5 rounds up
        { 10000, 22050, 48000, 21769 }, { 0, 44100, 48000, 0 },
        { 1, 48000, 8000, 0 },          { 5000, 48000, 48000, 5000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.from << "->" << c.to);
        EXPECT_EQ(resample_buffer(noise(c.n, 0.5, 1), c.from, c.to).size(), c.expect);
    }
}

TEST(ResampleBuffer, EqualRatesCopyTheInput) {
    const auto x = noise(3000, 0.9, 4);
    EXPECT_EQ(resample_buffer(x, 48000, 48000), x);
}

TEST(ResampleBuffer, ImpulseStaysAlignedWithoutDelay) {
    struct Case {
        std::uint32_t from, to;
        std::size_t at, expect;
    };
    // The peak has to land at the input index times to / from, as 300 * 48000 / 96000 = 150; a
    // filter delay left in the output would shift it.
    constexpr Case cases[] = { { 48000, 96000, 100, 200 }, { 48000, 96000, 0, 0 },
                               { 96000, 48000, 300, 150 }, { 44100, 88200, 777, 1554 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        std::vector<float> x(2000, 0.0f);
        x[c.at] = 1.0f;
        EXPECT_EQ(argmax(resample_buffer(x, c.from, c.to)), c.expect);
    }
}

// Unlike resample_buffer, which returns its input at equal rates, the stream still passes through
// the low-pass.
TEST(Resampler, StreamingAtEqualRatesStillFilters) {
    Resampler r(48000, 48000, 64);
    std::vector<float> x(64, 0.0f), y(128);
    x[0] = 1.0f;
    const std::size_t n = r.process(x, y);
    // At equal rates this lets at most 24 of the 64 inputs be held back for later calls. It also
    // guards the range of n samples read next.
    ASSERT_GE(n, 40u);
    EXPECT_EQ(argmax(std::vector<float>(y.begin(), y.begin() + n)), 0u)
        << "the first output falls on the first input sample";
    // The centre tap of a sinc low-pass equals its cutoff as a fraction of Nyquist, so a unit
    // impulse reads it directly.
    EXPECT_NEAR(y[0], 0.91f, 1e-4f) << "cutoff at 0.91 of Nyquist";
}

TEST(Resampler, ConvertsASineWithinTheFilterAccuracy) {
    struct Case {
        std::uint32_t from, to;
        double hz;
    };
    constexpr Case cases[] = { { 44100, 48000, 1000 }, { 48000, 44100, 5000 },
                               { 48000, 96000, 12000 }, { 96000, 48000, 3000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " " << c.hz);
        const auto x = sine(c.hz, c.from, c.from / 2);
        const auto y = resample_buffer(x, c.from, c.to);
        // The reference is computed at the target rate from the same starting phase, so a delay
        // counts as error as much as distortion does.
        const auto expect = sine(c.hz, c.to, y.size());
        double err = 0, ref = 0;
        // Skip the filter's start and end, where the signal is cut off.
        for (std::size_t i = 100; i + 100 < y.size(); ++i) {
            err += (y[i] - expect[i]) * double(y[i] - expect[i]);
            ref += double(expect[i]) * expect[i];
        }
        // -50 dB is an error energy of 1e-5 of the signal's, about 0.3 percent in amplitude.
        EXPECT_LT(10 * std::log10(err / ref), -50.0);
    }
}

TEST(Resampler, DownsamplingRemovesWhatTheTargetCannotHold) {
    // 96 -> 48 kHz: the cutoff is 0.455 of the input Nyquist, 21.84 kHz.
    struct Case {
        double hz;
        double min_db, max_db;
    };
    // 30 and 40 kHz lie above the target's Nyquist of 24 kHz. Unfiltered, 30 kHz would fold down
    // to 48 - 30 = 18 kHz.
    constexpr Case cases[] = { { 1000, -0.1, 0.1 }, { 30000, -200, -40 }, { 40000, -200, -60 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const auto y = resample_buffer(sine(c.hz, 96000, 96000), 96000, 48000);
        double peak = 0;
        for (std::size_t i = 1000; i + 1000 < y.size(); ++i)
            peak = std::max(peak, double(std::fabs(y[i])));
        // The clamp keeps log10 finite. A fully silent output reads -240 dB and fails the lower
        // bound of -200.
        const double db = 20 * std::log10(std::max(peak, 1e-12));
        EXPECT_GE(db, c.min_db);
        EXPECT_LE(db, c.max_db);
    }
}

TEST(Resampler, BlockSizesDoNotChangeTheResult) {
    const auto x = noise(20000, 0.5, 8);
    const std::size_t chunk = 512;
    auto run = [&](auto next_block) {
        Resampler r(44100, 48000, chunk);
        // Room for the outputs of one chunk plus 24 samples of kept history: at a step of 44100 /
        // 48000, 536 / 0.91875 gives 584 rounded up, plus 2 spare.
        std::vector<float> out, scratch(std::size_t(std::ceil((chunk + 24) / r.step())) + 2);
        for (std::size_t at = 0; at < x.size();) {
            const std::size_t n = std::min(next_block(), x.size() - at);
            const std::size_t got = r.process(std::span(x).subspan(at, n), scratch);
            out.insert(out.end(), scratch.begin(), scratch.begin() + std::ptrdiff_t(got));
            at += n;
        }
        return out;
    };
    const auto whole = run([] { return std::size_t(512); });
    std::uint32_t state = 7;
    const auto random = run([&] {
        // Unsigned wrap-around is defined, so the block sizes repeat in each run; the first is
        // 122. A size of 0 calls process with no input and does not advance.
        state = state * 1664525u + 1013904223u;
        return std::size_t(state >> 23); // 0..511
    });
    ASSERT_EQ(whole.size(), random.size());
    // Exact equality, not a tolerance: where a block ends must not alter a single sample.
    EXPECT_EQ(whole, random);
}

TEST(Resampler, ProcessAllocatesNothingAndSurvivesMisuse) {
    Resampler r(48000, 44100, 256);
    const auto x = noise(4096, 0.5, 2);
    std::vector<float> out(512), tiny(3);
    // Read before the scope opens and again after it closes. The buffers are built earlier still,
    // so their own allocations stay outside it.
    const auto before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope scope;
        for (std::size_t at = 0; at + 256 <= x.size(); at += 256)
            EXPECT_LE(r.process(std::span(x).subspan(at, 256), out), out.size());
        // Far more input than the history holds, and too little output room.
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(r.process(x, tiny), tiny.size());
        EXPECT_GT(r.process({}, out), 0u) << "the kept history still yields outputs";
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
}

} // namespace
} // namespace orvella::dsp
