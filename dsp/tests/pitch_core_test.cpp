/*
 * Checks the pitch core sample by sample, then the pitch shifter and the doubler in blocks.
 * Expected values are mostly exact delays, gains or jump intervals worked out from window lengths
 * and sample rates. Several tests split a signal over two runs of the same instance, because the
 * state carried from one block to the next is what they examine.
 */
#include <orvella/dsp/doubler.hpp>
#include <orvella/dsp/effect_latency.hpp>
#include <orvella/dsp/pitch_core.hpp>
#include <orvella/dsp/pitch_shifter.hpp>

#include "support/signals.hpp"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

// At the 1920-sample window used below, the farthest place a head may take is 1924 + 768 = 2692
// samples back, well within this length.
constexpr std::size_t k_pitch_core_length = 4800 + 976; // the pitch processor's at 48 kHz

// At ratio 1 the heads keep their distance from the newest sample, 4 and 4 + 1920 / 2 = 964. Phase
// 0 carries no weight and phase 0.5 all of it, so the output is the second head alone. Its delay
// counts the newest sample as 1, hence 963 late: in[0] appears at i = 963.
TEST(PitchCore, RatioOneHoldsTheHeadsAndDelaysBy963) {
    PitchCore core(k_pitch_core_length);
    const auto in = noise(3000, 0.8, 1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float y = core.process(in[i], 1.0f, 1920.0f);
        ASSERT_EQ(y, i < 963 ? 0.0f : in[i - 963]) << i;
    }
    EXPECT_EQ(core.head_delay(0), 4.0f);
    EXPECT_EQ(core.head_delay(1), 964.0f);
    EXPECT_EQ(core.head_phase(0), 0.0f);
    EXPECT_EQ(core.head_phase(1), 0.5f);
}

TEST(PitchCore, OctaveUpReplacesEachHeadEveryWindow) {
    // Silence correlates equally everywhere: the smallest offset wins, so
    // each head lands exactly on the base, W + 4.
    for (bool silent : { true, false }) {
        SCOPED_TRACE(silent ? "silence" : "noise");
        PitchCore core(k_pitch_core_length);
        const auto in = noise(20000, silent ? 0.0 : 0.5, 2);
        std::vector<std::size_t> jumps1, jumps2;
        float before1 = core.head_delay(0), before2 = core.head_delay(1);
        for (std::size_t i = 0; i < in.size(); ++i) {
            (void)core.process(in[i], 2.0f, 1920.0f);
            // At ratio 2 a head gains one sample on the input per step, so its delay shrinks
            // steadily. A growing delay therefore marks a re-placement.
            if (core.head_delay(0) > before1) {
                jumps1.push_back(i);
                // With noise the search for the best match may push the head up to 768 samples
                // beyond the base of 1924, but never nearer.
                EXPECT_GE(core.head_delay(0), 1924.0f);
                EXPECT_LE(core.head_delay(0), 1924.0f + 768.0f);
                if (silent) {
                    EXPECT_EQ(core.head_delay(0), 1924.0f);
                }
            }
            if (core.head_delay(1) > before2) {
                jumps2.push_back(i);
            }
            // The head that runs toward the newest sample never reaches it.
            ASSERT_GE(core.head_delay(0), 4.0f);
            before1 = core.head_delay(0);
            before2 = core.head_delay(1);
        }
        // 20000 samples hold ten full windows of 1920. Asking for nine leaves room for where the
        // first jump falls.
        ASSERT_GE(jumps1.size(), 9u);
        for (std::size_t j = 1; j < jumps1.size(); ++j) {
            // The interval stays one window even when the search has added an offset, so
            // re-placement must follow the phase of the head and not the delay it has reached.
            EXPECT_NEAR(double(jumps1[j] - jumps1[j - 1]), 1920.0, 1.0) << j;
        }
        // The other head re-places half a window away.
        ASSERT_GE(jumps2.size(), 9u);
        for (std::size_t j2 : jumps2) {
            double nearest = 1e9;
            for (std::size_t j1 : jumps1) {
                nearest = std::min(nearest, std::fabs(double(j2) - double(j1)));
            }
            EXPECT_NEAR(nearest, 960.0, 1.0) << j2;
        }
    }
}

