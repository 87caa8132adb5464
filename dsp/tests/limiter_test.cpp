#include <orvella/dsp/effect_latency.hpp>
#include <orvella/dsp/limiter.hpp>
#include <orvella/dsp/maximizer.hpp>

#include "support/signals.hpp"
#include "support/textbook_loudness.hpp"
#include "true_peak_lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum Limiter::Param;

using test_signals::run;
using test_signals::Stereo;

/** Runs the whole signal through in blocks of `block` frames. */
float peak_of(const Stereo& s, std::size_t from = 0) {
    float peak = 0.0f;
    for (std::size_t i = from; i < s.left.size(); ++i) {
        peak = std::max({ peak, std::fabs(s.left[i]), std::fabs(s.right[i]) });
    }
    return peak;
}

Stereo clicks(std::size_t frames) {
    Stereo s{ std::vector<float>(frames), std::vector<float>(frames) };
    for (std::size_t i = 100; i < frames; i += 997) {
        s.left[i] = 1.0f;
        s.right[i + 1 < frames ? i + 1 : i] = -1.0f;
    }
    return s;
}

/** The textbook meter's integrated loudness and largest true peak (linear). */
std::pair<double, double> reference_loudness(const Stereo& s, unsigned rate) {
    test_signals::TextbookMeter m(rate);
    m.add(s.left, s.right);
    return { m.integrated(), std::pow(10.0, m.true_peak_db() / 20.0) };
}

const float k_default_ceiling = std::pow(10.0f, -0.3f / 20.0f);

TEST(Limiter, NothingPassesTheCeilingAtDefaults) {
    const std::size_t frames = 48000;
    struct Case {
        std::string name;
        Stereo input;
    };
    const std::vector<Case> cases{
        { "full-scale sine", { sine(997, 48000, frames), sine(997, 48000, frames, 1.0, 0.3) } },
        { "noise at +12 dB", { noise(frames, 4.0, 1), noise(frames, 4.0, 2) } },
        { "isolated clicks", clicks(frames) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Limiter limiter;
        limiter.prepare(48000, 256);
        EXPECT_EQ(limiter.latency(), 95u);
        const auto out = run(limiter, c.input);
        EXPECT_LE(peak_of(out), k_default_ceiling);
        EXPECT_GT(peak_of(out), 0.9f * k_default_ceiling); // limited, not silenced
    }
}

TEST(Limiter, QuietMaterialComesOutDelayedBitExact) {
    struct Case {
        float lookahead_ms;
        bool true_peak;
        std::uint32_t rate;
        std::uint32_t latency;
    };
    const Case cases[] = {
        { 2.0f, false, 48000, 95 },  { 2.0f, true, 48000, 101 },  { 0.1f, false, 48000, 3 },
        { 0.1f, true, 48000, 9 },    { 0.01f, false, 48000, 3 },  { 5.0f, false, 44100, 219 },
        { 5.0f, true, 96000, 485 },  { 2.0f, false, 100, 0 },     { 2.0f, true, 100, 6 },
        { 3.3f, false, 44100, 144 }, { 3.3f, true, 192000, 638 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lookahead_ms << " ms, true peak " << c.true_peak
                                          << ", " << c.rate << " Hz");
        Limiter limiter;
        limiter.set_param(lookahead, c.lookahead_ms);
        limiter.set_param(true_peak, c.true_peak ? 1.0f : 0.0f);
        limiter.prepare(c.rate, 64);
        EXPECT_EQ(limiter.latency(), c.latency);
        // The graph builder's answer without a processor is the same.
        std::vector<float> values(Limiter::param_count);
        values = { 0.0f, -0.3f, 60.0f, c.lookahead_ms, 0.0f, 100.0f, c.true_peak ? 1.0f : 0.0f };
        EXPECT_EQ(effect_latency("limiter", values, c.rate), limiter.latency());

        const Stereo in{ noise(2000, 0.5, 5), noise(2000, 0.5, 6) };
        const auto out = run(limiter, in, 64);
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            const float l = i < c.latency ? 0.0f : in.left[i - c.latency];
            const float r = i < c.latency ? 0.0f : in.right[i - c.latency];
            ASSERT_EQ(out.left[i], l) << i;
            ASSERT_EQ(out.right[i], r) << i;
        }
    }
}

