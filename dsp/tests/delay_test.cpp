/*
 * Checks the stereo delay by sending impulses, tones and noise through it and reading the result,
 * to the exact frame where possible. The Delay tests share one path: delay() builds a prepared
 * instance from parameter pairs, run() feeds a Stereo buffer through it in blocks and overwrites
 * the buffer with the output, and a small measuring function finds the first echo, the loudest
 * frame or the pitch. An instance keeps its stored sound between run() calls, so a test that
 * changes a parameter midway runs the same instance twice. The crossfaded read of the line
 * underneath is tested on its own first.
 */
#include <orvella/dsp/delay.hpp>
#include <orvella/dsp/delay_line.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

// One millisecond is 48 frames at this rate, which is how the expected frame numbers below follow
// from the times: 375 ms is 18000.
constexpr std::uint32_t k_rate = 48000;

// Both sides must have the same length, because run() takes its frame count from the left one.
struct Stereo {
    std::vector<float> left, right;
};

Stereo silence(std::size_t frames) {
    return { std::vector<float>(frames), std::vector<float>(frames) };
}

// Works in place: afterwards the buffer holds the output and the input is gone. The last block is
// shorter when the length is no multiple of the block size, so 1000 frames go through as 512 and
// 488. The default equals the largest block that delay() prepares for.
void run(Delay& p, Stereo& s, std::size_t block = 512) {
    for (std::size_t start = 0; start < s.left.size(); start += block) {
        const std::size_t n = std::min(block, s.left.size() - start);
        p.process(std::span<float>(s.left).subspan(start, n),
                  std::span<float>(s.right).subspan(start, n));
    }
}

// Parameters are applied after prepare() and in list order, so a later pair for the same parameter
// wins. What the list leaves out keeps the processor's default.
std::unique_ptr<Delay> delay(std::initializer_list<std::pair<Delay::Param, float>> params,
                             double bpm = 120.0) {
    auto p = std::make_unique<Delay>();
    p->prepare(k_rate, 512);
    p->set_tempo(bpm);
    for (const auto& [index, value] : params) {
        p->set_param(index, value);
    }
    return p;
}

// Compares with exact zero, so even the faintest leak ahead of an echo counts as its start. A
// result equal to the size means that the signal is silent throughout.
std::size_t first_non_zero(const std::vector<float>& x, std::size_t from = 0) {
    for (std::size_t i = from; i < x.size(); ++i) {
        if (x[i] != 0.0f) {
            return i;
        }
    }
    return x.size();
}

// Searches the half-open range from..to by magnitude and returns the earliest frame on a tie. The
// range must lie inside the vector and must not be empty, since x[from] is read as the first
// candidate.
std::size_t loudest(const std::vector<float>& x, std::size_t from, std::size_t to) {
    std::size_t best = from;
    for (std::size_t i = from; i < to; ++i) {
        if (std::fabs(x[i]) > std::fabs(x[best])) {
            best = i;
        }
    }
    return best;
}

TEST(DelayLine, CrossfadeReadBlendsAtEqualPowerWithinTheClamps) {
    DelayLine line;
    line.allocate(16);
    for (int i = 1; i <= 16; ++i) {
        line.write(static_cast<float>(i)); // distance k holds 17 - k
    }
    // Both taps have this gain, about 0.707, halfway through the fade. The squares of the two
    // gains then add up to 1, which is what equal power means.
    const float s45 = std::sin(std::numbers::pi_v<float> / 4.0f);
    struct Case {
        float offset, max, start, target, position, expect;
    };
    // With 1 to 16 written, distance 3 holds 14 and distance 5 holds 12. Halfway the result is 26
    // × 0.707 = 18.4, above both taps, where a linear fade would give 13. A distance of 4.5 lies
    // between 13 and 12 and reads 12.5.
    const Case cases[] = {
        { 0, 14, 3, 5, 1, 12 },                     // finished: the target only
        { 0, 14, 3, 5, 0, 14 },                     // start: the old time only
        { 0, 14, 3, 5, 0.5f, 12 * s45 + 14 * s45 }, // halfway: both at sin(pi/4)
        { 0, 14, 2.5f, 4.5f, 1, 12.5f },            // fractional: interpolated
        { -10, 14, 3, 5, 1, 16 },                   // below 1: distance 1
        { 0, 14, 3, 40, 1, 3 },                     // beyond M: held at M
        { 0, 40, 3, 40, 1, 2 },                     // beyond the ring: size - 1
        { 2, 14, 3, 5, 1, 10 },                     // the offset moves both taps
        { 2, 14, 3, 5, 0, 12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.offset << " " << c.start << " -> " << c.target << " at " << c.position);
        EXPECT_FLOAT_EQ(line.read_crossfade(c.offset, c.max, c.start, c.target, c.position),
                        c.expect);
    }
}

