/*
 * Noise and steady tones are run through time_stretch() and stretch_and_pitch(), and the results
 * are judged by length, by equality with the input, or by spectrum. The spectral checks all rest
 * on middle_spectrum(), which looks at the middle of the output so that the edges do not count.
 * Where phase handling matters, detail::time_stretch() also reports the frames in which it reset
 * the phases.
 */
#include "orvella/dsp/stretch.hpp"

#include "orvella/dsp/real_fft.hpp"
#include "orvella/dsp/resampler.hpp"
#include "stretch_detail.hpp"
#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr std::uint32_t rate = 48000;
constexpr std::size_t analysis_size = 32768;

struct Spectrum {
    std::vector<double> db; // per bin, re the strongest bin
    double bin_hz = 0.0;
};

// Blackman-Harris (four terms, sidelobes near -92 dB) spectrum of the middle
// of x, in dB re its strongest bin.
Spectrum middle_spectrum(const std::vector<float>& x) {
    RealFft fft(analysis_size);
    // The input must hold at least analysis_size samples, or this unsigned subtraction wraps. For
    // 96000 samples the window starts at 31616.
    const std::size_t start = (x.size() - analysis_size) / 2;
    auto t = fft.time();
    for (std::size_t i = 0; i < analysis_size; ++i) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(analysis_size);
        // Spurs are judged near -90 dB, where the leakage of a simpler window such as Hann could
        // hide them.
        const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
        t[i] = static_cast<float>(x[start + i] * w);
    }
    fft.forward();
    Spectrum s;
    s.bin_hz = static_cast<double>(rate) / analysis_size;
    double top = 0.0;
    for (auto b : fft.bins())
        top = std::max(top, static_cast<double>(std::norm(b)));
    // Bins hold power, hence 10 and not 20 in front of the logarithm. The lower limit keeps an
    // empty bin from giving log10(0).
    for (auto b : fft.bins())
        s.db.push_back(10.0 * std::log10(std::max(static_cast<double>(std::norm(b)), 1e-30) / top));
    return s;
}

// The strongest component in 20 Hz..20 kHz further than 8 Hz from tone_hz.
double worst_spur_db(const std::vector<float>& x, double tone_hz) {
    const Spectrum s = middle_spectrum(x);
    double worst = -400.0;
    for (std::size_t b = 0; b < s.db.size(); ++b) {
        const double f = static_cast<double>(b) * s.bin_hz;
        // The main lobe of this window reaches 4 bins, or 5.9 Hz, to each side of the tone.
        // Leaving out 8 Hz covers it, so the tone is not counted as its own spur.
        if (f >= 20.0 && f <= 20000.0 && std::abs(f - tone_hz) > 8.0)
            worst = std::max(worst, s.db[b]);
    }
    return worst;
}

// The answer is a bin centre, and bins are 1.46 Hz apart. The callers' tolerances of 1.5 and 2 Hz
// allow for that.
double strongest_hz(const std::vector<float>& x) {
    const Spectrum s = middle_spectrum(x);
    return static_cast<double>(std::max_element(s.db.begin(), s.db.end()) - s.db.begin()) * s.bin_hz;
}

TEST(TimeStretch, ResultHasTheRoundedLength) {
    const std::vector<float> x = test_signals::noise(10001, 0.5, 3);
    struct Case { std::size_t n; double ratio; float semitones; std::size_t expect; };
    // Lengths round to the nearest sample with halves going up: 10001 x 0.5 = 5000.5 gives 5001,
    // and 7 x 1.5 = 10.5 gives 11. Semitones never change the length.
    const Case cases[] = {
        { 0, 1.5, 0.0f, 0 },          { 0, 1.5, 5.0f, 0 },         { 10001, 1.25, 0.0f, 12501 },
        { 10001, 0.8, 0.0f, 8001 },   { 10001, 2.0, 0.0f, 20002 }, { 10001, 0.5, 0.0f, 5001 },
        { 10001, 1.0, 12.0f, 10001 }, { 10001, 1.3, -7.0f, 13001 }, { 7, 1.5, 0.0f, 11 },
        // ratio x 2^(semitones/12) beyond 10: the stretch stops at 10, the length still follows the ratio
        { 10001, 8.0, 12.0f, 80008 }, { 10001, 0.11, -12.0f, 1100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " x " << c.ratio << " at " << c.semitones << " st");
        const auto out = stretch_and_pitch(std::span(x).first(c.n), rate, c.ratio, c.semitones);
        EXPECT_EQ(out.size(), c.expect);
    }
    // Clamped inside the stretch itself: 20 acts as 10, 0.01 as 0.1.
    EXPECT_EQ(time_stretch(x, 20.0).size(), 100010u);
    EXPECT_EQ(time_stretch(x, 0.01).size(), 1000u);
}