TEST(Limiter, LookaheadChangeAppliesAtTheNextBlock) {
    Limiter limiter;
    limiter.prepare(48000, 64);
    Stereo in{ noise(640, 0.5, 3), noise(640, 0.5, 4) };
    (void)run(limiter, in, 64);
    limiter.set_param(lookahead, 0.5f);
    limiter.set_param(true_peak, 1.0f);
    EXPECT_EQ(limiter.latency(), 29u);
    // The core starts again empty with the new delay.
    const auto out = run(limiter, in, 64);
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        ASSERT_EQ(out.left[i], i < 29 ? 0.0f : in.left[i - 29]) << i;
    }
}

TEST(Limiter, TruePeakKeepsInterSamplePeaksNearTheCeiling) {
    // A sine near a quarter of the rate, sampled off its crests: sample
    // peaks well below the true peak.
    const std::size_t frames = 96000;
    const Stereo in{ sine(11990, 48000, frames, 1.6, 0.785), sine(11990, 48000, frames, 1.6, 2.0) };
    const auto true_peak_of = [&](bool tp) {
        Limiter limiter;
        limiter.set_param(true_peak, tp ? 1.0f : 0.0f);
        limiter.prepare(48000, 256);
        return 20.0 * std::log10(reference_loudness(run(limiter, in), 48000).second);
    };
    EXPECT_LE(true_peak_of(true), -0.3 + 0.5);
    EXPECT_GT(true_peak_of(false), -0.3 + 0.5); // sample peaks alone let it through
}

TEST(Limiter, LinkDecidesWhetherTheQuietChannelDucks) {
    const std::size_t frames = 4800;
    const Stereo in{ noise(frames, 2.0, 7), noise(frames, 0.1, 8) };
    for (float link_percent : { 0.0f, 100.0f }) {
        SCOPED_TRACE(link_percent);
        Limiter limiter;
        limiter.set_param(link, link_percent);
        limiter.prepare(48000, 256);
        const auto out = run(limiter, in);
        float quiet_ratio = 1.0f;
        for (std::size_t i = 1000; i < frames; ++i) {
            if (std::fabs(in.right[i - 95]) > 0.01f) {
                quiet_ratio = std::min(quiet_ratio, out.right[i] / in.right[i - 95]);
            }
        }
        if (link_percent == 0.0f) {
            EXPECT_EQ(quiet_ratio, 1.0f);
        } else {
            EXPECT_LT(quiet_ratio, 0.5f);
        }
    }
}

// After a single peak the gain comes back through two followers that fall
// to the peak's gain at once and recover exponentially: a fast one over the
// release time (half of it with Auto release) and a slow one over eight
// times the release time; Auto release hears half of each, without it the
// fast one alone. With the shortest look-ahead the gain reaches its lowest
// at the sample where the peak leaves and starts back at once, so from
// there on it is 1 - (1 - t) ((1 - b) f^k + b s^k), k samples later.
TEST(Limiter, GainRecoversAfterAPeakThroughTheBlendOfBothFollowers) {
    struct Case {
        bool automatic;
        float release_ms;
        std::uint32_t rate;
    };
    const Case cases[] = {
        { true, 60.0f, 48000 },  { true, 250.0f, 44100 },  { true, 30.0f, 96000 },
        { false, 60.0f, 48000 }, { false, 250.0f, 44100 },
    };
    constexpr float level = 0.25f; // a power of two: out / level is the gain exactly
    constexpr float peak = 4.0f;
    constexpr std::size_t at = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.automatic ? "auto" : "manual") << " release "
                                          << c.release_ms << " ms at " << c.rate << " Hz");
        Limiter limiter;
        limiter.set_param(release, c.release_ms);
        limiter.set_param(auto_release, c.automatic ? 1.0f : 0.0f);
        limiter.set_param(lookahead, 0.1f);
        limiter.prepare(c.rate, 256);
        const std::size_t delay = limiter.latency();
        ASSERT_LE(delay, 9u) << "a look-ahead of a few samples";

        // Twice the slow follower's time: its recovery is well under way.
        const double slow_frames = 8.0 * c.release_ms * 0.001 * c.rate;
        const std::size_t frames = at + delay + static_cast<std::size_t>(2.0 * slow_frames);
        Stereo in{ std::vector<float>(frames, level), std::vector<float>(frames, level) };
        in.left[at] = in.right[at] = peak;
        const auto out = run(limiter, in);

        const double t = static_cast<double>(k_default_ceiling / peak);
        const double fast_ms = c.automatic ? c.release_ms / 2.0 : c.release_ms;
        const double f = std::exp(-1.0 / (fast_ms * 0.001 * c.rate));
        const double s = std::exp(-1.0 / slow_frames);
        const double b = c.automatic ? 0.5 : 0.0;
        double worst = 0.0;
        std::size_t worst_at = 0;
        for (std::size_t i = at + delay + 1; i < frames; ++i) {
            const double k = static_cast<double>(i - at - delay);
            const double expected =
                1.0 - (1.0 - t) * ((1.0 - b) * std::pow(f, k) + b * std::pow(s, k));
            ASSERT_EQ(out.left[i], out.right[i]) << i;
            const double error = std::fabs(static_cast<double>(out.left[i] / level) - expected);
            if (error > worst) {
                worst = error;
                worst_at = i - at - delay;
            }
        }
        EXPECT_LT(worst, 2e-3) << "worst " << worst_at << " samples after the peak left";
        // Both followers fell with the peak: the gain was t where it left.
        EXPECT_NEAR(out.left[at + delay] / peak, t, 1e-6);
    }
}

