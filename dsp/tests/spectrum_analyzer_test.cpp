/*
 * Known signals go through SpectrumAnalyzer and its 128 logarithmic bands from 20 Hz to 20 kHz are
 * read back in dB, with a floor at -120. The analyzer looks at the latest 4096 frames, first when
 * that many have arrived and then after each further 1024, so the block lengths below decide how
 * many refreshes a test sees. Two references recompute the bands: one from FFTW in double
 * precision with a small tolerance, one from a plain radix-2 transform that must agree exactly.
 * Tests that do not call prepare() count on a rate of 48 kHz.
 */
#include "orvella/dsp/spectrum_analyzer.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "support/signals.hpp"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

// On a tie the first band wins, so a display resting entirely on the floor reports band 0.
int loudest_band(const SpectrumAnalyzer& a) {
    const auto b = a.bands();
    return static_cast<int>(std::max_element(b.begin(), b.end()) - b.begin());
}

// Inverse of the band edges 20 x 1000^(b / 128). For 1000 Hz, 128 x ln 50 / ln 1000 = 72.5, hence
// band 72. The frequency must be at least 20 Hz and below 20 kHz, since 20 kHz itself gives 128,
// one past the last band.
int band_of(double hz) {
    return static_cast<int>(std::floor(128.0 * std::log(hz / 20.0) / std::log(1000.0)));
}

void feed(SpectrumAnalyzer& a, const std::vector<float>& l, const std::vector<float>& r) {
    a.push_block(l, r);
}

TEST(SpectrumAnalyzer, RefreshesOnFrame4096ThenEvery1024) {
    SpectrumAnalyzer a;
    // Long enough for the first refresh and four more. Noise makes the bands differ from one
    // refresh to the next, which the comparison needs to notice a refresh at all.
    const auto x = noise(4096 + 4 * 1024, 0.5, 5);
    std::vector<int> refreshed_at;
    std::vector<float> before(a.bands().begin(), a.bands().end());
    for (std::size_t i = 0; i < x.size(); ++i) {
        a.push(x[i], x[i]);
        std::vector<float> now(a.bands().begin(), a.bands().end());
        if (now != before)
            refreshed_at.push_back(static_cast<int>(i + 1));
        before = now;
    }
    EXPECT_EQ(refreshed_at, (std::vector<int> { 4096, 5120, 6144, 7168, 8192 }));
}

