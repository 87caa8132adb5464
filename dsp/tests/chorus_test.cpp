#include <orvella/dsp/chorus.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;

std::unique_ptr<Chorus> chorus(std::initializer_list<std::pair<Chorus::Param, float>> params,
                               double bpm = 120.0) {
    auto p = std::make_unique<Chorus>();
    p->set_tempo(bpm);
    for (const auto& [index, value] : params) {
        p->set_param(index, value);
    }
    return p;
}

TEST(Chorus, SweepStaysInsideTheRing) {
    struct Case {
        float delay_ms, depth, base, swing;
    };
    constexpr Case cases[] = {
        { 12, 40, 576, 207.36f },
        { 30, 100, 1440, 257.4f },
        { 1, 100, 48, 43.2f },
        { 20, 0, 960, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay_ms);
        auto p = chorus({ { Chorus::delay, c.delay_ms }, { Chorus::depth, c.depth } });
        const auto s = p->sweep();
        EXPECT_FLOAT_EQ(s.max_distance, 2158);
        EXPECT_FLOAT_EQ(s.base, c.base);
        EXPECT_NEAR(s.depth, c.swing, 1e-3f);
        // The slowest voice never passes the end of the ring.
        EXPECT_LE(1.3f * s.base + s.depth, s.max_distance + 1e-3f);
    }
}

TEST(Chorus, SyncedRateFollowsTheNote) {
    struct Case {
        float sync, note, rate;
        double bpm, hz;
    };
    constexpr Case cases[] = {
        { 1, 11, 0.8f, 120, 0.5 },     // one cycle per bar
        { 1, 8, 0.8f, 60, 1.0 },       // a quarter at 60 bpm
        { 1, 0, 0.8f, 1000, 100 },     // a note under 10 ms counts as 10 ms
        { 1, 11, 0.8f, 0, 1.0 / 240 }, // tempo 0 counts as 1 bpm
        { 0, 11, 0.8f, 120, 0.8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.note << " at " << c.bpm);
        auto p =
            chorus({ { Chorus::sync, c.sync }, { Chorus::note, c.note }, { Chorus::rate, c.rate } },
                   c.bpm);
        EXPECT_NEAR(p->lfo_hz(), c.hz, 1e-6 * c.hz);
    }
}

TEST(Chorus, VoicesSitAtTheirPhasesAndSpread) {
    // With the LFO stopped at phase 0, an impulse comes back once per voice:
    // voice j at base_j + D sin(2 pi (phase + j / n)), each at 1 / sqrt(n).
    struct Case {
        float voices, stereo;
        std::vector<double> left, right; // expected distances
    };
    const double w = 480.0;
    const double d = 432.0; // 100 % of min(w, M - 1.3 w) x 0.9
    const double s120 = d * std::sin(2.0 * std::numbers::pi / 3.0);
    const Case cases[] = {
        { 2, 0, { w, 1.15 * w + s120, 1.3 * w - s120 }, { w, 1.15 * w + s120, 1.3 * w - s120 } },
        { 2, 180, { w, 1.15 * w + s120, 1.3 * w - s120 }, { w, 1.15 * w - s120, 1.3 * w + s120 } },
        { 1, 90, { w, 1.15 * w }, { w + d, 1.15 * w - d } },
        { 0, 90, { w }, { w + d } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "voices " << c.voices << " stereo " << c.stereo);
        auto p = chorus({ { Chorus::rate, 0 },
                          { Chorus::delay, 10 },
                          { Chorus::depth, 100 },
                          { Chorus::mix, 100 },
                          { Chorus::voices, c.voices },
                          { Chorus::stereo, c.stereo },
                          { Chorus::tone, 20000 } });
        std::vector<float> l(2048), r(2048);
        l[0] = 1.0f;
        r[0] = 1.0f;
        p->process(l, r);
        const double gain = 1.0 / std::sqrt(static_cast<double>(c.left.size()));
        for (const auto& [out, where] : { std::pair{ &l, &c.left }, std::pair{ &r, &c.right } }) {
            double found = 0.0;
            for (const double at : *where) {
                // The tone filter spreads each echo over a few samples; its sum stays.
                const auto from = static_cast<std::size_t>(at) - 1;
                double sum = 0.0;
                for (std::size_t i = from; i < from + 12; ++i) {
                    sum += (*out)[i];
                }
                EXPECT_NEAR(sum, gain, 2e-3) << at;
                found += sum;
            }
            double all = -0.5; // the half-level dry impulse at frame 0
            for (const float x : *out) {
                all += x;
            }
            EXPECT_NEAR(all, found, 2e-3); // and nothing anywhere else
        }
    }
}

TEST(Chorus, MixKeepsHalfTheDryAtFull) {
    const auto input = noise(9600, 0.5, 3);
    auto zero = chorus({ { Chorus::mix, 0 }, { Chorus::feedback, 60 } });
    auto l = input;
    auto r = input;
    zero->process(l, r);
    EXPECT_EQ(l, input);
    EXPECT_EQ(r, input);

    // out(100) = wet + dry / 2 and out(50) = wet / 2 + 3 dry / 4.
    auto full = chorus({ { Chorus::mix, 100 }, { Chorus::voices, 2 } });
    auto half = chorus({ { Chorus::mix, 50 }, { Chorus::voices, 2 } });
    auto a = input, b = input, a2 = input, b2 = input;
    full->process(a, a2);
    half->process(b, b2);
    for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_NEAR(a[i], 2.0f * b[i] - input[i], 1e-5f) << i;
    }
}

TEST(Chorus, PrepareAndResetKeepTheLfoPhase) {
    // The LFO runs on across prepare and reset: a chorus prepared again
    // sounds like one that carried on with emptied rings.
    auto moved = chorus({ { Chorus::rate, 3 }, { Chorus::mix, 100 } });
    auto again = chorus({ { Chorus::rate, 3 }, { Chorus::mix, 100 } });
    auto x = noise(5000, 0.5, 1), y = x, u = x, v = x;
    moved->process(x, y);
    again->process(u, v);
    moved->prepare(48000, 256);
    again->reset();
    auto p = noise(3000, 0.5, 2), q = p, s = p, t = p;
    moved->process(p, q);
    again->process(s, t);
    // prepare keeps the tone state, reset clears it: they differ only while
    // that state dies away.
    EXPECT_NE(p[0], s[0]);
    EXPECT_EQ(std::vector<float>(p.begin() + 32, p.end()),
              std::vector<float>(s.begin() + 32, s.end()));
    auto fresh = chorus({ { Chorus::rate, 3 }, { Chorus::mix, 100 } });
    auto f = noise(3000, 0.5, 2), g = f;
    fresh->process(f, g);
    EXPECT_NE(p, f);
}

} // namespace
} // namespace orvella::dsp