TEST(TimeStretch, RatioNearOneIsACopy) {
    const std::vector<float> x = test_signals::noise(5000, 0.5, 9);
    // A ratio within 9e-7 of one and a shift of 0.0009 semitones both count as no change, and the
    // output must then equal the input sample for sample.
    for (double ratio : { 1.0, 1.0 + 9e-7, 1.0 - 9e-7 }) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(time_stretch(x, ratio), x);
        EXPECT_EQ(stretch_and_pitch(x, rate, ratio, 0.0009f), x);
    }
}

TEST(TimeStretch, OctaveUpKeepsTheLength) {
    const std::vector<float> x = test_signals::sine(441.0, rate, 96000, 0.5);
    const auto out = stretch_and_pitch(x, rate, 1.0, 12.0f);
    ASSERT_EQ(out.size(), x.size());
    EXPECT_NEAR(strongest_hz(out), 882.0, 2.0);
    const auto down = stretch_and_pitch(x, rate, 1.0, -12.0f);
    EXPECT_NEAR(strongest_hz(down), 220.5, 2.0);
}

TEST(TimeStretch, SteadyToneStaysPure) {
    // The amplitude is -6 dBFS, and the frequency falls between two bins of the analysis.
    const std::vector<float> x = test_signals::sine(1001.3, rate, 2 * rate, 0.5011872);
    for (double ratio : { 1.25, 0.8 }) {
        SCOPED_TRACE(ratio);
        std::vector<std::size_t> resets;
        const auto out = detail::time_stretch(x, ratio, &resets);
        EXPECT_LT(worst_spur_db(out, 1001.3), -90.0);
        EXPECT_NEAR(strongest_hz(out), 1001.3, 1.5);
        // Only frames whose window holds an edge of the tone may reset phases.
        const std::size_t last = out.size() / 1024;
        // Frames are 1024 output samples apart. At ratio 1.25 the output has 120000 samples and
        // last is 117, so resets may occur in frames 0 to 4 and from 113 on. Adding 4 to frame
        // avoids an unsigned subtraction that could wrap.
        for (std::size_t frame : resets)
            EXPECT_TRUE(frame <= 4 || frame + 4 >= last) << frame;
    }
}

TEST(TimeStretch, NoiseBurstsResetPhases) {
    // 60 ms bursts every 500 ms in silence.
    std::vector<float> x(3 * rate, 0.0f);
    const std::vector<float> n = test_signals::noise(x.size(), 0.5, 17);
    // 24000 and 2880 samples. The first burst starts at 12000, and six fit into the three seconds.
    const std::size_t every = rate / 2, burst = 60 * rate / 1000;
    for (std::size_t at = every / 2; at + burst < x.size(); at += every)
        std::copy_n(n.begin() + static_cast<std::ptrdiff_t>(at), burst, x.begin() + static_cast<std::ptrdiff_t>(at));
    for (double ratio : { 1.25, 0.8 }) {
        SCOPED_TRACE(ratio);
        std::vector<std::size_t> resets;
        (void)detail::time_stretch(x, ratio, &resets);
        for (std::size_t at = every / 2; at + burst < x.size(); at += every) {
            // The frame whose window first reaches the burst, or one of the two after.
            const double centre_in = static_cast<double>(at) + 2048.0;
            // A frame's centre in the input, scaled by the ratio, gives its place in the output.
            // For the burst at 12000 and ratio 1.25, 14048 x 1.25 / 1024 = 17.1 gives frame 17,
            // and a reset in frames 14 to 18 is accepted.
            const auto frame = static_cast<std::size_t>(centre_in * ratio / 1024.0);
            const bool reset = std::any_of(resets.begin(), resets.end(),
                                           [&](std::size_t f) { return f + 3 >= frame && f <= frame + 1; });
            EXPECT_TRUE(reset) << "burst at " << at;
        }
    }
}

TEST(TimeStretch, PitchShiftAddsNoSpursOfItsOwn) {
    const std::vector<float> x = test_signals::sine(1001.3, rate, 2 * rate, 0.5011872);
    for (float semitones : { 3.0f, -5.0f }) {
        SCOPED_TRACE(semitones);
        const double e = std::pow(2.0, semitones / 12.0);
        const auto shifted = stretch_and_pitch(x, rate, 1.0, semitones);
        // Reading the tone as if it had been recorded at rate x e and converting it to rate shifts
        // the pitch by resampling alone. For 3 semitones e is 1.189 and the assumed rate 57082 Hz.
        // The spurs of this result are the baseline, and the full pitch shift may exceed them by 3
        // dB at most.
        const auto resampled_only =
            resample_buffer(x, static_cast<std::uint32_t>(std::lround(rate * e)), rate);
        EXPECT_LT(worst_spur_db(shifted, 1001.3 * e), worst_spur_db(resampled_only, 1001.3 * e) + 3.0);
        EXPECT_NEAR(strongest_hz(shifted), 1001.3 * e, 2.0);
    }
}

} // namespace
} // namespace orvella::dsp