TEST(SpectrumAnalyzer, PutsASineInItsBand) {
    struct Case {
        float rate;
        double hz;
    };
    constexpr Case cases[] = { { 48000, 60 },   { 48000, 100 },   { 48000, 440 },
                               { 48000, 1000 }, { 48000, 5000 },  { 48000, 15000 },
                               { 44100, 997 },  { 96000, 12345 }, { 96000, 19000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        SpectrumAnalyzer a;
        a.prepare(c.rate);
        const auto s = sine(c.hz, c.rate, 8192);
        feed(a, s, s);
        // At 48 kHz the bins are 11.7 Hz apart, while the band at 60 Hz is only about 3.3 Hz wide.
        // Low bands therefore share bins, and the loudest may be a neighbour.
        EXPECT_NEAR(loudest_band(a), band_of(c.hz), c.hz < 400 ? 1 : 0);
        // Hann scalloping costs at most 1.42 dB between bins.
        EXPECT_NEAR(a.bands()[band_of(c.hz)], 0.0, 1.5);
        // Twelve bands are a factor of about 1.9 in frequency, well clear of the tone. From band
        // 116 on the probe goes downwards, because 116 + 12 would already be past band 127.
        const int away = band_of(c.hz) + (band_of(c.hz) < 116 ? 12 : -12);
        EXPECT_LT(a.bands()[away], -40.0f);
    }
}

TEST(SpectrumAnalyzer, FullScaleSineOnABinReadsZeroDb) {
    SpectrumAnalyzer a;
    const double hz = 256 * 48000.0 / 4096; // bin 256, 3 kHz
    const auto s = sine(hz, 48000, 4096);
    feed(a, s, s);
    // A tone exactly on a bin has no scalloping loss, so the tolerance can be far tighter than the
    // 1.5 dB used for other tones.
    EXPECT_NEAR(a.bands()[band_of(hz)], 0.0, 0.01);
}

// Band values from FFTW's transform of the same windowed frame, with the band
// rules applied in double precision.
std::vector<double> reference_bands(const std::vector<float>& frame, double rate) {
    const int n = 4096;
    std::vector<float> in(n);
    for (int i = 0; i < n; ++i)
        in[i] = frame[i] * (0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f / n));
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    // FFTW_ESTIMATE leaves the arrays untouched while planning. A measuring plan would overwrite
    // the input, which is already filled here.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data(), out, FFTW_ESTIMATE);
    fftwf_execute(plan);
    std::vector<double> m(n / 2);
    // A sine of amplitude 1 peaks at n / 2 times the mean of the Hann window, 0.5, which is 1024,
    // so the division makes full scale read 0 dB. The Nyquist bin is left out.
    for (int k = 0; k < n / 2; ++k)
        m[k] = std::hypot(double(out[k][0]), double(out[k][1])) / 1024.0;
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    std::vector<double> bands(128);
    const double bw = rate / n;
    for (int b = 0; b < 128; ++b) {
        const double lo_f = 20 * std::pow(1000.0, b / 128.0);
        const double hi_f = 20 * std::pow(1000.0, (b + 1) / 128.0);
        // The edges round inwards to whole bins, and bin 0 is kept out so that an offset in the
        // signal never shows. Band 0 at 48 kHz spans 1.71 to 1.80 bins, giving lo = 2 and hi = 1:
        // no bin lies inside, so it takes the interpolating branch.
        const int lo = std::max(1, int(std::ceil(lo_f / bw)));
        const int hi = std::min(2047, int(std::floor(hi_f / bw)));
        double v;
        if (hi > lo) {
            v = *std::max_element(m.begin() + lo, m.begin() + hi + 1);
        } else {
            // A band with fewer than two bins reads between the bins around its centre. For band 0
            // the centre is bin 1.75, so v lies three quarters of the way from m[1] to m[2]. The
            // limit of 2046 keeps m[i + 1] inside the 2048 magnitudes.
            const double c = std::clamp(20 * std::pow(1000.0, (b + 0.5) / 128.0) / bw, 1.0, 2046.0);
            const int i = int(c);
            v = m[i] + (m[i + 1] - m[i]) * (c - i);
        }
        // The inner limit keeps log10 away from zero; the outer one is the display floor.
        bands[b] = std::max(-120.0, 20 * std::log10(std::max(v, 1e-10)));
    }
    return bands;
}

TEST(SpectrumAnalyzer, AgreesWithFftwOnNoiseAndTones) {
    auto x = noise(4096, 0.25, 9);
    const auto t = sine(1234.5, 48000, 4096, 0.5);
    for (int i = 0; i < 4096; ++i)
        x[i] += t[i];
    SpectrumAnalyzer a;
    a.set_source(SpectrumAnalyzer::left);
    feed(a, x, std::vector<float>(4096, 0.0f));
    const auto ref = reference_bands(x, 48000);
    for (int b = 0; b < 128; ++b) {
        SCOPED_TRACE(b);
        // Quiet bands are skipped, since single-precision rounding weighs more there than the 0.01
        // dB allowed.
        if (ref[b] > -60) {
            EXPECT_NEAR(a.bands()[b], ref[b], 0.01);
        }
    }
}