TEST(PitchCore, WeightsSumToOneAndShortWindowsActAs16) {
    // A constant reads as the constant at any head place: the output is the
    // sum of the two weights.
    for (float ratio : { 0.5f, 0.9438743f, 1.5f, 2.0f, 4.0f }) {
        // Ratios below 1 let the heads fall back and ratios above 1 let them catch up, so both
        // directions of travel are covered.
        SCOPED_TRACE(ratio);
        PitchCore core(k_pitch_core_length);
        // Ones are written first so that the heads read nothing but ones in the checked loop. A
        // leftover zero would look like an error in the weights.
        for (std::size_t i = 0; i < 2000; ++i) {
            (void)core.process(1.0f, 1.0f, 1920.0f);
        }
        for (std::size_t i = 0; i < 20000; ++i) {
            ASSERT_NEAR(core.process(1.0f, ratio, 700.0f), 1.0f, 1e-6f) << i;
        }
    }
    PitchCore a(k_pitch_core_length), b(k_pitch_core_length);
    const auto in = noise(5000, 0.5, 3);
    for (float x : in) {
        // A window of 3 samples has to be raised to 16 inside the core. Equality is exact because
        // both cores then do identical arithmetic.
        ASSERT_EQ(a.process(x, 1.7f, 3.0f), b.process(x, 1.7f, 16.0f));
    }
}

/** The strongest frequency of a signal: Hann window, FFT, parabolic peak. */
double peak_hz(const std::vector<float>& x, double rate) {
    const int n = static_cast<int>(x.size());
    std::vector<float> in(x.size());
    for (int i = 0; i < n; ++i) {
        // The Hann window keeps a tone that falls between two bins from leaking across the
        // spectrum and disturbing the shape of the peak.
        in[i] = x[i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n));
    }
    std::vector<std::complex<float>> out(n / 2 + 1);
    // FFTW_ESTIMATE plans without touching the arrays, which is why `in` may be filled beforehand.
    // Planning flags that measure would overwrite it.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data(),
                                            reinterpret_cast<fftwf_complex*>(out.data()),
                                            FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    // Bin 0 is skipped and the search stops before n / 2, so both neighbours of the best bin exist
    // when they are read below.
    int best = 1;
    for (int k = 1; k < n / 2; ++k) {
        if (std::abs(out[k]) > std::abs(out[best])) {
            best = k;
        }
    }
    const double a = std::log(std::abs(out[best - 1]));
    const double b = std::log(std::abs(out[best]));
    const double c = std::log(std::abs(out[best + 1]));
    // Vertex of the parabola through three log magnitudes. Equal neighbours give 0, while a = 0, b
    // = 1, c = 0.5 gives 0.17, towards the larger one. Without it the result would be limited to
    // bins of 48000 / 65536 = 0.73 Hz, but 5 cents at 110 Hz is only 0.32 Hz.
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + shift) * rate / n;
}

TEST(PitchShifter, VoiceAShiftsToTheRightPitch) {
    struct Shift {
        std::string name;
        float semitones, cents;
    };
    const Shift shifts[] = {
        { "+12", 12, 0 }, { "-12", -12, 0 }, { "+7", 7, 0 }, { "+50 cents", 0, 50 }
    };
    for (double hz : { 220.0, 440.0, 1000.0 }) {
        for (const auto& s : shifts) {
            SCOPED_TRACE(::testing::Message() << hz << " Hz " << s.name);
            PitchShifter p;
            p.set_param(0, s.semitones);
            p.set_param(1, s.cents);
            p.prepare(48000, 512);
            auto l = sine(hz, 48000, 48000 + 65536, 0.5);
            auto r = l;
            // Blocks must not exceed the 512 frames given to prepare. The signal has 113536
            // frames, so the last block is a short one of 384.
            for (std::size_t at = 0; at < l.size(); at += 512) {
                const std::size_t n = std::min<std::size_t>(512, l.size() - at);
                p.process(std::span(l).subspan(at, n), std::span(r).subspan(at, n));
            }
            // The first 48000 frames are dropped as settling time, leaving a power of two for the
            // transform.
            const std::vector<float> steady(l.end() - 65536, l.end());
            // Cents are hundredths of a semitone and twelve semitones double the frequency: 440 Hz
            // at +7 gives about 659.3 Hz, and 1000 Hz at +50 cents about 1029.3 Hz.
            const double expect = hz * std::pow(2.0, (s.semitones + s.cents / 100.0) / 12.0);
            const double cents_off = 1200.0 * std::log2(peak_hz(steady, 48000) / expect);
            EXPECT_NEAR(cents_off, 0.0, 5.0);
        }
    }
}