TEST(Limiter, UnityAuditionAndCompare) {
    const std::size_t frames = 9600;
    const Stereo quiet{ sine(440, 48000, frames, 0.2), sine(550, 48000, frames, 0.2) };
    {
        SCOPED_TRACE("unity with 6 dB input returns unlimited material at its level");
        Limiter limiter;
        limiter.set_param(input, 6.0f);
        limiter.set_param(unity, 1.0f);
        limiter.prepare(48000, 256);
        const auto out = run(limiter, quiet);
        for (std::size_t i = 95; i < frames; ++i) {
            ASSERT_NEAR(out.left[i], quiet.left[i - 95], 1e-7f) << i;
        }
    }
    {
        SCOPED_TRACE("audition below the ceiling is silent");
        Limiter limiter;
        limiter.set_param(audition, 1.0f);
        limiter.prepare(48000, 256);
        const auto out = run(limiter, quiet);
        EXPECT_EQ(peak_of(out), 0.0f);
    }
    {
        SCOPED_TRACE("audition of loud material is what the limiting removed");
        const Stereo loud{ sine(440, 48000, frames, 2.0), sine(440, 48000, frames, 2.0) };
        Limiter plain, removed;
        removed.set_param(audition, 1.0f);
        for (auto* l : { &plain, &removed }) {
            l->prepare(48000, 256);
        }
        const auto y = run(plain, loud);
        const auto d = run(removed, loud);
        for (std::size_t i = 95; i < frames; ++i) {
            ASSERT_NEAR(y.left[i] + d.left[i], loud.left[i - 95], 1e-6f) << i;
        }
    }
}

TEST(Limiter, CompareMatchesTheOutputLoudnessAndSurvivesReset) {
    // 12 dB into a -6 dB ceiling: the output is louder than the input.
    Limiter limiter;
    limiter.set_param(input, 12.0f);
    limiter.set_param(ceiling, -6.0f);
    limiter.prepare(48000, 480);
    const float a = std::pow(10.0f, 12.0f / 20.0f);
    const std::size_t block = 480;
    const auto in = noise(block * 500, 0.25, 11);
    std::vector<float> meters(10);
    std::vector<float> history(in.size() + 95, 0.0f); // input, 95 frames late
    std::copy(in.begin(), in.end(), history.begin() + 95);

    // A fresh processor holds the gain: both meters read silence.
    std::vector<float> l(in.begin(), in.begin() + block), r = l;
    limiter.process(l, r);
    EXPECT_EQ(limiter.compare_gain(), 1.0f);

    limiter.set_param(compare, 1.0f);
    for (std::size_t at = block; at < in.size(); at += block) {
        limiter.read_meters(meters);
        const float before = limiter.compare_gain();
        const float goal =
            std::pow(10.0f, std::clamp(meters[7] - meters[6], -24.0f, 24.0f) / 20.0f);
        l.assign(in.begin() + static_cast<std::ptrdiff_t>(at),
                 in.begin() + static_cast<std::ptrdiff_t>(at + block));
        r = l;
        limiter.process(l, r);
        const float after = limiter.compare_gain();
        ASSERT_NEAR(after, before + (goal - before) * 0.2f, 1e-6f) << at;
        for (std::size_t k = 0; k < block; k += 37) {
            const float ramp = before + static_cast<float>(k) * (after - before) / block;
            ASSERT_NEAR(l[k], history[at + k] * a * ramp / a, 1e-6f) << at + k;
        }
    }
    limiter.read_meters(meters);
    EXPECT_NEAR(20.0f * std::log10(limiter.compare_gain()), meters[7] - meters[6], 0.2f);
    EXPECT_GT(limiter.compare_gain(), 1.5f);

    const float kept = limiter.compare_gain();
    limiter.reset();
    EXPECT_EQ(limiter.compare_gain(), kept);
}