// The transform exactly as the display defines it: radix-2 decimation in time
// with the twiddle as a running rotation in every group. Display values must
// match it bit for bit, whatever the implementation does to go faster.
std::vector<float> defined_magnitudes(const std::vector<float>& frame) {
    const int n = 4096;
    std::vector<float> re(n), im(n, 0.0f);
    for (int i = 0; i < n; ++i)
        re[i] = frame[i] * (0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f / n));
    // Bit-reversed order over 12 bits, as 4096 = 2^12: index 1 trades places with 2048. The test i
    // < r swaps each pair once; a second swap would undo the first.
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < 12; ++b)
            r |= ((i >> b) & 1) << (11 - b);
        if (i < r) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }
    for (int len = 2; len <= n; len <<= 1) {
        const float c = std::cos(-6.2831855f / len), s = std::sin(-6.2831855f / len);
        for (int g = 0; g < n; g += len) {
            // The twiddle restarts at 1 in each group and gathers rounding error as it turns.
            // Twiddles taken straight from sin and cos would be more accurate and yet differ in
            // the last bits.
            float wr = 1, wi = 0;
            for (int j = g; j < g + len / 2; ++j) {
                const float tr = wr * re[j + len / 2] - wi * im[j + len / 2];
                const float ti = wr * im[j + len / 2] + wi * re[j + len / 2];
                re[j + len / 2] = re[j] - tr;
                im[j + len / 2] = im[j] - ti;
                re[j] += tr;
                im[j] += ti;
                // The new real part waits in nr because the next line still needs the old wr.
                const float nr = wr * c - wi * s;
                wi = wr * s + wi * c;
                wr = nr;
            }
        }
    }
    std::vector<float> m(n / 2);
    for (int k = 0; k < n / 2; ++k)
        m[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]) / 1024.0f;
    return m;
}

TEST(SpectrumAnalyzer, BandsMatchTheDefinedTransformExactly) {
    const auto x = noise(4096, 0.7, 12);
    SpectrumAnalyzer a;
    a.set_source(SpectrumAnalyzer::left);
    feed(a, x, std::vector<float>(4096, 0.0f));
    const auto m = defined_magnitudes(x);
    const float bw = 48000.0f / 4096;
    for (int b = 0; b < 128; ++b) {
        SCOPED_TRACE(b);
        // The rules of reference_bands again, this time in float throughout: the comparison below
        // allows no difference, and a step in double could change the last bit.
        const auto lo = std::max(1u, unsigned(std::ceil(20.0f * std::pow(1000.0f, b / 128.0f) / bw)));
        const auto hi =
            std::min(2047u, unsigned(std::floor(20.0f * std::pow(1000.0f, (b + 1) / 128.0f) / bw)));
        float v;
        if (hi > lo) {
            v = *std::max_element(m.begin() + lo, m.begin() + hi + 1);
        } else {
            const float c = std::clamp(20.0f * std::pow(1000.0f, (b + 0.5f) / 128.0f) / bw, 1.0f, 2046.0f);
            const auto i = unsigned(c);
            v = m[i] + (m[i + 1] - m[i]) * (c - i);
        }
        EXPECT_EQ(a.bands()[b], std::max(-120.0f, 20.0f * std::log10(std::max(v, 1e-10f))));
    }
}

TEST(SpectrumAnalyzer, SilenceFallsAtTheFallSpeed) {
    SpectrumAnalyzer a;
    a.set_fall_speed(20.0f);
    const auto s = sine(1000, 48000, 4096);
    feed(a, s, s);
    const int band = band_of(1000);
    float last = a.bands()[band];
    const float fall = 20.0f * 1024 / 48000; // 0.4267 dB per refresh
    const std::vector<float> quiet(1024, 0.0f);
    // Falling 120 dB at 0.4267 dB per refresh takes about 281 refreshes, so 400 reach the floor
    // and stay on it for a while.
    for (int refresh = 0; refresh < 400; ++refresh) {
        feed(a, quiet, quiet);
        const float now = a.bands()[band];
        ASSERT_FLOAT_EQ(now, std::max(-120.0f, last - fall)) << refresh;
        // Each step is measured from the value just read, so rounding does not build up over the
        // run.
        last = now;
    }
    EXPECT_EQ(last, -120.0f);
}