TEST(Delay, EchoesArriveExactlyOnTime) {
    struct Case {
        float sync, note, time_ms;
        double bpm;
        std::size_t frame;
    };
    // A beat at 120 bpm lasts 500 ms, so a dotted eighth is 250 × 1.5 = 375 ms. Two bars at 10 bpm
    // would need 2304000 frames and are held at 8 s, which is 384000. In the last row, 360000
    // frames are an eighth of a 60 s beat.
    constexpr Case cases[] = {
        { 1, 6, 1, 120, 18000 },                              // "1/8 D" at 120 bpm: 375 ms
        { 0, 0, 375, 120, 18000 },                            // the same, free
        { 0, 0, 4000, 120, 192000 }, { 0, 0, 0.01f, 120, 1 }, // below a sample: the previous frame
        { 1, 14, 1, 10, 384000 }, // "2 bars" at 10 bpm is 48 s: the line's end
        { 1, 0, 1, 0, 360000 },   // tempo 0 counts as 1 bpm: 7.5 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "time " << c.time_ms << " note " << c.note << " at " << c.bpm);
        auto p = delay({ { Delay::sync, c.sync },
                         { Delay::note, c.note },
                         { Delay::time, c.time_ms },
                         { Delay::feedback, 0 },
                         { Delay::mix, 100 } },
                       c.bpm);
        // The 100 spare frames leave room for the echo itself. If none comes, first_non_zero()
        // returns the full length, which differs from the expected frame.
        auto s = silence(c.frame + 100);
        // An impulse with full mix and no feedback leaves nothing but its single echo in the
        // output, so the first non-zero frame is the delay time.
        s.left[0] = 1.0f;
        s.right[0] = 1.0f;
        run(*p, s);
        EXPECT_EQ(first_non_zero(s.left), c.frame);
        EXPECT_EQ(first_non_zero(s.right), c.frame);
    }
    // An instance that was never prepared already reports the slots for 8 s at 48 kHz, plus 2,
    // 384002 in all.
    EXPECT_EQ(Delay().line_slots(), 8u * 48000u + 2u);
}

TEST(Delay, PingPongSendsEachRepeatToTheOtherSide) {
    struct Case {
        float offset_ms;
        std::size_t right_frame;
    };
    // The first repeat comes after 100 ms on the left and the second after another 100 ms on the
    // right. The offset moves the right one alone: 10 ms adds 480 frames to 9600, and -5 ms takes
    // away 240.
    for (const auto& c : { Case{ 0, 9600 }, Case{ 10, 10080 }, Case{ -5, 9360 } }) {
        SCOPED_TRACE(c.offset_ms);
        auto p = delay({ { Delay::time, 100 },
                         { Delay::pingpong, 1 },
                         { Delay::feedback, 80 },
                         { Delay::mix, 100 },
                         { Delay::offset, c.offset_ms } });
        auto s = silence(12000);
        // Sound enters on the left alone, so whatever appears on the right has crossed over
        // through the feedback path.
        s.left[0] = 1.0f;
        run(*p, s);
        EXPECT_EQ(first_non_zero(s.left), 4800u);
        EXPECT_EQ(first_non_zero(s.right), c.right_frame);
        // Nothing more on the left until the right's echo comes back.
        const float first = std::fabs(s.left[loudest(s.left, 4800, 4900)]);
        // Starts at 5400, when the first echo's filter tail has died down. Without an offset the
        // next left repeat is due near 14400, after the end of the buffer, so the rest of the left
        // side must stay 40 dB below the first echo.
        EXPECT_LT(std::fabs(s.left[loudest(s.left, 5400, 12000)]), 0.01f * first);
    }
}