using test_signals::run;
using test_signals::Stereo;

using enum PitchShifter::Param;

TEST(PitchShifter, LatencyAndTheDryPath) {
    struct Case {
        float window_ms;
        std::uint32_t rate, latency;
    };
    // The latency grows with half the window: 1920 / 2 + 388 = 1348, 1764 / 2 + 388 = 1270 and
    // 4800 / 2 + 388 = 2788. The short window of 960 samples at 96000 Hz adds less, 480 + 244 =
    // 724.
    for (const auto& c : { Case{ 40, 48000, 1348 }, Case{ 40, 44100, 1270 },
                           Case{ 100, 48000, 2788 }, Case{ 10, 96000, 724 } }) {
        SCOPED_TRACE(::testing::Message() << c.window_ms << " ms at " << c.rate);
        PitchShifter p;
        p.set_param(window, c.window_ms);
        p.set_param(mix, 0.0f);
        p.set_param(output, -6.0f);
        p.prepare(c.rate, 256);
        EXPECT_EQ(p.latency(), c.latency);
        std::vector<float> values(PitchShifter::window + 1);
        values[window] = c.window_ms;
        // The free function works from plain parameter values without an instance, and must agree
        // with what the prepared effect reports.
        EXPECT_EQ(effect_latency("pitch", values, c.rate), p.latency());
        // Mix 0: the input exactly `latency` late, times the output gain.
        const Stereo in{ noise(4000, 0.5, 4), noise(4000, 0.5, 5) };
        const auto out = run(p, in);
        const float g = std::pow(10.0f, -6.0f / 20.0f);
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            const float l = i < c.latency ? 0.0f : in.left[i - c.latency];
            const float r = i < c.latency ? 0.0f : in.right[i - c.latency];
            // Exact equality holds only if the dry path is delayed by whole samples, with no
            // interpolation, and scaled once by the same gain.
            ASSERT_EQ(out.left[i], l * g) << i;
            ASSERT_EQ(out.right[i], r * g) << i;
        }
    }
}

TEST(PitchShifter, ASilentVoiceKeepsRunning) {
    const Stereo in{ sine(300, 48000, 19200, 0.5), sine(300, 48000, 19200, 0.5) };
    const auto configure = [](PitchShifter& p, float b) {
        // Voice A is muted in both instances, so voice B alone decides what is heard.
        p.set_param(a_level, 0.0f);
        p.set_param(b_level, b);
        p.prepare(48000, 256);
    };
    PitchShifter late, always;
    configure(late, 0.0f);
    configure(always, 100.0f);
    Stereo first{ { in.left.begin(), in.left.begin() + 9600 }, { in.right.begin(), in.right.begin() + 9600 } };
    const auto silent = run(late, first);
    // With both levels at 0 the output is exactly zero, which also shows that the default mix
    // passes no dry signal.
    EXPECT_EQ(silent.left, std::vector<float>(9600, 0.0f));
    (void)run(always, first);
    // Voice B is raised in the middle of the stream. To match the instance that was audible all
    // along, its heads and stored input must have kept moving during the silent block.
    late.set_param(b_level, 100.0f);
    Stereo second{ { in.left.begin() + 9600, in.left.end() }, { in.right.begin() + 9600, in.right.end() } };
    const auto a = run(late, second);
    const auto b = run(always, second);
    // Only the tone filter's own memory differs, for a few samples.
    for (std::size_t i = 32; i < a.left.size(); ++i) {
        ASSERT_NEAR(a.left[i], b.left[i], 1e-5f) << i;
    }
}

