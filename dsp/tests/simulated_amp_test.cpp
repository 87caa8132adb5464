/*
 * Checks the simulated guitar amp, from the tone stack's analog curve up to the level of a whole
 * processed signal. Small helpers build an amp through its configure call, feed a buffer through
 * it in blocks, and read filter gains in decibels. The tests then look directly at the amp's
 * public fields, so they pin internal state as well as sound. Configure comes before process
 * throughout, because it sets the model, the knob targets and the sample rate that processing
 * relies on. Rows are counted from 1 here while configure counts models from 0, so row 8 is model
 * 7.
 */
#include <orvella/dsp/simulated_amp.hpp>

#include <orvella/core/realtime_alloc.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

constexpr double k_pi = std::numbers::pi;

// Takes an amplitude ratio, not a power: 10 gives 20 dB, and 0 gives minus infinity.
double db(double v) { return 20.0 * std::log10(v); }

// Catalogue rows are numbered from 1 here, as the rig's choices are.
const AmpModel& row(std::size_t n) { return AMP_MODELS[n - 1]; }

TEST(ToneStack, AnalogCurveAgainstWorkedValues) {
    // Worked out by hand from the circuit's polynomial, outside this code.
    struct Case {
        // Knob positions here run from 0 to 1, as the tone stack functions take them; the amp's
        // own knobs run from 0 to 10.
        std::size_t row;
        double treble, middle, bass, hz, expect_db;
    };
    constexpr Case cases[] = {
        { 1, 0.5, 0.5, 0.5, 100, -12.73 },  { 1, 0.5, 0.5, 0.5, 1000, -20.81 },
        { 1, 0.5, 0.5, 0.5, 5000, -8.73 },  { 8, 0.5, 0.5, 0.5, 100, -2.26 },
        { 8, 0.5, 0.5, 0.5, 1000, -7.18 },  { 8, 0.5, 0.5, 0.5, 5000, -4.00 },
        { 1, 1.0, 0.0, 0.0, 5000, -3.35 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " at " << c.hz << " Hz");
        const auto h = tone_stack_coefficients(tone_stack_components(row(c.row)), c.treble, c.middle, c.bass);
        EXPECT_NEAR(db(tone_stack_gain(h, c.hz)), c.expect_db, 0.01);
    }
}

// The digital stack's response from its impulse response, by direct DFT.
double digital_gain_db(DigitalToneStack stack, double hz, double oversampled_rate) {
    std::complex<double> sum = 0.0;
    const auto n = static_cast<std::size_t>(oversampled_rate / 2.0); // half a second: every pole has died away
    for (std::size_t i = 0; i < n; ++i) {
        const double y = stack.step(i == 0 ? 1.0 : 0.0);
        // The sample at index i is weighted by the phase of hz at time i / oversampled_rate, so
        // the magnitude of the sum is the filter's gain at hz.
        sum += y * std::polar(1.0, -2.0 * k_pi * hz * static_cast<double>(i) / oversampled_rate);
    }
    return db(std::abs(sum));
}

TEST(ToneStack, DigitalFollowsAnalogUpToTenKilohertz) {
    struct Settings {
        double treble, middle, bass;
    };
    constexpr Settings settings[] = { { 0.5, 0.5, 0.5 }, { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 1.0 }, { 0.2, 0.8, 0.3 } };
    // The stack runs at the oversampled rate, four times the host's 48000 Hz, so the design is
    // tested at 192000 Hz.
    constexpr double rate = 4.0 * 48000.0;
    for (const std::size_t r : { 1u, 4u, 6u, 8u, 10u, 13u }) {
        for (const Settings& k : settings) {
            const auto h = tone_stack_coefficients(tone_stack_components(row(r)), k.treble, k.middle, k.bass);
            DigitalToneStack stack;
            stack.design(h, rate);
            for (const double hz : { 40.0, 100.0, 400.0, 1000.0, 3000.0, 6000.0, 10000.0 }) {
                SCOPED_TRACE(testing::Message() << "row " << r << " t " << k.treble << " m " << k.middle
                                                << " b " << k.bass << " at " << hz << " Hz");
                // The stack is passed by value, so each frequency starts from a copy that has not
                // run. A reference would carry the tail of one impulse into the next measurement.
                EXPECT_NEAR(digital_gain_db(stack, hz, rate), db(tone_stack_gain(h, hz)), 0.1);
            }
        }
    }
}