TEST(Delay, NegativeOffsetStopsAtTheNearestFrame) {
    // 20 ms with an offset of -50 ms would read 30 ms into the future. The read is held at one
    // frame back, hence the echo at frame 1.
    auto p = delay({ { Delay::time, 20 },
                     { Delay::offset, -50 },
                     { Delay::feedback, 0 },
                     { Delay::mix, 100 } });
    auto s = silence(2000);
    s.right[0] = 1.0f;
    run(*p, s);
    EXPECT_EQ(first_non_zero(s.right), 1u);
    // The left side got no input, and with ping-pong left at its default nothing may cross over
    // from the right.
    EXPECT_EQ(first_non_zero(s.left), s.left.size());
}

/** Half-periods of the output measured between sign changes. */
std::vector<double> half_periods(const std::vector<float>& x, std::size_t from, std::size_t to) {
    // Crossing times are kept as fractions of a frame. Whole frames would put an error of up to
    // one frame into each half period, more than the 0.5 that the digital case allows.
    std::vector<double> crossings;
    for (std::size_t i = from + 1; i < to; ++i) {
        // Zero counts as positive here, so a sample that is exactly zero cannot produce two
        // crossings.
        if ((x[i - 1] < 0.0f) != (x[i] < 0.0f)) {
            // Draws a straight line between the two samples. With -1 at frame 9 and 3 at frame 10
            // the crossing is 9 + (-1 / -4) = 9.25. The divisor cannot be zero, because the two
            // signs differ.
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            crossings.push_back(t);
        }
    }
    std::vector<double> out;
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        out.push_back(crossings[i] - crossings[i - 1]);
    }
    return out;
}

TEST(Delay, DigitalCrossfadesWithoutBendingTapeGlides) {
    // A 1 kHz tone: a half period is 24 samples.
    struct Case {
        float model;
        bool bends;
    };
    for (const auto& c : { Case{ 0, false }, Case{ 1, true }, Case{ 2, true } }) {
        SCOPED_TRACE(c.model);
        auto p = delay({ { Delay::model, c.model },
                         { Delay::wow, 0 },
                         { Delay::drive, 0 },
                         { Delay::feedback, 0 },
                         { Delay::mix, 100 },
                         { Delay::low_cut, 20 },
                         { Delay::high_cut, 20000 } });
        const auto tone = sine(1000.0, k_rate, 48000, 0.1);
        // One second of tone fills the line before the time changes, so that both the old and the
        // new tap read sound. It is a whole number of periods, so the second buffer continues the
        // wave without a jump.
        Stereo a{ tone, tone };
        run(*p, a);
        p->set_param(Delay::time, 500);
        Stereo b{ tone, tone };
        run(*p, b);
        double worst = 0.0;
        // Looks at the first 100 ms after the change, while the delay time is on its way. A moving
        // read position stretches or squeezes the wave and with it the half periods, whereas a
        // fade between two fixed taps keeps the pitch.
        for (const double h : half_periods(b.left, 0, 4800)) {
            worst = std::max(worst, std::fabs(h - 24.0));
        }
        if (c.bends) {
            EXPECT_GT(worst, 3.0);
        } else {
            EXPECT_LT(worst, 0.5);
        }
    }

    // The crossfade takes 40 ms: after it (and the filters' memory of it),
    // the output is the tone 500 ms late.
    auto p = delay({ { Delay::feedback, 0 },
                     { Delay::mix, 100 },
                     { Delay::low_cut, 20 },
                     { Delay::high_cut, 20000 } });
    auto fresh = delay({ { Delay::time, 500 },
                         { Delay::feedback, 0 },
                         { Delay::mix, 100 },
                         { Delay::low_cut, 20 },
                         { Delay::high_cut, 20000 } });
    const auto tone = sine(1000.0, k_rate, 72000, 0.1);
    // Cuts the tone at 24000 so that the instance whose time changes hears the same samples in the
    // same order as the one that has 500 ms from the start.
    Stereo before{ { tone.begin(), tone.begin() + 24000 }, { tone.begin(), tone.begin() + 24000 } };
    Stereo after{ { tone.begin() + 24000, tone.end() }, { tone.begin() + 24000, tone.end() } };
    Stereo ref{ tone, tone };
    run(*p, before);
    p->set_param(Delay::time, 500);
    run(*p, after);
    run(*fresh, ref);
    // 1920 frames are the 40 ms fade and 8000 more let the filters settle. The step of 97 is two
    // periods plus one frame, so successive checks walk through the phase of the wave. The second
    // buffer starts at 24000, hence the shifted index.
    for (std::size_t i = 24000 + 1920 + 8000; i < 72000; i += 97) {
        ASSERT_NEAR(after.left[i - 24000], ref.left[i], 1e-4f) << i;
    }
}