TEST(PitchShifter, DelayFeedbackPanAndTone) {
    const Stereo in{ noise(9600, 0.5, 6), noise(9600, 0.5, 7) };
    const auto render = [&](std::vector<std::pair<std::size_t, float>> settings, Stereo signal) {
        PitchShifter p;
        p.set_param(a_semis, 0.0f); // ratio 1: the voice is the input 963 late
        // Applied after a_semis, so a test can override the ratio as well.
        for (const auto& [index, value] : settings) {
            p.set_param(index, value);
        }
        p.prepare(48000, 256);
        return run(p, std::move(signal));
    };
    {
        SCOPED_TRACE("under one sample of delay bypasses the wet ring");
        // 0.01 ms is 0.48 samples at 48000 Hz.
        EXPECT_EQ(render({ { delay, 0.01f } }, in).left, render({}, in).left);
        // One millisecond: 48 samples, so the echo lags by 47.
        const auto direct = render({}, in);
        const auto echoed = render({ { delay, 1.0f } }, in);
        for (std::size_t i = 47; i < in.left.size(); ++i) {
            ASSERT_NEAR(echoed.left[i], direct.left[i - 47], 1e-5f) << i;
        }
    }
    {
        SCOPED_TRACE("fed-back values are held within +-2");
        // The amplitude of 5 is far above full scale on purpose, to drive the feedback into its
        // limit.
        Stereo loud{ sine(200, 48000, 96000, 5.0), sine(200, 48000, 96000, 5.0) };
        const auto out = render({ { delay, 10.0f }, { feedback, 95.0f } }, loud);
        float peak = 0.0f;
        for (float x : out.left) {
            peak = std::max(peak, std::fabs(x));
        }
        EXPECT_LT(peak, 7.0f);  // 5 + 0.95 x 2 at most, tone aside
        // Without any feedback the peak would stay near 5, so an upper bound alone would also
        // accept a loop that does nothing.
        EXPECT_GT(peak, 5.5f);  // but the feedback is there
    }
    {
        SCOPED_TRACE("pans: hard at +-100, full on both sides at 0");
        const auto hard_left = render({ { a_pan, -100.0f } }, in);
        const auto centre = render({}, in);
        EXPECT_EQ(hard_left.right, std::vector<float>(in.right.size(), 0.0f));
        // The side a voice is panned to is no louder than at centre, so panning only takes away
        // from the opposite side.
        EXPECT_EQ(hard_left.left, centre.left);
        const auto hard_right = render({ { a_pan, 100.0f } }, in);
        EXPECT_EQ(hard_right.left, std::vector<float>(in.left.size(), 0.0f));
        EXPECT_EQ(hard_right.right, centre.right);
    }
    {
        SCOPED_TRACE("tone acts at once");
        const Stereo low{ sine(200, 48000, 9600, 0.5), sine(200, 48000, 9600, 0.5) };
        PitchShifter changed, kept;
        // Both instances are set up and fed alike, so any later difference comes from the tone
        // change alone.
        for (auto* p : { &changed, &kept }) {
            p->set_param(a_semis, 0.0f);
            p->prepare(48000, 256);
        }
        Stereo first{ { low.left.begin(), low.left.begin() + 4800 },
                      { low.right.begin(), low.right.begin() + 4800 } };
        (void)run(changed, first);
        (void)run(kept, first);
        changed.set_param(tone, 1000.0f);
        Stereo rest{ { low.left.begin() + 4800, low.left.end() },
                     { low.right.begin() + 4800, low.right.end() } };
        const auto after = run(changed, rest);
        const auto unchanged = run(kept, rest);
        EXPECT_NE(after.left[0], unchanged.left[0]); // from the very first sample
        // 200 Hz passes a 1 kHz low-pass almost whole once it has settled.
        const auto peak_from = [](const std::vector<float>& x, std::size_t from) {
            float p = 0.0f;
            for (std::size_t i = from; i < x.size(); ++i) {
                p = std::max(p, std::fabs(x[i]));
            }
            return p;
        };
        // Peaks are compared because the low-pass shifts the phase, which would spoil a comparison
        // by sample. Starting at 2400 skips the transition and leaves ten cycles of 240 samples in
        // which to find the crest.
        EXPECT_NEAR(peak_from(after.left, 2400), peak_from(unchanged.left, 2400), 0.02f);
    }
}