TEST(Limiter, CompareGainIsLimitedTo24Decibels) {
    // Heavy limiting heard at unity: the output is far quieter than the input.
    Limiter limiter;
    limiter.set_param(input, 24.0f);
    limiter.set_param(ceiling, -12.0f);
    limiter.set_param(unity, 1.0f);
    limiter.prepare(48000, 480);
    (void)run(limiter, { noise(48000 * 8, 0.9, 12), noise(48000 * 8, 0.9, 13) }, 480);
    std::vector<float> meters(10);
    limiter.read_meters(meters);
    ASSERT_LT(meters[7] - meters[6], -26.0f);
    EXPECT_NEAR(20.0f * std::log10(limiter.compare_gain()), -24.0f, 0.01f);
}

TEST(Limiter, MetersFollowTheOutputAndStartAgainAfterReset) {
    const std::size_t frames = 48000 * 6;
    // Band-limited, so that both true-peak measures agree closely.
    const Stereo in{ sine(997, 48000, frames, 1.5), sine(1499, 48000, frames, 1.5) };
    Limiter limiter;
    limiter.prepare(48000, 256);
    const auto out = run(limiter, in);
    std::vector<float> meters(11, 7.0f);
    limiter.read_meters(meters);
    EXPECT_EQ(meters[10], 7.0f);
    EXPECT_LT(meters[0], -1.0f); // reducing
    EXPECT_EQ(meters[1], std::max(meters[4], meters[5]));
    EXPECT_NEAR(meters[2], 20.0f * std::log10(1.5f), 0.1f);
    EXPECT_LE(meters[4], -0.3f + 1e-4f);
    EXPECT_GT(meters[6], meters[7]); // the input is louder than the limited output
    const auto reference = reference_loudness(out, 48000);
    EXPECT_NEAR(meters[8], reference.first, 0.1);
    EXPECT_NEAR(meters[9], 20.0 * std::log10(reference.second), 0.3);

    limiter.reset();
    limiter.read_meters(meters);
    EXPECT_EQ(meters[0], 0.0f);
    EXPECT_EQ(meters[8], -120.0f);
    EXPECT_EQ(meters[9], -200.0f);
    // A quiet signal now shows its own true peak, not the loud one before.
    (void)run(limiter, { sine(440, 48000, 4800, 0.1), sine(440, 48000, 4800, 0.1) });
    limiter.read_meters(meters);
    EXPECT_NEAR(meters[9], -20.0f, 0.2f);
}

/** Settings that each take the limiter down another way. */
struct Setting {
    const char* name;
    std::vector<std::pair<Limiter::Param, float>> params;
};
const std::vector<Setting> k_settings{
    { "defaults", {} },
    { "true peak, auto release", { { true_peak, 1 }, { auto_release, 1 }, { input, 6 } } },
    { "unlinked, long look-ahead", { { link, 0 }, { lookahead, 5 }, { input, 12 } } },
    { "unity", { { unity, 1 }, { input, 9 } } },
    { "audition", { { audition, 1 }, { input, 9 } } },
    { "compare", { { compare, 1 }, { input, 9 } } },
};

/** Loud noise that drops by 26 dB every eighth of a second, so the
    limiter both holds and lets go. */
Stereo swelling_noise(std::size_t frames, std::uint32_t seed) {
    Stereo loud{ noise(frames, 0.9, seed), noise(frames, 0.9, seed + 1) };
    for (std::size_t i = 0; i < frames; ++i) {
        const float swell = i % 12000 < 6000 ? 1.0f : 0.05f;
        loud.left[i] *= swell;
        loud.right[i] *= swell;
    }
    return loud;
}