TEST(Delay, MixZeroIsTheInputInEveryModel) {
    const auto l = noise(6000, 0.5, 3);
    const auto r = noise(6000, 0.5, 4);
    // Small whole numbers are exact in a float, so the counter meets 0, 1 and 2 precisely.
    for (float model = 0; model <= 2; ++model) {
        SCOPED_TRACE(model);
        auto p = delay({ { Delay::model, model },
                         { Delay::mix, 0 },
                         { Delay::time, 20 },
                         { Delay::feedback, 90 } });
        Stereo s{ l, r };
        run(*p, s);
        // Compared bit for bit: at mix 0 neither the busy feedback path nor a model's colouring
        // may touch the dry signal, not even by rounding.
        EXPECT_EQ(s.left, l);
        EXPECT_EQ(s.right, r);
    }
}

TEST(Delay, FreezeRepeatsTheLoopExactly) {
    struct Case {
        float model, wow;
    };
    for (const auto& c : { Case{ 0, 0 }, Case{ 1, 100 }, Case{ 2, 100 } }) {
        SCOPED_TRACE(c.model);
        auto p = delay({ { Delay::model, c.model },
                         { Delay::wow, c.wow },
                         { Delay::time, 10 },
                         { Delay::mix, 100 },
                         { Delay::feedback, 50 } });
        // Settle the tape glide from the default time onto 10 ms first.
        Stereo settle{ noise(96000, 0.5, 1), noise(96000, 0.5, 2) };
        // Two seconds at 10 ms. Freezing during the glide would catch a loop whose length is still
        // changing.
        run(*p, settle);
        p->set_param(Delay::freeze, 1);
        Stereo held{ noise(9600, 0.5, 5), noise(9600, 0.5, 6) }; // kept out
        run(*p, held);
        if (c.model == 0) {
            // The loop is 480 frames long and the first pass has nothing to compare with. The
            // digital model must repeat without any loss, so the floats have to be identical.
            for (std::size_t i = 480; i < 9600; ++i) {
                ASSERT_EQ(held.left[i], held.left[i - 480]) << i;
                ASSERT_EQ(held.right[i], held.right[i - 480]) << i;
            }
        } else {
            // Wow and flutter stop with the freeze: the loop comes round at
            // one steady time (the glide settles a fraction of a sample off
            // its target, so the repeats soften slightly).
            for (std::size_t i = 480; i < 960; ++i) {
                ASSERT_NEAR(held.left[i], held.left[i - 480], 0.05f) << i;
            }
        }
        // Silence would also pass the comparisons above, so the loop must be shown to hold sound.
        double energy = 0.0;
        for (const float x : held.left) {
            energy += static_cast<double>(x) * x;
        }
        EXPECT_GT(energy, 1.0);
    }
}

