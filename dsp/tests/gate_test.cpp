/*
 * Drives a gate through its public calls and checks open state, gain meter, sidechain path and
 * latency. A helper sets parameters by index and prepares the gate, another pushes steady levels
 * through it in place, and a third reads the gain back from the meters. The gate keeps its state
 * between blocks, so the steps of a case build on one another, while each case starts from a new
 * gate. Delay and listen are compared sample for sample, without tolerance.
 */
#include <orvella/dsp/effect_latency.hpp>
#include <orvella/dsp/gate.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

// Positions are the parameter indices given to set_param, so the order matters: mode is 10 and
// ratio is 11, the last of the twelve values that the latency test reads back.
enum : std::size_t {
    threshold = 0, range, attack, hold, release, hysteresis, lookahead, sc_hpf, sc_lpf, listen,
    mode, ratio
};

// Parameters not listed keep their defaults, and the expected numbers lean on those, such as the
// -40 dB threshold. The values are set before prepare, so processing starts with them in place.
Gate prepared(std::initializer_list<std::pair<std::size_t, float>> values,
              std::uint32_t rate = 48000) {
    Gate g;
    for (const auto& [i, v] : values) {
        g.set_param(i, v);
    }
    g.prepare(rate, 512);
    return g;
}

/** Feeds a steady level (dBFS) for `seconds`. */
void feed(Gate& g, double level_db, double seconds) {
    const auto v = static_cast<float>(std::pow(10.0, level_db / 20));
    std::vector<float> l(480, v), r(480, v);
    // A block of 480 frames is 10 ms at 48 kHz, hence 100 blocks a second: 0.2 s gives 20 blocks.
    // At another rate the times would be off.
    for (int b = 0; b < static_cast<int>(seconds * 100); ++b) {
        // process works in place, so the level has to be written afresh before each block;
        // otherwise the next block would be fed the gated output.
        std::fill(l.begin(), l.end(), v);
        std::fill(r.begin(), r.end(), v);
        g.process(l, r);
    }
}

float gain_db(const Gate& g) {
    std::vector<float> m(2);
    g.read_meters(m);
    return m[0];
}

TEST(Gate, OpensClosesExpandsAndDucks) {
    // Threshold -40, hysteresis 4: closing threshold -44; hold 50 ms.
    struct Step {
        double level_db, seconds;
        bool open;
        float gain_db, tolerance;
    };
    struct Case {
        const char* what;
        float mode_value, ratio_value, range_value;
        std::vector<Step> steps;
    };
    // Expander arithmetic: -54 lies 10 dB below the closing threshold of -44, and ratio 2 takes
    // off (2 - 1) x 10 = 10 dB. With a range of -6 the same input stops at -6.
    const Case cases[] = {
        { "between the thresholds a closed gate stays closed", 0, 2, -80,
          { { -42, 1, false, -80, 0.01f } } },
        { "between the thresholds an open gate never counts its hold", 0, 2, -80,
          { { -30, 0.2, true, 0, 0.01f }, { -42, 2, true, 0, 0.01f },
            { -60, 5, false, -80, 0.01f } } },
        { "the range is the closed gain", 0, 2, -20,
          { { -30, 0.2, true, 0, 0.01f }, { -60, 3, false, -20, 0.01f } } },
        { "expander ratio 2 at 10 dB below the closing threshold", 1, 2, -80,
          { { -54, 2, false, -10, 0.05f } } },
        { "expander never below the range", 1, 2, -6, { { -54, 2, false, -6, 0.05f } } },
        { "expander ratio 1 never reduces", 1, 1, -80, { { -70, 2, false, 0, 0.01f } } },
        { "ducker without key stays at unity", 2, 2, -80, { { -70, 2, false, 0, 0.01f } } },
        { "ducker with a key pulls down to the range", 2, 2, -20,
          { { -70, 1, false, 0, 0.01f }, { -30, 0.5, true, -20, 0.01f } } },
        { "mode 7 is the ducker", 7, 2, -20, { { -30, 0.5, true, -20, 0.01f } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = prepared({ { mode, c.mode_value }, { ratio, c.ratio_value }, { range, c.range_value } });
        for (const auto& s : c.steps) {
            SCOPED_TRACE(s.level_db);
            feed(g, s.level_db, s.seconds);
            EXPECT_EQ(g.is_open(), s.open);
            EXPECT_NEAR(gain_db(g), s.gain_db, s.tolerance);
        }
    }
    // A new gate starts closed at gain 0; after a reset it sits at the range.
    Gate fresh;
    EXPECT_EQ(fresh.gain(), 0.0f);
    fresh.reset();
    EXPECT_NEAR(gain_db(fresh), -80.0f, 1e-3f);
}

TEST(Gate, SidechainFiltersAndListen) {
    struct Case {
        std::uint32_t rate;
        float sc_lpf_hz;
        bool on;
    };
    // At 44100 Hz the filter switches off from 19845 Hz, which is 0.45 of the rate; one hertz less
    // keeps it on. At 96000 Hz that fraction is far higher, yet 20000 already counts as off while
    // 19899 is on.
    constexpr Case cases[] = { { 44100, 20000, false }, { 48000, 20000, false },
                               { 96000, 20000, false }, { 48000, 10000, true },
                               { 44100, 19845, false }, { 44100, 19844, true },  { 96000, 19899, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.sc_lpf_hz);
        EXPECT_EQ(prepared({ { sc_lpf, c.sc_lpf_hz } }, c.rate).low_pass_on(), c.on);
    }

    // A key given as its left slice alone reaches both detector channels;
    // listen plays it even while the gate is closed.
    auto g = prepared({ { listen, 1 }, { threshold, 0 } });
    const auto key = test_signals::noise(256, 0.5, 8);
    std::vector<float> l(256, 0.25f), r(256, 0.25f);
    g.process_sidechain(l, r, key, {});
    EXPECT_FALSE(g.is_open());
    EXPECT_EQ(l, key);
    EXPECT_EQ(r, key);
}

TEST(Gate, LookAheadDelaysByItsLatency) {
    for (const std::uint32_t rate : { 44100u, 48000u }) {
        SCOPED_TRACE(rate);
        // A ducker without key passes at unity, so only the delay shows.
        auto g = prepared({ { lookahead, 10 }, { mode, 2 } }, rate);
        const std::uint32_t expect = rate == 48000 ? 480 : 441;
        EXPECT_EQ(g.latency(), expect);
        std::vector<float> values(12);
        for (std::size_t i = 0; i < 12; ++i) {
            values[i] = g.param(i);
        }
        EXPECT_EQ(effect_latency("gate", values, rate), expect);
        // Amplitude 0.001 is -60 dB, below the default threshold, so the ducker is never
        // triggered.
        auto l = test_signals::noise(2000, 0.001, 1), r = test_signals::noise(2000, 0.001, 2);
        const auto in_l = l, in_r = r;
        // Blocks of 300 are shorter than either delay, so the delay line must carry over from call
        // to call; the seventh and last block has 200 frames.
        for (std::size_t at = 0; at < l.size(); at += 300) {
            const std::size_t n = std::min<std::size_t>(300, l.size() - at);
            g.process(std::span(l).subspan(at, n), std::span(r).subspan(at, n));
        }
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(l[i], i < expect ? 0.0f : in_l[i - expect]) << i;
            ASSERT_EQ(r[i], i < expect ? 0.0f : in_r[i - expect]) << i;
        }
    }
}

} // namespace
} // namespace orvella::dsp
