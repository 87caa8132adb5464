/*
 * Checks the stereo filter against numbers worked out apart from it: cutoff limits, frequency
 * response, drive, LFO timing and envelope range. The tests look at it in two ways, through the
 * audio that run returns and through the left cutoff in hertz from read_meters, which shows the
 * modulation directly. The filter keeps its state between calls. sine_gain therefore resets it
 * before measuring, while cutoff_per_frame relies on the LFO carrying on from one single-frame
 * block to the next.
 */
#include <orvella/dsp/filter.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

using enum Filter::Param;

using test_signals::run;
using test_signals::Stereo;

/** The left cutoff meter after every frame. */
std::vector<float> cutoff_per_frame(Filter& f, std::size_t frames) {
    std::vector<float> seen(frames);
    for (auto& hz : seen) {
        // Silent one-frame blocks advance the LFO a frame at a time, so the index in the returned
        // vector is the frame at which a cutoff change shows.
        float l = 0.0f, r = 0.0f;
        f.process(std::span(&l, 1), std::span(&r, 1));
        f.read_meters(std::span(&hz, 1));
    }
    return seen;
}

float meter(const Filter& f) {
    // No cutoff is negative, so a -1 coming back means that read_meters wrote nothing.
    float hz = -1.0f;
    f.read_meters(std::span(&hz, 1));
    return hz;
}

TEST(Filter, UnmodulatedCutoffIsTheParameterWithinLimits) {
    struct Case {
        std::uint32_t rate;
        float cutoff, expect;
    };
    // The upper limit follows the sample rate at 0.45 times it: 21600 Hz at 48 kHz and 19845 Hz at
    // 44.1 kHz. At 96 kHz that limit is 43200 Hz, so 20000 passes unchanged. The lower limit is 20
    // Hz.
    const Case cases[] = { { 48000, 2000, 2000 },
                           { 48000, 30000, 21600 },
                           { 48000, 10, 20 },
                           { 44100, 20000, 19845 },
                           { 96000, 20000, 20000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, cutoff " << c.cutoff);
        Filter f;
        f.set_param(cutoff, c.cutoff);
        f.prepare(c.rate, 256);
        run(f, { noise(512, 0.5, 1), noise(512, 0.5, 2) });
        EXPECT_NEAR(meter(f), c.expect, c.expect * 1e-6f);
    }
    // The meter must already hold the default cutoff before prepare or process has been called.
    EXPECT_EQ(meter(Filter{}), 2000.0f);
}

/** The trapezoidal state-variable filter's magnitude: the analogue
    prototype through the bilinear transform prewarped at the cutoff. */
double svf_magnitude(int kind, double hz, double fc, double rate, double k) {
    // The tangent ratio is 1 when hz equals fc, whatever the rate. There s is j and the
    // denominator shrinks to jk, so the low-pass gain is 1/k, the band-pass gain is 1 and the
    // notch gain is 0.
    const double omega =
        std::tan(std::numbers::pi * hz / rate) / std::tan(std::numbers::pi * fc / rate);
    const std::complex<double> s(0.0, omega);
    const std::complex<double> den = s * s + k * s + 1.0;
    // The order matches the values of the type parameter: low-pass, high-pass, band-pass, notch.
    const std::complex<double> num[] = { 1.0, s * s, k * s, s * s + 1.0 };
    return std::abs(num[kind] / den);
}

/** Steady-state gain of a sine at `hz` (a whole number of periods in 4800 frames). */
double sine_gain(Filter& f, double hz) {
    f.reset();
    const auto in = sine(hz, 48000, 9600, 0.25);
    const Stereo out = run(f, { in, in });
    double pin = 0.0, pout = 0.0;
    // The first 4800 frames let the transient die away. The other 4800 last 0.1 s, so a multiple
    // of 10 Hz fits a whole number of periods, and the ratio of the summed squares gives the gain
    // whatever the phase shift.
    for (std::size_t n = 4800; n < in.size(); ++n) {
        pin += double(in[n]) * in[n];
        pout += double(out.left[n]) * out.left[n];
    }
    return std::sqrt(pout / pin);
}

TEST(Filter, TwelveDbTypesMatchTheStateVariableResponse) {
    for (int kind = 0; kind < 4; ++kind) {
        for (const float res : { 0.0f, 30.0f, 90.0f }) {
            SCOPED_TRACE(testing::Message() << "type " << kind << ", resonance " << res);
            Filter f;
            f.set_param(type, static_cast<float>(kind));
            f.set_param(cutoff, 1000.0f);
            f.set_param(resonance, res);
            f.prepare(48000, 256);
            // Damping falls as resonance rises: 0 gives k = 2, 30 gives 1.415 and 90 gives 0.245,
            // which is a low-pass peak of about 4.1 at the cutoff. It stays above zero even at
            // 100, where k is 0.05.
            const double k = 2.0 - 1.95 * res / 100.0;
            for (const double hz : { 100.0, 500.0, 1000.0, 2000.0, 6000.0 }) {
                const double expect = svf_magnitude(kind, hz, 1000.0, 48000, k);
                // The fixed 1e-3 is needed beside the relative part because the notch expects a
                // gain of zero at 1000 Hz.
                EXPECT_NEAR(sine_gain(f, hz), expect, 1e-3 + 2e-3 * expect) << hz << " Hz";
            }
        }
    }
}

TEST(Filter, TwentyFourDbPutsAnUnresonantStageFirst) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        Filter f;
        f.set_param(type, static_cast<float>(kind));
        f.set_param(cutoff, 1000.0f);
        f.set_param(resonance, 80.0f);
        f.set_param(slope, 1.0f);
        f.prepare(48000, 256);
        const double k = 2.0 - 1.95 * 0.8;
        for (const double hz : { 200.0, 1000.0, 3000.0 }) {
            // One factor keeps k at the square root of 2 whatever the resonance, and the other
            // takes the k from resonance 80, which is 0.44. For the low-pass at its cutoff that
            // makes 0.707 * 2.27, about 1.61.
            const double expect = svf_magnitude(kind, hz, 1000.0, 48000, std::sqrt(2.0)) *
                                  svf_magnitude(kind, hz, 1000.0, 48000, k);
            EXPECT_NEAR(sine_gain(f, hz), expect, 1e-3 + 2e-3 * expect) << hz << " Hz";
        }
    }
}

