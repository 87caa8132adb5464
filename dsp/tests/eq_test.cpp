#include <orvella/dsp/eq.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;
constexpr std::uint32_t rate = 48000;

struct Stereo {
    std::vector<float> left, right;
};

Stereo stereo_noise(std::size_t frames, std::uint32_t seed) {
    return { noise(frames, 0.5, seed), noise(frames, 0.5, seed + 1) };
}

/** Runs the signal through in blocks of `block` frames, in place. */
void run(Processor& p, Stereo& s, std::size_t block) {
    for (std::size_t at = 0; at < s.left.size(); at += block) {
        const std::size_t n = std::min(block, s.left.size() - at);
        p.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n));
    }
}

/** An EQ with band values set (band-relative index 0..9 of band `band`, or a
    plain index from 160), prepared at 48 kHz. */
std::unique_ptr<Eq> eq_with(std::initializer_list<std::pair<std::size_t, float>> values) {
    auto eq = std::make_unique<Eq>();
    for (const auto& [index, value] : values) {
        eq->set_param(index, value);
    }
    eq->prepare(rate, 512);
    return eq;
}

TEST(EqProcessor, ANewEqPassesAudioBitForBit) {
    for (const std::size_t block : { 1u, 31u, 32u, 100u, 512u }) {
        SCOPED_TRACE(block);
        auto eq = create_processor("eq");
        eq->prepare(rate, 512);
        eq->set_param(211, 12.0f); // past the list: ignored
        eq->set_param(5000, 1.0f);
        auto s = stereo_noise(4096, 9);
        const auto in = s;
        run(*eq, s, block);
        EXPECT_EQ(s.left, in.left);
        EXPECT_EQ(s.right, in.right);
    }
    // A block of no frames changes nothing, not even the analyzers.
    auto eq = eq_with({});
    std::vector<float> empty;
    eq->process(empty, empty);
    std::vector<float> meters(272, 7.0f);
    eq->read_meters(meters);
    EXPECT_EQ(meters[0], -120.0f);
}