// ---------------------------------------------------------------------------

std::unique_ptr<Doubler> prepared_doubler(std::vector<std::pair<std::size_t, float>> settings) {
    auto d = std::make_unique<Doubler>();
    for (const auto& [index, value] : settings) {
        d->set_param(index, value);
    }
    d->prepare(48000, 256);
    return d;
}

TEST(Doubler, MixZeroAndWidth) {
    const auto mono = noise(9600, 0.5, 8);
    const Stereo in{ mono, mono };
    {
        SCOPED_TRACE("mix 0 is the input times the output gain");
        Doubler d;
        d.set_param(Doubler::mix, 0.0f);
        d.set_param(Doubler::output, 6.0f);
        d.set_param(Doubler::voices, 1.0f);
        d.prepare(48000, 256);
        const auto out = run(d, in);
        const float g = std::pow(10.0f, 6.0f / 20.0f);
        for (std::size_t i = 0; i < mono.size(); ++i) {
            ASSERT_EQ(out.left[i], mono[i] * g) << i;
        }
    }
    for (float v : { 0.0f, 1.0f }) {
        SCOPED_TRACE(v == 0.0f ? "two voices" : "four voices");
        Doubler narrow, wide;
        // Both instances get the same voice count before prepare, which leaves width as their only
        // difference.
        for (auto* d : { &narrow, &wide }) {
            d->set_param(Doubler::voices, v);
        }
        narrow.set_param(Doubler::width, 0.0f);
        wide.set_param(Doubler::width, 100.0f);
        narrow.prepare(48000, 256);
        wide.prepare(48000, 256);
        const auto n = run(narrow, in);
        const auto w = run(wide, in);
        // Width 0: every double in both channels at full gain.
        EXPECT_EQ(n.left, n.right);
        EXPECT_NE(w.left, w.right);
        // Left out for four voices, where a double can reach both sides: the delay test below
        // counts voice 4 at half on the left.
        if (v == 0.0f) {
            // Width 100 with two voices: each side holds one double alone,
            // so the two sides' doubles add up to the narrow side's.
            for (std::size_t i = 0; i < mono.size(); ++i) {
                // The input passes at full gain with the default mix, so subtracting mono leaves
                // just the doubles. The tolerance covers rounding in those subtractions.
                ASSERT_NEAR((w.left[i] - mono[i]) + (w.right[i] - mono[i]), n.left[i] - mono[i],
                            1e-6f)
                    << i;
            }
        }
    }
}

TEST(Doubler, ReadDistancesWithoutDrift) {
    // No detune and no drift: each voice's core is the plain 963-sample
    // delay, and the ring adds k x D + 0.00015 x rate (= 7.2) samples.
    struct Case {
        std::string name;
        float delay_ms, voices_value;
        std::vector<std::pair<std::size_t, float>> expect; ///< frame, share of the left impulse
    };
    const float two = 0.5f;                  // voice gain, two voices
    const float four = 0.5f / std::sqrt(2.0f); // four voices
    const std::vector<Case> cases{
        // Voice 1 at 963 + 480 + 7.2: 80 % on 1450, 20 % on 1451.
        { "two voices, 10 ms", 10, 0, { { 1450, 0.8f * two }, { 1451, 0.2f * two } } },
        // Voices 3 and 4 ask for 96 and 78 ms; both stop at the ring's 3175
        // samples, 963 + 3174 late: voice 3 full on the left, voice 4 half.
        { "four voices, 60 ms", 60, 1, { { 4137, 1.5f * four } } },
    };
    // The 96 and 78 ms asked for are 4608 and 3744 samples, both beyond the ring. Unlimited, the
    // echoes would arrive near frames 5578 and 4714, inside the 6000 rendered, where the last loop
    // would catch them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doubler = prepared_doubler({ { Doubler::detune, 0.0f }, { Doubler::drift, 0.0f }, { Doubler::delay, c.delay_ms },
                                    { Doubler::width, 100.0f }, { Doubler::low_cut, 20.0f },
                                    { Doubler::voices, c.voices_value } });
        Stereo impulse{ std::vector<float>(6000, 0.0f), std::vector<float>(6000, 0.0f) };
        // The dry impulse stays at frame 0, apart from the frames checked, so these hold nothing
        // but the doubles.
        impulse.left[0] = impulse.right[0] = 1.0f;
        const auto out = run(*doubler, impulse);
        for (const auto& [frame, share] : c.expect) {
            EXPECT_NEAR(out.left[frame], share, 0.01f) << frame;
        }
        for (std::size_t i = 4139; i < out.left.size(); ++i) {
            ASSERT_LT(std::fabs(out.left[i]), 0.01f) << i; // nothing later
        }
    }
}