TEST(Filter, DriveAndMix) {
    const Stereo in{ noise(2048, 0.4, 3), noise(2048, 0.4, 4) };
    Stereo twice = in;
    // Doubling a float changes just its exponent, so it adds no rounding and the comparison below
    // can ask for exact equality.
    for (auto* ch : { &twice.left, &twice.right }) {
        for (auto& x : *ch) {
            x *= 2.0f;
        }
    }
    // Without drive the path is linear: twice the input, exactly twice the output.
    for (const float d : { 0.0f, 3.0f }) {
        Filter a, b;
        a.set_param(drive, d);
        b.set_param(drive, d);
        const Stereo ya = run(a, in);
        const Stereo yb = run(b, twice);
        std::size_t linear = 0;
        for (std::size_t n = 0; n < in.left.size(); ++n) {
            linear += yb.left[n] == 2.0f * ya.left[n];
        }
        if (d == 0.0f) {
            EXPECT_EQ(linear, in.left.size());
        } else {
            // A driven path bends the louder signal more, so fewer than half of the frames may
            // still match by chance.
            EXPECT_LT(linear, in.left.size() / 2);
        }
    }
    // The dry share is the undriven input.
    Filter dry;
    dry.set_param(drive, 24.0f);
    dry.set_param(mix, 0.0f);
    // At mix 0 the output must equal the input bit for bit, even with 24 dB of drive on the wet
    // side.
    EXPECT_EQ(run(dry, in).left, in.left);
}

/** Frames between the first two downward jumps of a rising saw sweep. */
std::size_t saw_period(Filter& f, std::size_t frames) {
    const auto seen = cutoff_per_frame(f, frames);
    std::vector<std::size_t> wraps;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // A rising saw climbs in small steps and falls at its wrap. The 10 % margin keeps tiny
        // dips from counting as a wrap.
        if (seen[i] < seen[i - 1] * 0.9f) {
            wraps.push_back(i);
        }
    }
    // Fewer than two wraps gives 0, which fails the period checks of the caller instead of passing
    // unnoticed.
    return wraps.size() >= 2 ? wraps[1] - wraps[0] : 0;
}