TEST(EqProcessor, StereoBandsSoundLikeTheirLeftAndRightHalves) {
    // Two stereo bands against the same two bands split into left-only and
    // right-only copies: the same arithmetic on each channel, bit for bit.
    auto stereo = eq_with({ { 0, 1 }, { 3, 300 }, { 4, 5 }, { 10, 1 }, { 12, 3 }, { 13, 80 },
                            { 16, 5 } });
    auto split = eq_with({ { 0, 1 }, { 3, 300 }, { 4, 5 }, { 162, 1 },
                           { 10, 1 }, { 12, 3 }, { 13, 80 }, { 16, 5 }, { 165, 1 },
                           { 20, 1 }, { 23, 300 }, { 24, 5 }, { 168, 2 },
                           { 30, 1 }, { 32, 3 }, { 33, 80 }, { 36, 5 }, { 171, 2 } });
    auto a = stereo_noise(3000, 12), b = a;
    run(*stereo, a, 100);
    run(*split, b, 100);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST(EqProcessor, CutBandsIgnoreTheirGain) {
    for (const float type : { 3.0f, 4.0f, 5.0f, 6.0f }) {
        SCOPED_TRACE(type);
        auto with_gain = eq_with({ { 0, 1 }, { 2, type }, { 4, 12 } });
        auto without = eq_with({ { 0, 1 }, { 2, type }, { 4, 0 } });
        auto a = stereo_noise(2048, 3), b = a;
        run(*with_gain, a, 256);
        run(*without, b, 256);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST(EqProcessor, PlacementChangeClearsTheBandAndFrequencyChangeDoesNot) {
    // A steep low cut remembers a lot; after a placement change the band
    // must sound like one that starts from silence.
    const std::initializer_list<std::pair<std::size_t, float>> band{
        { 0, 1 }, { 2, 3 }, { 3, 200 }, { 6, 5 }
    };
    auto changed = eq_with(band);
    auto first = stereo_noise(3000, 1);
    run(*changed, first, 128);
    changed->set_param(162, 1.0f); // placement Left
    auto second = stereo_noise(3000, 50);
    auto fresh_input = second;
    run(*changed, second, 128);

    auto fresh = eq_with(band);
    fresh->set_param(162, 1.0f);
    run(*fresh, fresh_input, 128);
    EXPECT_EQ(second.left, fresh_input.left);
    EXPECT_EQ(second.right, fresh_input.right);

    // A frequency change glides, and the band keeps its memory: the output
    // continues smoothly where a cleared band would start with a jolt.
    auto gliding = eq_with({ { 0, 1 }, { 3, 1000 }, { 4, 12 } });
    auto steady = eq_with({ { 0, 1 }, { 3, 1000 }, { 4, 12 } });
    auto tone = Stereo{ sine(1000, rate, 4096, 0.25), sine(1000, rate, 4096, 0.25) };
    auto tone2 = tone;
    run(*gliding, tone, 4096);
    run(*steady, tone2, 4096);
    gliding->set_param(3, 1100.0f);
    auto more = Stereo{ sine(1000, rate, 32, 0.25), sine(1000, rate, 32, 0.25) };
    auto more2 = more;
    run(*gliding, more, 32);
    run(*steady, more2, 32);
    for (std::size_t k = 0; k < 32; ++k) {
        EXPECT_NEAR(more.left[k], more2.left[k], 0.02f) << k;
    }
}

TEST(EqProcessor, DynamicBandFollowsTheLevelAboveItsThreshold) {
    // A dynamic low shelf at 1 kHz hears a steady level through its low-pass
    // detector, so its envelope settles on that level exactly; its gain at
    // DC is the band's gain.
    struct Case {
        double level_db;
        float expect_db;
    };
    constexpr Case cases[] = { { -30, 0 }, { -24, 0 }, { -21, -3 }, { -18, -6 }, { -10, -6 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level_db);
        auto eq = eq_with({ { 0, 1 }, { 2, 1 }, { 3, 1000 }, { 7, 1 }, { 8, -24 }, { 9, -6 } });
        const auto level = static_cast<float>(std::pow(10.0, c.level_db / 20));
        Stereo s{ std::vector<float>(24000, level), std::vector<float>(24000, level) };
        run(*eq, s, 256);
        EXPECT_NEAR(eq->dynamic_gain_db(0), c.expect_db, 0.01f);
        std::vector<float> meters(130, 7.0f);
        eq->read_meters(meters);
        EXPECT_EQ(meters[128], eq->dynamic_gain_db(0));
        EXPECT_EQ(meters[129], 0.0f); // band 2: out of use
        // The band really lowers the signal by that much.
        EXPECT_NEAR(20 * std::log10(s.left.back() / level), c.expect_db, 0.02);
    }
}

TEST(EqProcessor, SoloPlaysOnlyTheSoloedBandsRegion) {
    // Band 1 a +12 dB low shelf, band 3 a bell at 2 kHz, output +6 dB.
    const std::initializer_list<std::pair<std::size_t, float>> setup{
        { 0, 1 }, { 2, 1 }, { 4, 12 }, { 20, 1 }, { 23, 2000 }, { 25, 2 }, { 160, 6 }
    };
    auto eq = eq_with(setup);
    eq->set_param(161, 3.0f);
    auto s = stereo_noise(2000, 4);
    const auto in = s;
    run(*eq, s, 100);
    EXPECT_TRUE(eq->solo_active());

    std::vector<float> params;
    for (const auto& p : find_descriptor("eq")->params) {
        params.push_back(p.default_value);
    }
    for (const auto& [i, x] : setup) {
        params[i] = x;
    }
    const auto band3 = eq_band(params, 2);
    const Biquad filter = *design_detector(*band3, rate);
    BiquadState l, r;
    for (std::size_t k = 0; k < in.left.size(); ++k) {
        ASSERT_EQ(s.left[k], static_cast<float>(filter.step(l, in.left[k]))) << k;
        ASSERT_EQ(s.right[k], static_cast<float>(filter.step(r, in.right[k]))) << k;
    }

    struct Case {
        const char* what;
        std::size_t solo_band_type_index; // index of the soloed band's type, or 0
        float type;
        bool used, bypassed, solo;
    };
    const Case cases[] = {
        { "band out of use", 2, 0, false, false, false },
        { "tilt shelf", 2, 7, true, false, false },
        { "bypassed band", 2, 0, true, true, true },
        { "low cut", 2, 3, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = eq_with({ { 0, c.used ? 1.0f : 0.0f }, { 1, c.bypassed ? 1.0f : 0.0f },
                           { c.solo_band_type_index, c.type }, { 161, 1 } });
        auto x = stereo_noise(64, 2);
        run(*e, x, 64);
        EXPECT_EQ(e->solo_active(), c.solo);
    }
}

TEST(EqProcessor, ContinuousValuesGlideAndChoicesJump) {
    auto eq = eq_with({ { 160, -30 } });
    eq->set_param(160, 30.0f);
    const float target = std::pow(10.0f, 30.0f / 20.0f);
    std::vector<float> l(32), r(32);
    double settled_after = -1;
    for (int chunk = 0; chunk < 1000 && settled_after < 0; ++chunk) {
        eq->process(l, r);
        if (eq->output_gain() == target) {
            settled_after = (chunk + 1) * 32.0 / rate;
        }
    }
    // 20 ms times ln(100000).
    EXPECT_NEAR(settled_after, 0.02 * std::log(100000.0), 0.002);

    // A choice takes effect within the next chunk, even a one-frame one.
    auto solo = eq_with({ { 0, 1 } });
    solo->set_param(161, 1.0f);
    std::vector<float> one(1);
    solo->process(one, one);
    EXPECT_TRUE(solo->solo_active());
}

TEST(EqProcessor, MetersAreCutGroupByGroup) {
    auto eq = eq_with({ { 0, 1 }, { 7, 1 }, { 8, -60 }, { 9, -6 } });
    auto s = stereo_noise(8192, 6);
    run(*eq, s, 512);
    ASSERT_LT(eq->dynamic_gain_db(0), -1.0f);
    for (const std::size_t size : { 0u, 100u, 130u, 144u, 200u, 272u, 300u }) {
        SCOPED_TRACE(size);
        std::vector<float> out(size, 7.0f);
        eq->read_meters(out);
        for (std::size_t i = 0; i < size; ++i) {
            if (i < 128 || (i >= 144 && i < 272)) {
                EXPECT_LE(out[i], 0.0f) << i; // spectrum values are dB
                EXPECT_GE(out[i], -120.0f) << i;
            }
            if (i == 128) {
                EXPECT_EQ(out[i], eq->dynamic_gain_db(0));
            }
            if (i >= 272) {
                EXPECT_EQ(out[i], 7.0f) << i;
            }
        }
    }
}

} // namespace
} // namespace orvella::dsp