TEST(Delay, FullDuckingSilencesTheEchoesWhileTheDryIsLoud) {
    auto p = delay({ { Delay::time, 20 },
                     { Delay::feedback, 90 },
                     { Delay::mix, 100 },
                     { Delay::duck, 100 } });
    Stereo loud{ std::vector<float>(9600, 0.25f), std::vector<float>(9600, 0.1f) };
    // The dry signal peaks at 0.4 in magnitude on the left, and on negative samples, while the
    // right stays at a steady 0.1.
    for (std::size_t i = 0; i < loud.left.size(); i += 3) {
        loud.left[i] = -0.4f;
    }
    run(*p, loud);
    // The first echoes are due at frame 960. By 2400, 50 ms in, the ducking must have closed
    // fully, to an exact zero.
    for (std::size_t i = 2400; i < 9600; ++i) {
        ASSERT_EQ(loud.left[i], 0.0f) << i;
    }
    // Once the dry signal stops, the echoes come back with the release.
    auto tail = silence(24000);
    run(*p, tail);
    // The ducking opens gradually, so the first frame after the loud part is still fully closed
    // although the line is full of sound.
    EXPECT_EQ(tail.left[0], 0.0f);
    EXPECT_NE(first_non_zero(tail.left), tail.left.size());
}

TEST(Delay, OddParametersAndMeters) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Variant {
        std::size_t index;
        float value;
        std::size_t twin_index;
        float twin_value;
    };
    const auto input = noise(24000, 0.5, 8);
    // Gives one instance an odd value and its twin an ordinary one, and expects equal output. NaN
    // acts as 0, note 99 is held at 14, model -3 is held at 0 and model 1.5 rounds up to 2.
    for (const auto& v :
         { Variant{ 14, 3.0f, Delay::mix, 30.0f }, Variant{ Delay::model, nan, Delay::model, 0.0f },
           Variant{ Delay::note, nan, Delay::note, 0.0f },
           Variant{ Delay::note, 99.0f, Delay::note, 14.0f },
           Variant{ Delay::model, -3.0f, Delay::model, 0.0f },
           Variant{ Delay::model, 1.5f, Delay::model, 2.0f } }) {
        SCOPED_TRACE(v.index);
        auto a = delay({ { Delay::sync, 1 } }, 400.0);
        auto b = delay({ { Delay::sync, 1 } }, 400.0);
        a->set_param(v.index, v.value);
        b->set_param(v.twin_index, v.twin_value);
        Stereo x{ input, input };
        Stereo y{ input, input };
        run(*a, x);
        run(*b, y);
        EXPECT_EQ(x.left, y.left);
    }

    auto p = delay({ { Delay::time, 10 }, { Delay::mix, 100 } });
    Stereo s{ noise(8192, 0.5, 1), noise(8192, 0.5, 2) };
    run(*p, s);
    constexpr float sentinel = 777.0f;
    // Ten more slots than the meters fill. The sentinel lies far outside the range of levels here,
    // so a write past slot 129 would show.
    std::vector<float> meters(140, sentinel);
    p->read_meters(meters);
    // Noise of amplitude 0.5 peaks close to 20 × log10(0.5) = -6.02 dB. The tolerance allows for a
    // highest sample that falls a little short.
    EXPECT_NEAR(meters[0], 20.0f * std::log10(0.5f), 0.5f);
    EXPECT_GT(meters[1], -20.0f);
    EXPECT_GT(*std::max_element(meters.begin() + 2, meters.begin() + 130), -60.0f);
    for (std::size_t i = 130; i < meters.size(); ++i) {
        EXPECT_EQ(meters[i], sentinel);
    }
}

} // namespace
} // namespace orvella::dsp