TEST(Filter, SyncedLfoRates) {
    struct Case {
        double bpm;
        float note;
        std::size_t period; // frames at 48 kHz
    };
    // At 120 bpm a beat is 24000 frames, so note 2 is one beat, note 5 eight beats and note 0 a
    // quarter beat. At 90 bpm a beat is 32000 frames and note 3 is two of them. The 0.5 bpm case
    // expects the period of 1 bpm: a beat of 2880000 frames, a quarter of which is 720000.
    const Case cases[] = { { 120, 2, 24000 },
                           { 120, 5, 192000 },
                           { 120, 0, 6000 },
                           { 0.5, 0, 720000 },
                           { 90, 3, 64000 } };
    // Free running at the slowest rate: 0.02 Hz.
    {
        Filter f;
        f.set_param(lfo_rate, 0.02f);
        f.set_param(lfo_shape, 2.0f);
        f.set_param(lfo_depth, 25.0f);
        f.prepare(48000, 256);
        // One cycle at 0.02 Hz lasts 50 s, or 2400000 frames. The run covers two cycles and 24000
        // frames more, so that the second wrap falls inside it.
        EXPECT_NEAR(static_cast<double>(saw_period(f, 2 * 2400000 + 24000)), 2400000.0, 2.0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, note " << c.note);
        Filter f;
        f.set_param(sync, 1.0f);
        // The bare name is the parameter index brought in by using enum, while c.note is the value
        // from the case.
        f.set_param(note, c.note);
        f.set_param(lfo_shape, 2.0f); // saw up
        f.set_param(lfo_depth, 25.0f);
        f.set_tempo(c.bpm);
        f.prepare(48000, 256);
        // Slow sweeps too keep their rate: no rounding gathers in the phase.
        const auto period = static_cast<double>(saw_period(f, 2 * c.period + c.period / 100));
        EXPECT_NEAR(period, static_cast<double>(c.period), 2.0);
    }
}

TEST(Filter, SquareLfosHalfACycleApartStayOpposite) {
    Filter f;
    f.set_param(lfo_shape, 4.0f);
    // Full depth moves the cutoff four octaves each way: 1000 * 16 = 16000 Hz and 1000 / 16 = 62.5
    // Hz.
    f.set_param(lfo_depth, 100.0f);
    f.set_param(lfo_phase, 180.0f);
    f.set_param(lfo_rate, 1.0f);
    f.set_param(cutoff, 1000.0f);
    f.set_param(resonance, 0.0f);
    f.prepare(48000, 256);
    // 4 kHz passes a 16 kHz cutoff and not a 62.5 Hz one.
    const auto in = sine(4000, 48000, 96000, 0.5);
    const Stereo out = run(f, { in, in });
    // A window of 480 frames holds 40 periods of the 4 kHz tone, so its largest sample is close to
    // the true peak.
    const std::size_t window = 480;
    std::size_t opposite = 0, windows = 0;
    for (std::size_t at = 0; at + window <= in.size(); at += window) {
        // Skip the windows around each switch (every 24000 frames), where
        // the closing filter still rings.
        if (at % 24000 < 2 * window || at % 24000 > 24000 - 2 * window) {
            continue;
        }
        double l = 0.0, r = 0.0;
        for (std::size_t n = at; n < at + window; ++n) {
            l = std::max(l, double(std::fabs(out.left[n])));
            r = std::max(r, double(std::fabs(out.right[n])));
        }
        ++windows;
        // Either channel may be the open one, since they swap at each switch. Both open or both
        // closed does not count.
        opposite += (l > 0.3 && r < 0.01) || (r > 0.3 && l < 0.01);
    }
    EXPECT_EQ(opposite, windows);
    // Guards against passing with nothing measured. Of the 50 windows between switches 3 are
    // skipped, which leaves 188 of 200.
    EXPECT_GT(windows, 140u);
}

TEST(Filter, RandomLfoHoldsForEachCycle) {
    Filter f;
    f.set_param(lfo_shape, 5.0f);
    f.set_param(lfo_depth, 50.0f);
    f.set_param(lfo_rate, 10.0f);
    f.prepare(48000, 256);
    const auto seen = cutoff_per_frame(f, 48000);
    std::vector<std::size_t> changes;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // Exact comparison is intended: within a cycle the held value may not drift at all.
        if (seen[i] != seen[i - 1]) {
            changes.push_back(i);
        }
    }
    // At 10 Hz a cycle is 4800 frames, so 48000 frames hold ten cycles with nine boundaries
    // between them. The tenth change allows for a boundary that lands just inside the run.
    ASSERT_GE(changes.size(), 9u);
    ASSERT_LE(changes.size(), 10u);
    for (std::size_t j = 1; j < changes.size(); ++j) {
        EXPECT_NEAR(double(changes[j] - changes[j - 1]), 4800.0, 2.0);
    }
}

TEST(Filter, ParametersPastTheListOrNotNumbers) {
    const Stereo in{ noise(1024, 0.5, 5), noise(1024, 0.5, 6) };
    Filter plain, odd;
    odd.set_param(16, 5000.0f);
    odd.set_param(100, -1.0f);
    // Converting NaN to an integer is undefined in C++, so a choice parameter has to turn it away
    // before the conversion. The filter must then behave exactly like one left at its defaults.
    odd.set_param(type, std::nanf(""));
    odd.set_param(slope, std::nanf(""));
    odd.set_param(lfo_shape, std::nanf(""));
    const Stereo a = run(plain, in);
    const Stereo b = run(odd, in);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST(Filter, EnvelopeOpensTheCutoff) {
    Filter f;
    f.set_param(cutoff, 500.0f);
    f.set_param(envelope, 100.0f);
    f.prepare(48000, 256);
    // A loud input drives the envelope past 0.25: five octaves up.
    run(f, { std::vector<float>(4800, 0.8f), std::vector<float>(4800, -0.8f) });
    // Five octaves above 500 Hz is 500 * 32 = 16000 Hz. The channels carry opposite signs, so a
    // detector that simply added them would hear silence and leave the cutoff at 500.
    EXPECT_NEAR(meter(f), 16000.0f, 1.0f);
    // Silence lets it fall back with the 150 ms release (13 time constants).
    run(f, { std::vector<float>(96000), std::vector<float>(96000) });
    EXPECT_NEAR(meter(f), 500.0f, 1.0f);
}

} // namespace
} // namespace orvella::dsp