TEST(Limiter, LoudnessMetersRunOnlyWhereShownAndNeverChangeTheOutput) {
    // A render shows no meters: the two loudness meters stop there, and
    // every sample must be what a shown limiter puts out, whether the
    // display is off throughout or turned on and off mid-stream. The
    // comparison needs the meters, so they run while it is on.
    const Stereo loud = swelling_noise(96000, 5);
    enum class Display { on, off, switched };
    for (const Setting& c : k_settings) {
        SCOPED_TRACE(c.name);
        const bool comparing = c.params.size() == 2 && c.params[0].first == compare;
        const auto render = [&](Display display, std::vector<float>& meters) {
            Limiter limiter;
            limiter.prepare(48000, 512);
            for (const auto& [index, value] : c.params) {
                limiter.set_param(index, value);
            }
            limiter.set_display(display == Display::on);
            Stereo out = loud;
            std::size_t block = 0;
            for (std::size_t start = 0; start < out.left.size(); start += block) {
                block = std::min<std::size_t>(37 + start % 700, out.left.size() - start);
                if (display == Display::switched) {
                    limiter.set_display(start / 9000 % 2 == 1);
                }
                limiter.process(std::span<float>(out.left).subspan(start, block),
                                std::span<float>(out.right).subspan(start, block));
            }
            meters.assign(10, 0.0f);
            limiter.read_meters(meters);
            return out;
        };
        std::vector<float> shown, hidden, switched, fresh(10, 0.0f);
        Limiter().read_meters(fresh);
        const Stereo a = render(Display::on, shown);
        const Stereo b = render(Display::off, hidden);
        const Stereo d = render(Display::switched, switched);
        EXPECT_TRUE(a.left == b.left && a.right == b.right);
        EXPECT_TRUE(a.left == d.left && a.right == d.right);
        EXPECT_GT(shown[6], -30.0f); // the input loudness is measured where shown
        EXPECT_NE(shown[8], fresh[8]);
        if (comparing) {
            EXPECT_EQ(hidden, shown);
        } else {
            // Loudness, loudness, integrated and true peak as before any sample.
            for (const std::size_t m : { 6, 7, 8, 9 }) {
                EXPECT_EQ(hidden[m], fresh[m]) << "meter " << m;
            }
        }
    }
}

TEST(Limiter, AnIndexPastTheListChangesNothing) {
    const Stereo in{ noise(4800, 1.5, 31), noise(4800, 1.5, 32) };
    Limiter plain, poked;
    poked.set_param(Limiter::param_count, 24.0f);
    poked.set_param(99, 24.0f);
    plain.prepare(48000, 256);
    poked.prepare(48000, 256);
    const auto a = run(plain, in);
    const auto b = run(poked, in);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

// -------------------------------------------------------------------------

TEST(Limiter, EveryVectorWidthGivesTheSameBits) {
    // The limiter's block steps and meters are built for each width of
    // vector the processor may have; a narrower one, as a test can ask for,
    // must give every sample and every meter to the bit.
    const Stereo loud = swelling_noise(48000, 3);
    // The settings that change the block steps; the rest only route them.
    for (const Setting& c : std::span(k_settings).first(3)) {
        SCOPED_TRACE(c.name);
        const auto render = [&](std::size_t lanes) {
            detail::limit_lanes(lanes);
            Limiter limiter;
            limiter.prepare(48000, 512);
            for (const auto& [index, value] : c.params) {
                limiter.set_param(index, value);
            }
            Stereo out = loud;
            std::vector<float> meters;
            for (std::size_t start = 0; start < out.left.size(); start += 333) {
                const std::size_t n = std::min<std::size_t>(333, out.left.size() - start);
                limiter.process(std::span<float>(out.left).subspan(start, n),
                                std::span<float>(out.right).subspan(start, n));
                std::array<float, 16> m{};
                limiter.read_meters(m);
                meters.insert(meters.end(), m.begin(), m.end());
            }
            detail::limit_lanes(0);
            return std::pair{ out, meters };
        };
        const auto widest = render(16);
        for (const std::size_t lanes : { std::size_t{ 4 }, std::size_t{ 8 } }) {
            const auto narrower = render(lanes);
            EXPECT_TRUE(narrower.first.left == widest.first.left &&
                        narrower.first.right == widest.first.right)
                << lanes << " lanes";
            EXPECT_TRUE(narrower.second == widest.second) << lanes << " lanes";
        }
    }
}

TEST(Maximizer, LookaheadAndLatencyFollowTheRate) {
    struct Case {
        std::uint32_t rate, latency;
    };
    for (const auto& c : { Case{ 48000, 77 }, Case{ 44100, 71 }, Case{ 96000, 149 },
                           Case{ 2000, 8 }, Case{ 1999, 7 }, Case{ 100, 7 } }) {
        SCOPED_TRACE(c.rate);
        Maximizer m;
        m.prepare(c.rate, 64);
        EXPECT_EQ(m.latency(), c.latency);
    }
    EXPECT_EQ(Maximizer().latency(), 77u);
}

TEST(Maximizer, SoftClipperBendsOnlyAboveItsKnee) {
    const float c = 0.5f;
    struct Case {
        float amount, x;
        bool shaped;
    };
    const Case cases[] = {
        { 0.0f, 0.49f, false },   { 0.0f, 3.0f, false }, // Transparent never clips
        { 0.3f, 0.4625f, false }, { 0.3f, 0.47f, true }, // Punchy from 0.925 c
        { 0.7f, 0.4125f, false }, { 0.7f, 0.42f, true }, // Loud from 0.825 c
        { 0.7f, -0.42f, true },   { 0.7f, 10.0f, true },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.amount << " " << k.x);
        const float y = maximizer_soft_clip(k.x, k.amount, c);
        if (!k.shaped) {
            EXPECT_EQ(y, k.x);
        } else {
            EXPECT_LT(std::fabs(y), std::fabs(k.x));
            EXPECT_EQ(std::signbit(y), std::signbit(k.x));
            const float knee = (1.0f - 0.25f * k.amount) * c;
            EXPECT_GT(std::fabs(y), knee);
            EXPECT_LT(std::fabs(y), knee + 0.5f * (2.0f * c - knee) + 1e-6f);
        }
    }
}