TEST(SimulatedAmp, StageCurveIsTheSofterTanhBelowZero) {
    for (int i = -4000; i <= 4000; ++i) {
        const float u = static_cast<float>(i) * 0.0025f; // -10 ... 10
        // Both halves have slope 1 at zero and so join smoothly, but the negative side levels off
        // at -1 / 1.6 = -0.625 instead of -1.
        const double expect = u >= 0.0f ? std::tanh(double(u)) : std::tanh(1.6 * u) / 1.6;
        // The tolerance is relative, one part in a million. The floor of 1e-3 takes effect only at
        // u = 0, where the relative part would shrink to nothing; the next point, 0.0025, is
        // already above it.
        ASSERT_NEAR(simulated_stage_curve(u), expect, 1e-6 * std::max(std::fabs(expect), 1e-3)) << u;
    }
    EXPECT_EQ(simulated_stage_curve(0.0f), 0.0f);
    // A tiny input must come back bit for bit, so the curve may not lose it to rounding or flush
    // it to zero.
    EXPECT_EQ(simulated_stage_curve(1e-30f), 1e-30f);
}

// The fields stand in the order configure takes its knobs, with 5 as the centre. Some tests fill
// them by position, so reordering them would silently swap knobs.
struct Knobs {
    float gain = 5.0f, bass = 5.0f, middle = 5.0f, treble = 5.0f, presence = 5.0f;
};

// Builds a fresh amp configured once, so its filters have not run and nothing is gliding. Row 0
// would wrap round to a huge index.
SimulatedAmp configured(std::size_t row_number, Knobs k = {}, double rate = 48000.0) {
    SimulatedAmp amp;
    amp.configure(row_number - 1, k.gain, k.bass, k.middle, k.treble, k.presence, rate);
    return amp;
}

// Processes in place, with a shorter last block when the size does not divide evenly: 2000 samples
// in blocks of 64 make 31 full blocks and one of 16. A block of 0 would never advance.
void run(SimulatedAmp& amp, std::vector<float>& x, std::size_t block = 64) {
    for (std::size_t at = 0; at < x.size(); at += block) {
        amp.process(std::span(x).subspan(at, std::min(block, x.size() - at)));
    }
}

// Reads the gain at half the oversampled rate, where a high shelf has reached its full height.
double nyquist_db(const Biquad& s, const SimulatedAmp& amp) {
    return Biquad::magnitude_db(s, 0.5 * amp.oversampled_rate, amp.oversampled_rate);
}