TEST(SpectrumAnalyzer, SourcesSelectTheAnalysedSignal) {
    const auto tone = sine(2000, 48000, 4096, 0.5);
    const std::vector<float> zero(4096, 0.0f);
    struct Case {
        unsigned source;
        const std::vector<float>& left;
        const std::vector<float>& right;
        float expect_db;
    };
    // A tone of amplitude 0.5 reads -6.02 dB. Averaged with a silent channel it drops to 0.25,
    // which is -12.04 dB.
    const Case cases[] = {
        { SpectrumAnalyzer::side, tone, tone, -120.0f },      // identical channels
        { SpectrumAnalyzer::left, tone, zero, -6.0206f },     // the left only
        { SpectrumAnalyzer::right, tone, zero, -120.0f },     // the silent right
        { SpectrumAnalyzer::stereo, tone, zero, -12.0412f },  // mid = half
        { 7u, tone, zero, -12.0412f },                        // unknown: stereo
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        SpectrumAnalyzer a;
        a.set_source(c.source);
        feed(a, c.left, c.right);
        if (c.expect_db == -120.0f) {
            // If the loudest band is on the floor, all of them are.
            EXPECT_EQ(*std::max_element(a.bands().begin(), a.bands().end()), -120.0f);
        } else {
            // 2 kHz is not on a bin: read the loudest band, allow scalloping.
            EXPECT_NEAR(a.bands()[band_of(2000)], c.expect_db, 1.5);
        }
    }
}

TEST(SpectrumAnalyzer, SourceParameterRoundsAndLimits) {
    struct Case {
        float value;
        unsigned expect;
    };
    // The 0.5 row tells rounding half up from rounding half to even, which would give 0. NaN needs
    // its own row because it fails each comparison, so limits alone need not catch it.
    const Case cases[] = { { -1, 0 }, { 0.49f, 0 }, { 0.5f, 1 }, { 1.5f, 2 }, { 2.6f, 3 },
                           { 9, 3 },  { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumAnalyzer::source_from_param(c.value), c.expect) << c.value;
}

TEST(SpectrumAnalyzer, RateChangeRemapsBandsAndSilencesThoseAboveNyquist) {
    SpectrumAnalyzer a;
    auto s = sine(1000, 48000, 8192);
    feed(a, s, s);
    a.prepare(24000.0f);
    // One frame short of a full window at the new rate.
    s = sine(1000, 24000, 4095);
    feed(a, s, s);
    EXPECT_EQ(loudest_band(a), band_of(1000)) << "no refresh yet: the old bands stand";
    // Held as a value, because the refresh below changes the band.
    const auto b_before = a.bands()[band_of(15000)];
    feed(a, { 0.0f }, { 0.0f }); // frame 4096 after prepare: refresh
    EXPECT_EQ(loudest_band(a), band_of(1000));
    // 15 kHz is above the Nyquist frequency of 24 kHz: nothing there but the fall.
    EXPECT_FLOAT_EQ(a.bands()[band_of(15000)], std::max(-120.0f, b_before - 20.0f * 1024 / 24000));
}

TEST(SpectrumAnalyzer, ResetClearsRingAndBands) {
    SpectrumAnalyzer a;
    // The last refresh falls at frame 5120, so reset() meets an analyzer that is 880 frames into
    // its next step.
    const auto s = sine(1000, 48000, 6000);
    feed(a, s, s);
    a.reset();
    for (float b : a.bands())
        ASSERT_EQ(b, -120.0f);
    feed(a, s, s); // 6000 frames: one refresh at 4096 from the new signal only
    EXPECT_NEAR(a.bands()[band_of(1000)], 0.0, 1.5);
}

TEST(SpectrumAnalyzer, PushAllocatesNothingAndMovesKeepTheirBuffers) {
    SpectrumAnalyzer a;
    const auto x = noise(20000, 0.5, 3);
    // Only the difference counts, so violations recorded earlier on this thread do not matter.
    const auto before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope scope;
        a.push_block(x, x);
        a.refresh();
        SpectrumAnalyzer moved(std::move(a));
        moved.push_block(x, x);
        // Assigning back into the moved-from analyzer is inside the scope too, so neither kind of
        // move may allocate.
        a = std::move(moved);
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    // Copied outside the scope, since a copy needs buffers of its own. Equal bands after equal
    // input show that the ring and its position were copied along with the display.
    SpectrumAnalyzer copy = a;
    copy.push_block(x, x);
    a.push_block(x, x);
    EXPECT_TRUE(std::equal(a.bands().begin(), a.bands().end(), copy.bands().begin()));
}

} // namespace
} // namespace orvella::dsp