TEST(Maximizer, DefaultsRaiseAQuietSineByFourDecibelsUntouched) {
    const std::size_t frames = 19200;
    const Stereo in{ sine(997, 48000, frames, 0.5), sine(997, 48000, frames, 0.5, 1.0) };
    Maximizer m;
    m.prepare(48000, 256);
    const auto out = run(m, in);
    const float a = std::pow(10.0f, 4.0f / 20.0f);
    for (std::size_t i = 77; i < frames; ++i) {
        ASSERT_EQ(out.left[i], a * in.left[i - 77]) << i;
    }
    std::vector<float> meters(10);
    m.read_meters(meters);
    EXPECT_EQ(meters[0], 0.0f);
    EXPECT_NEAR(meters[4] - meters[2], 4.0f, 0.01f);
}

TEST(Maximizer, NoStyleLetsASamplePassTheCeiling) {
    const std::size_t frames = 48000;
    // Two tones a channel: band-limited, so sample and true peaks stay close.
    Stereo in{ sine(220, 48000, frames, 0.6), sine(330, 48000, frames, 0.6) };
    const auto upper = sine(1500, 48000, frames, 0.6);
    for (std::size_t i = 0; i < frames; ++i) {
        in.left[i] += upper[i];
        in.right[i] += upper[i];
    }
    const float ceiling_linear = std::pow(10.0f, -1.0f / 20.0f);
    for (float s : { 0.0f, 1.0f, 2.0f, 7.0f }) {
        SCOPED_TRACE(s);
        Maximizer m;
        m.set_param(Maximizer::style, s);
        m.set_param(Maximizer::gain, 12.0f);
        m.prepare(48000, 256);
        const auto out = run(m, in);
        EXPECT_LE(peak_of(out), ceiling_linear);
        EXPECT_GT(peak_of(out), 0.9f * ceiling_linear);
    }
}

TEST(Maximizer, LoudShapesQuieterPeaksThanTransparent) {
    // Peaks at 0.85 of the ceiling after the gain: under the ceiling, but
    // over Loud's knee.
    const float c = std::pow(10.0f, -1.0f / 20.0f);
    const float amplitude = 0.85f * c / std::pow(10.0f, 4.0f / 20.0f);
    const Stereo in{ sine(200, 48000, 9600, amplitude), sine(200, 48000, 9600, amplitude) };
    const auto peak_with = [&](float s) {
        Maximizer m;
        m.set_param(Maximizer::style, s);
        m.prepare(48000, 256);
        return peak_of(run(m, in), 2000);
    };
    EXPECT_NEAR(peak_with(0.0f), 0.85f * c, 1e-3f);
    EXPECT_NEAR(peak_with(1.0f), 0.85f * c, 1e-3f); // Punchy's knee is higher
    EXPECT_LT(peak_with(2.0f), 0.85f * c - 1e-3f);
}

} // namespace
} // namespace orvella::dsp