TEST(SimulatedAmp, ConfigureSetsTheCircuitFromTheKnobs) {
    // Gain 10 leaves the second stage at its own gain; Gain 0 takes it down
    // by the row's range ("Cali Mark IV": 50 dB).
    for (std::size_t r = 1; r <= 13; ++r) {
        SCOPED_TRACE(r);
        const auto amp = configured(r, { .gain = 10.0f });
        // Exact equality holds only if Gain 10 adds no reduction at all, not merely a very small
        // one.
        EXPECT_EQ(amp.stages[1].target_gain, std::pow(10.0f, row(r).stages[1].gain_db / 20.0f));
        EXPECT_EQ(amp.stage_count, row(r).stages.size());
    }
    const auto cold = configured(10, { .gain = 0.0f });
    EXPECT_NEAR(db(cold.stages[1].target_gain) - row(10).stages[1].gain_db, -50.0, 1e-4);
    EXPECT_NEAR(db(cold.stages[2].target_gain), row(10).stages[2].gain_db, 1e-4); // only the second stage

    // Expected values scale with how strongly a row applies these two filters. At full strength
    // presence reaches 8 dB and resonance 3 dB; at none, presence keeps a quarter, 2 dB, and
    // resonance is 0. Row 8 sits at 0.7: 8 * (0.25 + 0.525) = 6.2 dB and 3 * 0.7 = 2.1 dB.
    struct Case {
        std::size_t row;
        float presence;
        double presence_db, resonance_db;
    };
    constexpr Case cases[] = {
        { 1, 5.0f, 0.0, 3.0 },   { 1, 10.0f, 8.0, 3.0 },  { 1, 0.0f, -8.0, 3.0 },
        { 4, 0.0f, -2.0, 0.0 },  { 4, 10.0f, 2.0, 0.0 },  { 6, 0.0f, -2.0, 0.0 },
        { 6, 10.0f, 2.0, 0.0 },  { 6, 5.0f, 0.0, 0.0 },   { 8, 10.0f, 8.0 * (0.25 + 0.75 * 0.7), 3.0 * 0.7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " presence " << c.presence);
        const auto amp = configured(c.row, { .presence = c.presence });
        EXPECT_NEAR(nyquist_db(amp.presence, amp), c.presence_db, 1e-3);
        const double at_90 = Biquad::magnitude_db(amp.resonance, 90.0, amp.oversampled_rate);
        EXPECT_NEAR(at_90, c.resonance_db, 1e-3);
        // A row without resonance must be flat away from 90 Hz as well.
        if (c.resonance_db == 0.0) {
            EXPECT_NEAR(Biquad::magnitude_db(amp.resonance, 1000.0, amp.oversampled_rate), 0.0, 1e-9);
        }
        if (c.presence == 5.0f) {
            for (const double hz : { 100.0, 3500.0, 20000.0 }) {
                EXPECT_NEAR(Biquad::magnitude_db(amp.presence, hz, amp.oversampled_rate), 0.0, 1e-9);
            }
        }
    }
}

TEST(SimulatedAmp, MakeUpStaysBounded) {
    constexpr float settings[] = { 0.0f, 2.5f, 5.0f, 7.5f, 10.0f };
    float largest = 0.0f;
    for (std::size_t r = 1; r <= 13; ++r) {
        for (const float gain : settings) {
            for (const float tone : { 0.0f, 5.0f, 10.0f }) {
                const auto amp = configured(r, { gain, tone, tone, tone, 5.0f });
                EXPECT_GT(amp.makeup_target, 0.0f);
                EXPECT_LE(amp.makeup_target, 5000.0f);
                largest = std::max(largest, amp.makeup_target);
            }
        }
    }
    // Guards against a make-up that passes the bounds above while never boosting anything.
    EXPECT_GT(largest, 1.0f);
}

