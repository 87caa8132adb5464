/*
 * Checks the values that the imager, the utility delay and the modulator derive from their
 * settings and the sample rate: crossover frequencies with their filters, and delay line lengths.
 * The derived values are read only after the call that works them out, which is update_crossovers,
 * resize or prepare.
 */
#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/imager_crossovers.hpp>
#include <orvella/dsp/modulator.hpp>
#include <orvella/dsp/utility_lines.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::dsp {
namespace {

TEST(ImagerCrossovers, SplitsStayOrderedAndBelowNyquist) {
    struct Case {
        double rate;
        float low, high, mono;
        double low_hz, high_hz, mono_hz;
    };
    // Frequencies are held between 1 Hz and 0.49 of the rate, which is 3920 at 8000. A low split
    // asked for at the high one drops to 0.8 of it, so 1000 and 1000 give 800 and 1000. That gap
    // is not restored after the ceiling: 5000 and 6000 at 8000 both end at 3920.
    constexpr Case cases[] = {
        { 48000, 250, 4000, 120, 250, 4000, 120 },    { 48000, 1000, 1000, 120, 800, 1000, 120 },
        { 8000, 3000, 5000, 4500, 3000, 3920, 3920 }, { 8000, 5000, 6000, 100, 3920, 3920, 100 },
        { 48000, 0, 4000, -5, 1, 4000, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.low << " " << c.high);
        ImagerCrossovers x;
        x.rate_hz = c.rate;
        x.low_split = c.low;
        x.high_split = c.high;
        x.mono_bass = c.mono;
        x.update_crossovers();
        const auto s = x.splits();
        EXPECT_DOUBLE_EQ(s.low_hz, c.low_hz);
        EXPECT_DOUBLE_EQ(s.high_hz, c.high_hz);
        EXPECT_DOUBLE_EQ(s.mono_hz, c.mono_hz);
        // Butterworth pairs: -3 dB at the split, flat far from it.
        EXPECT_NEAR(Biquad::magnitude_db(x.low_split_low_pass, c.low_hz, c.rate), -3.01, 0.02);
        // Measured at the split actually used, not the one asked for, so the filters must be built
        // from the limited values.
        EXPECT_NEAR(Biquad::magnitude_db(x.low_split_high_pass, c.low_hz, c.rate), -3.01, 0.02);
        EXPECT_NEAR(Biquad::magnitude_db(x.high_split_low_pass, c.high_hz, c.rate), -3.01, 0.02);
        EXPECT_NEAR(Biquad::magnitude_db(x.high_split_high_pass, c.high_hz, c.rate), -3.01, 0.02);
        EXPECT_NEAR(Biquad::magnitude_db(x.mono_bass_high_pass, c.mono_hz, c.rate), -3.01, 0.02);
    }
}

TEST(DelayRecords, LinesHoldTheirLongestSetting) {
    struct Case {
        std::uint32_t rate;
        std::size_t utility, vibrato;
    };
    // The utility lines hold 20 ms plus 4 slots: 960 + 4 at 48000. The vibrato ring matches 6 ms,
    // rounded down, plus 8: at 44100 that is 264 + 8 = 272.
    for (const auto& c :
         { Case{ 48000, 964, 296 }, Case{ 44100, 886, 272 }, Case{ 96000, 1924, 584 } }) {
        SCOPED_TRACE(c.rate);
        UtilityLines u;
        u.resize(c.rate);
        EXPECT_EQ(u.left.size(), c.utility);
        EXPECT_EQ(u.right.size(), c.utility);
        EXPECT_GE(u.left.size() - 1, static_cast<std::size_t>(0.02 * c.rate)); // 20 ms fits
        Modulator m;
        m.prepare(c.rate, 256);
        EXPECT_EQ(m.ring_slots(), c.vibrato);
    }
}

} // namespace
} // namespace orvella::dsp
