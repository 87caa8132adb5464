/*
 * Tests the crossover on its own first, then the multiband compressor built around it. The
 * crossover tests check the limits on the split frequencies and that the bands add up to a flat
 * magnitude. The compressor tests feed noise, sines or impulses through run() and compare the
 * output with bands_of(), a separate crossover at the same settings, or read the meters. In the
 * meter array, entries 128 to 131 hold the gain change of each band in dB and 132 to 135 its
 * level.
 */
#include <orvella/dsp/mb_comp.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum MbComp::Param;
// Each band owns eight consecutive indices: band 1 starts at 8, and `up` of band 2 is 8 * 2 + 3 =
// 19.
constexpr std::size_t band_param(std::size_t band, std::size_t offset) {
    return 8 * band + offset; // band counted from 1
}
// The order is the parameter layout within a band, so it must stay in step with MbComp.
enum BandOffset : std::size_t { thresh, ratio, below, up, attack, release, gain, bypass };

/** Magnitude of an impulse response at `hz`. */
double magnitude_at(const std::vector<double>& h, double hz, double rate) {
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n) {
        sum += h[n] * std::polar(1.0, -2.0 * std::numbers::pi * hz * double(n) / rate);
    }
    return std::abs(sum);
}

TEST(MbCrossover, FrequenciesKeepTheirDistanceAndStayBelowTheTop) {
    struct Case {
        std::string name;
        float x1, x2, x3, rate;
        double f1, f2, f3;
    };
    // The expected values follow limits applied from low to high: f1 in 20 to 0.225 r, f2 in 1.3
    // f1 to 0.45 r / 1.3, f3 in 1.3 f2 to 0.45 r. With all three at 16 kHz and r = 48000, f1 drops
    // to 10800, f2 stays, and f3 rises to 1.3 * 16000 = 20800.
    const std::vector<Case> cases{
        { "defaults", 150, 2500, 8000, 48000, 150, 2500, 8000 },
        { "x1 below 20 Hz", 10, 2500, 8000, 48000, 20, 2500, 8000 },
        { "x2 under 1.3 x f1", 150, 100, 8000, 48000, 150, 195, 8000 },
        { "x3 16 kHz at 48 kHz stays", 150, 2500, 16000, 48000, 150, 2500, 16000 },
        { "x3 16 kHz at 32 kHz", 150, 2500, 16000, 32000, 150, 2500, 14400 },
        { "x1 held at 0.225 r", 16000, 16000, 16000, 48000, 10800, 16000, 20800 },
        { "x3 held at 0.45 r", 150, 20000, 16000, 48000, 150, 21600 / 1.3, 21600 },
        { "NaN takes the lower limit", NAN, NAN, NAN, 48000, 20, 26, 33.8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = mb_crossover_frequencies(c.x1, c.x2, c.x3, c.rate);
        EXPECT_NEAR(f[0], c.f1, 1e-9);
        EXPECT_NEAR(f[1], c.f2, 1e-9);
        EXPECT_NEAR(f[2], c.f3, 1e-9);
    }
}

TEST(MbCrossover, BandsSumToUnitMagnitudeAtEveryFrequency) {
    struct Case {
        std::size_t bands;
        float x1, x2, x3, rate;
    };
    // The last two sets include the closest spacing allowed, a factor of 1.3: 1000, 1300, 1690 and
    // 20, 26.
    const Case cases[] = {
        { 2, 150, 2500, 8000, 48000 },  { 3, 150, 2500, 8000, 48000 },
        { 4, 150, 2500, 8000, 48000 },  { 4, 80, 400, 3000, 44100 },
        { 3, 1000, 1300, 1690, 96000 }, { 4, 20, 26, 20000, 48000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bands << " bands at " << c.x1 << ", " << c.x2
                                          << ", " << c.x3 << ", " << c.rate << " Hz");
        CrossoverNetwork network;
        network.design(c.x1, c.x2, c.x3, c.rate);
        std::vector<double> h(1 << 15);
        for (std::size_t n = 0; n < h.size(); ++n) {
            const auto b = network.split(0, c.bands, n == 0 ? 1.0 : 0.0);
            h[n] = b[0] + b[1] + b[2] + b[3];
            if (c.bands == 2) {
                ASSERT_EQ(b[2], 0.0);
                ASSERT_EQ(b[3], 0.0);
            }
        }
        for (double hz = 10.0; hz < 0.5 * c.rate; hz *= 1.17) {
            EXPECT_NEAR(magnitude_at(h, hz, c.rate), 1.0, 1e-9) << hz << " Hz";
        }
    }
}

/** Runs both channels through in blocks of 256 frames. */
void run(MbComp& p, std::vector<float>& l, std::vector<float>& r) {
    for (std::size_t at = 0; at < l.size(); at += 256) {
        const std::size_t n = std::min<std::size_t>(256, l.size() - at);
        p.process(std::span(l).subspan(at, n), std::span(r).subspan(at, n));
    }
}

/** The crossover's bands of a signal, one vector per band, for comparison. */
std::vector<std::vector<double>> bands_of(const std::vector<float>& x, std::size_t bands) {
    CrossoverNetwork network;
    // These must equal the compressor's default crossovers and the 48000 Hz the tests prepare
    // with, or the exact comparisons fail.
    network.design(150, 2500, 8000, 48000);
    std::vector<std::vector<double>> out(4, std::vector<double>(x.size()));
    for (std::size_t n = 0; n < x.size(); ++n) {
        const auto b = network.split(0, bands, x[n]);
        for (std::size_t k = 0; k < 4; ++k) {
            out[k][n] = b[k];
        }
    }
    return out;
}

// With both ratios at 1 the thresholds have no effect, so only the crossover shapes the signal.
void make_neutral(MbComp& p) {
    for (std::size_t b = 1; b <= 4; ++b) {
        p.set_param(band_param(b, ratio), 1.0f);
        p.set_param(band_param(b, up), 1.0f);
        p.set_param(band_param(b, gain), 0.0f);
    }
}

TEST(MbComp, NeutralSettingsGiveAFlatResponse) {
    for (float bands : { 0.0f, 1.0f, 2.0f }) {
        SCOPED_TRACE(bands);
        MbComp p;
        p.prepare(48000, 256);
        // The parameter is an offset from two bands: 0, 1 and 2 select 2, 3 and 4.
        p.set_param(count, bands);
        make_neutral(p);
        std::vector<float> l(1 << 14, 0.0f), r(1 << 14, 0.0f);
        l[0] = r[0] = 0.5f;
        run(p, l, r);
        const std::vector<double> h(l.begin(), l.end());
        for (double hz = 20.0; hz < 24000.0; hz *= 1.3) {
            EXPECT_NEAR(magnitude_at(h, hz, 48000), 0.5, 1e-6) << hz;
        }
        EXPECT_EQ(l, r);
    }
}

TEST(MbComp, MixSoloAndBypassSelectTheBands) {
    const auto in = noise(9600, 0.5, 3);
    struct Case {
        std::string name;
        std::vector<std::pair<std::size_t, float>> settings;
        // Counted from 0, whereas solo and band_param count from 1, so solo 2 is heard as { 1 }.
        std::vector<int> bands_heard; ///< which crossover bands the output is the sum of
        std::size_t band_count;
    };
    // Heavy gains everywhere, so that any band that is not passed at unity shows.
    std::vector<std::pair<std::size_t, float>> loud;
    for (std::size_t b = 1; b <= 4; ++b) {
        loud.push_back({ band_param(b, ratio), 20.0f });
        loud.push_back({ band_param(b, thresh), -60.0f });
        loud.push_back({ band_param(b, gain), 12.0f });
    }
    auto with = [&](std::vector<std::pair<std::size_t, float>> extra) {
        auto all = loud;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const std::vector<Case> cases{
        { "mix 0 is the all-pass sum", with({ { mix, 0.0f } }), { 0, 1, 2 }, 3 },
        { "mix 0 with four bands", with({ { mix, 0.0f }, { count, 2.0f } }), { 0, 1, 2, 3 }, 4 },
        { "solo 2", { { solo, 2.0f } }, { 1 }, 3 },
        { "solo 3 with two bands is silent", { { solo, 3.0f }, { count, 0.0f } }, {}, 2 },
        { "every band bypassed",
          with({ { band_param(1, bypass), 1.0f },
                 { band_param(2, bypass), 1.0f },
                 { band_param(3, bypass), 1.0f } }),
          { 0, 1, 2 },
          3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MbComp p;
        p.prepare(48000, 256);
        // Matched by name, like the meter check below: renaming the case would silently skip this
        // step.
        if (c.name == "solo 2") {
            make_neutral(p);
        }
        for (const auto& [index, value] : c.settings) {
            p.set_param(index, value);
        }
        auto l = in, r = in;
        run(p, l, r);
        const auto bands = bands_of(in, c.band_count);
        for (std::size_t n = 0; n < in.size(); ++n) {
            double sum = 0.0;
            for (int k : c.bands_heard) {
                sum += bands[k][n];
            }
            // Exact equality holds only if the bands are summed in the same order in double and
            // rounded to float once.
            ASSERT_EQ(l[n], static_cast<float>(sum)) << n;
        }
        std::vector<float> meters(MbComp::meter_count);
        p.read_meters(meters);
        if (c.name == "every band bypassed") {
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_EQ(meters[128 + k], 0.0f) << k;
            }
        }
    }
}

TEST(MbComp, LiftRaisesQuietBandsAndFadesOutBelowMinus60) {
    struct Case {
        double level_db;
        // At -50 dB the distance to -40 is 10, so the lift is 5. At -70 it is 30 / 2 = 15, halved
        // by the fade to 7.5. At -85 the fade has reached 0.
        float lift_db;
    };
    // Ratio 2 below -40 dB: half the distance, faded between -60 and -80 dBFS.
    for (const auto& c : { Case{ -50, 5.0f }, Case{ -70, 7.5f }, Case{ -85, 0.0f } }) {
        SCOPED_TRACE(c.level_db);
        MbComp p;
        p.prepare(48000, 480);
        make_neutral(p);
        p.set_param(band_param(2, up), 2.0f);
        // A fast attack and a slow release hold the envelope at the band's peak.
        p.set_param(band_param(2, attack), 0.1f);
        p.set_param(band_param(2, release), 3000.0f);
        // Band 2 passes 1 kHz slightly below unity: aim its own level.
        std::vector<float> impulse(1 << 14, 0.0f);
        impulse[0] = 1.0f;
        const double band_gain = magnitude_at(bands_of(impulse, 3)[1], 1000, 48000);
        const double amplitude = std::pow(10.0, c.level_db / 20.0) / band_gain;
        auto l = sine(1000, 48000, 48000, amplitude);
        auto r = l;
        run(p, l, r);
        std::vector<float> meters(MbComp::meter_count);
        p.read_meters(meters);
        EXPECT_NEAR(meters[133], c.level_db, 0.2);
        EXPECT_NEAR(meters[129], c.lift_db, 0.15);
    }
}

TEST(MbComp, TimeScalesEveryAttackAndRelease) {
    const auto in = sine(300, 48000, 24000, 0.8);
    const auto run_with = [&](float time_percent, float scale) {
        MbComp p;
        p.prepare(48000, 256);
        p.set_param(time, time_percent);
        for (std::size_t b = 1; b <= 4; ++b) {
            p.set_param(band_param(b, attack), 7.0f * scale);
            p.set_param(band_param(b, release), 90.0f * scale);
            p.set_param(band_param(b, ratio), 6.0f);
        }
        auto l = in, r = in;
        run(p, l, r);
        return l;
    };
    // 200 % of 7 and 90 must act exactly like 14 and 180 at 100 %. The second check shows that the
    // times affect this signal at all, without which the first would prove nothing.
    EXPECT_EQ(run_with(200.0f, 1.0f), run_with(100.0f, 2.0f));
    EXPECT_NE(run_with(100.0f, 1.0f), run_with(100.0f, 2.0f));
}

TEST(MbComp, MetersCoverTheCountAndFitTheSlice) {
    MbComp p;
    p.prepare(48000, 256);
    p.set_param(count, 0.0f);
    auto l = noise(4800, 0.5, 9), r = l;
    run(p, l, r);
    // The 7s mark untouched entries: the unused bands 3 and 4 must be overwritten with 0 and -120,
    // while entry 136, just past the meters, must keep its 7.
    std::vector<float> meters(MbComp::meter_count + 2, 7.0f);
    p.read_meters(meters);
    EXPECT_LT(meters[129], 0.0f); // the upper band is compressed
    EXPECT_GT(meters[133], -20.0f);
    EXPECT_EQ(meters[130], 0.0f);
    EXPECT_EQ(meters[131], 0.0f);
    EXPECT_EQ(meters[134], -120.0f);
    EXPECT_EQ(meters[135], -120.0f);
    EXPECT_EQ(meters[136], 7.0f);

    std::vector<float> short_slice(130, 7.0f);
    // A shorter span receives as many meters as fit. Nothing was processed since the full read, so
    // equal values also show that reading does not clear these two.
    p.read_meters(short_slice);
    EXPECT_EQ(short_slice[128], meters[128]);
    EXPECT_EQ(short_slice[129], meters[129]);
    EXPECT_EQ(short_slice.size(), 130u);

    // Reset must clear the meters by itself, with no block processed before the next read.
    p.reset();
    p.read_meters(meters);
    EXPECT_EQ(meters[129], 0.0f);
    EXPECT_EQ(meters[133], -120.0f);
    EXPECT_EQ(meters[0], -120.0f);
}

} // namespace
} // namespace orvella::dsp