TEST(SimulatedAmp, ToneMovesKeepStatesAndAnotherModelClearsThem) {
    auto amp = configured(8);
    auto x = test_signals::sine(220.0, 48000.0, 2000, 0.3);
    run(amp, x);
    const SimulatedAmp before = amp;
    // The state must be non-zero here, or the checks below for kept and cleared values would pass
    // without proving anything.
    ASSERT_NE(before.tone_stack.s1, 0.0);
    ASSERT_NE(before.sag_envelope, 0.0f);

    struct Move {
        const char* name;
        Knobs knobs;
    };
    const Move moves[] = { { "bass", { .bass = 9.0f } }, { "middle", { .middle = 1.0f } },
                           { "treble", { .treble = 8.0f } } };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        SimulatedAmp moved = before;
        moved.configure(7, m.knobs.gain, m.knobs.bass, m.knobs.middle, m.knobs.treble, m.knobs.presence, 48000.0);
        // Shows that the knob really took effect; the lines after it show that only the
        // coefficients moved, not the running state, which would otherwise click.
        EXPECT_NE(moved.tone_stack.c, before.tone_stack.c);
        EXPECT_EQ(moved.tone_stack.s1, before.tone_stack.s1);
        EXPECT_EQ(moved.tone_stack.s2, before.tone_stack.s2);
        EXPECT_EQ(moved.tone_stack.s3, before.tone_stack.s3);
        EXPECT_EQ(moved.stages[1].low_pass.z, before.stages[1].low_pass.z);
        EXPECT_EQ(moved.sag_envelope, before.sag_envelope);
        EXPECT_EQ(moved.oversampler.down_history, before.oversampler.down_history);
    }

    SimulatedAmp other = before;
    other.configure(9, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 48000.0);
    EXPECT_EQ(other.model, 9u);
    EXPECT_EQ(other.tone_stack.s1, 0.0);
    EXPECT_EQ(other.tone_stack.s2, 0.0);
    EXPECT_EQ(other.tone_stack.s3, 0.0);
    EXPECT_EQ(other.sag_envelope, 0.0f);
    EXPECT_EQ(other.input_high_pass.z, 0.0f);
    EXPECT_EQ(other.output_low_pass.z, 0.0f);
    EXPECT_EQ(other.bright_state.s1, 0.0);
    for (const auto& s : other.stages) EXPECT_EQ(s.low_pass.z, 0.0f);
    EXPECT_EQ(other.oversampler.up_history, decltype(other.oversampler.up_history) {});
    EXPECT_EQ(other.oversampler.down_history, decltype(other.oversampler.down_history) {});
    EXPECT_EQ(other.bright_db, other.bright_target_db); // a new model starts at its shelf

    // An index beyond the catalogue leaves everything as it was.
    SimulatedAmp ignored = before;
    // Valid indices are 0 to 12, so 13 is the first one past the end. The knobs and rate all
    // differ from the current ones, so a partly applied call would show.
    ignored.configure(13, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 96000.0);
    auto a = test_signals::sine(330.0, 48000.0, 512, 0.2);
    auto b = a;
    SimulatedAmp reference = before;
    run(ignored, a);
    run(reference, b);
    EXPECT_EQ(ignored.model, 7u);
    EXPECT_EQ(ignored.oversampled_rate, 192000.0);
    // Identical output from the untouched reference covers state that is not compared field by
    // field.
    EXPECT_EQ(a, b);
}

TEST(SimulatedAmp, StagesInvertAndOnlyLaterStagesCouple) {
    // A short positive push: each stage's output swings the other way from
    // its input, so the stage outputs alternate in sign.
    for (const std::size_t r : { 1u, 9u, 10u }) {
        SCOPED_TRACE(r);
        auto amp = configured(r, { .gain = 3.0f });
        // Only six samples, because a coupling high-pass does not hold a steady level: after a
        // longer push its output decays and may change sign.
        std::vector<float> x(6, 0.05f);
        run(amp, x);
        for (std::size_t i = 0; i < amp.stage_count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(amp.stages[i].low_pass.z < 0.0f, i % 2 == 0);
            EXPECT_NE(amp.stages[i].low_pass.z, 0.0f);
            // The first stage has no coupling high-pass to run.
            EXPECT_EQ(amp.stages[i].high_pass.z == 0.0f, i == 0);
        }
    }
}

TEST(SimulatedAmp, BrightShelfGlidesPerEightSamples) {
    for (const double rate : { 48000.0, 44100.0 }) {
        SCOPED_TRACE(rate);
        auto amp = configured(7, { .gain = 0.0f }, rate); // "Brit 45": 9 dB of bright shelf
        ASSERT_EQ(amp.bright_db, 9.0f);
        // Same model as before, so the shelf has to glide to its new target instead of jumping
        // there.
        amp.configure(6, 10.0f, 5.0f, 5.0f, 5.0f, 5.0f, rate);
        const float target = 0.4f * 9.0f;
        ASSERT_FLOAT_EQ(amp.bright_target_db, target);
        // One step covers eight host samples with a 10 ms time constant. At 48000 Hz the factor is
        // exp(-8 / 480), about 0.9835, so the gap of 5.4 dB leaves the shelf near 8.737 dB after
        // three steps and 8.652 dB after four. A short chunk still counts as a full step.
        const double factor = std::exp(-8.0 / (0.01 * rate));
        // 20 samples in one block are three chunks; a block of 5 is one more.
        std::vector<float> x(20, 0.0f);
        amp.process(x);
        EXPECT_NEAR(amp.bright_db, target + (9.0 - target) * std::pow(factor, 3), 1e-4);
        x.resize(5);
        amp.process(x);
        EXPECT_NEAR(amp.bright_db, target + (9.0 - target) * std::pow(factor, 4), 1e-4);
        EXPECT_NEAR(nyquist_db(amp.bright, amp), amp.bright_db, 1e-3);
        // After about 10 ms it has arrived and stops redesigning.
        std::vector<float> long_block(static_cast<std::size_t>(rate * 0.2), 0.0f);
        // 0.2 s is twenty time constants, which leaves practically nothing of the 5.4 dB gap.
        amp.process(long_block);
        EXPECT_NEAR(amp.bright_db, target, 0.001);
        const Biquad settled = amp.bright;
        amp.process(x);
        EXPECT_EQ(amp.bright, settled);
    }
}