TEST(Doubler, DriftTargetsHoldAndNeverRepeatAfterAReset) {
    auto doubler = prepared_doubler({ { Doubler::voices, 1.0f } });
    Doubler& d = *doubler;
    std::array<std::vector<std::size_t>, 4> changes;
    std::array<float, 4> last{};
    // Targets are read before the first frame is processed, so the draw made on frame 0 counts as
    // a change.
    for (std::size_t v = 0; v < 4; ++v) {
        last[v] = d.drift_target(v);
    }
    float l = 0.0f, r = 0.0f;
    // The length allows exactly three changes per voice: the longest hold ends its second period
    // at 39582, and the shortest would not finish its third until 50400.
    for (std::size_t frame = 0; frame < 45000; ++frame) {
        d.process(std::span(&l, 1), std::span(&r, 1));
        for (std::size_t v = 0; v < 4; ++v) {
            if (d.drift_target(v) != last[v]) {
                changes[v].push_back(frame);
                last[v] = d.drift_target(v);
            }
            ASSERT_GE(d.drift_target(v), -1.0f);
            ASSERT_LT(d.drift_target(v), 1.0f);
        }
    }
    // The holds differ by 997 frames from voice to voice, so after the shared draw on frame 0 the
    // targets change at separate times.
    const std::size_t holds[] = { 16800, 17797, 18794, 19791 };
    for (std::size_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(changes[v].size(), 3u);
        EXPECT_EQ(changes[v][0], 0u);
        EXPECT_EQ(changes[v][1], holds[v]);
        EXPECT_EQ(changes[v][2], 2 * holds[v]);
    }

    // After a reset each voice draws again, from where the generator stands.
    const float before = d.drift_target(0);
    d.reset();
    // One frame is enough for the new draw, as on frame 0 above.
    d.process(std::span(&l, 1), std::span(&r, 1));
    EXPECT_NE(d.drift_target(0), before);
    EXPECT_NE(d.drift_target(0), prepared_doubler({})->drift_target(0));
}

TEST(Doubler, TwoVoicesFreezeTheOtherTwo) {
    auto doubler = prepared_doubler({ { Doubler::voices, 1.0f } });
    Doubler& d = *doubler;
    Stereo in{ noise(4800, 0.5, 9), noise(4800, 0.5, 10) };
    (void)run(d, in);
    // Indices count from 0, so 2 and 3 are the voices that stop when the setting drops to two.
    const float target = d.drift_target(2), drift_value = d.smoothed_drift(3);
    d.set_param(Doubler::voices, 0.0f);
    (void)run(d, in);
    EXPECT_EQ(d.drift_target(2), target);
    // Exact equality means the smoothing stands still too, rather than creeping on towards its
    // target.
    EXPECT_EQ(d.smoothed_drift(3), drift_value);
    d.set_param(Doubler::voices, 1.0f);
    (void)run(d, in);
    // Only the smoothed value can show the restart here. Voice 2 holds a target for 18794 frames,
    // longer than the three blocks of 4800 together.
    EXPECT_NE(d.smoothed_drift(3), drift_value);
}

} // namespace
} // namespace orvella::dsp