TEST(SimulatedAmp, ANewRateRetunesTheSettledBrightShelf) {
    // The glide only redesigns while it moves: a settled shelf must still
    // follow a new rate, or it keeps its corner at the old one.
    auto amp = configured(7, { .gain = 0.0f }, 48000.0);
    amp.configure(6, 0.0f, 5.0f, 5.0f, 5.0f, 5.0f, 96000.0);
    const double rate = amp.oversampled_rate;
    ASSERT_EQ(rate, 384000.0);
    // These points lie between the shelf's two flat ends, where a misplaced corner shows.
    // Coefficients kept from 192000 Hz would put the corner at twice its frequency when run at
    // 384000 Hz.
    for (const double hz : { 1000.0, 2500.0, 8000.0 }) {
        SCOPED_TRACE(hz);
        const Biquad fresh = configured(7, { .gain = 0.0f }, 96000.0).bright;
        EXPECT_NEAR(Biquad::magnitude_db(amp.bright, hz, rate), Biquad::magnitude_db(fresh, hz, rate), 1e-9);
    }
}

TEST(SimulatedAmp, SilenceStaysSilenceAndProcessDoesNotAllocate) {
    for (std::size_t r = 1; r <= 13; ++r) {
        SCOPED_TRACE(r);
        SimulatedAmp amp;
        std::vector<float> x(4096, 0.0f);
        const auto before = rt::thread_allocation_violations();
        {
            // Covers configure, process and reset together. The buffer is allocated before the
            // scope opens and the expectations run after it closes, so their own allocations are
            // not counted.
            rt::NoAllocScope real_time;
            amp.configure(r - 1, 10.0f, 10.0f, 0.0f, 10.0f, 10.0f, 48000.0);
            amp.process(x);
            // Reconfigures the same model with other knobs, so the path that keeps state and moves
            // targets is held to the rule too.
            amp.configure(r - 1, 2.0f, 5.0f, 5.0f, 5.0f, 5.0f, 48000.0);
            amp.process(x);
            amp.reset();
        }
        EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
        EXPECT_EQ(x, std::vector<float>(4096, 0.0f));
    }
}

TEST(SimulatedAmp, EveryRowPlaysAtASimilarLevel) {
    // The make-up brings the models near one level; block size changes nothing.
    const auto input = test_signals::sine(196.0, 48000.0, 9600, 0.3);
    for (std::size_t r = 1; r <= 13; ++r) {
        for (const float gain : { 0.0f, 5.0f, 10.0f }) {
            SCOPED_TRACE(testing::Message() << "row " << r << " gain " << gain);
            auto amp = configured(r, { .gain = gain });
            auto whole = input;
            run(amp, whole, whole.size());
            auto pieces = input;
            auto again = configured(r, { .gain = gain });
            // 37 is not a multiple of the eight-sample chunk, so chunk borders fall elsewhere than
            // in the single large block, and the output must still match exactly.
            run(again, pieces, 37);
            EXPECT_EQ(whole, pieces);
            double power = 0.0;
            // Skips the first 0.1 s so the start-up does not count; the remaining 4800 samples
            // match the divisor below.
            for (std::size_t i = 4800; i < whole.size(); ++i) power += double(whole[i]) * whole[i];
            const double rms_db = 10.0 * std::log10(power / 4800.0);
            // The window runs from an RMS of 0.1 to about 2. A silent result gives minus infinity
            // and fails here.
            EXPECT_GT(rms_db, -20.0);
            EXPECT_LT(rms_db, 6.0);
        }
    }
}

} // namespace
} // namespace orvella::dsp
