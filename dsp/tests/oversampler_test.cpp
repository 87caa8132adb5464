#include <orvella/dsp/oversampler.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvella::dsp {
namespace {

/** Amplitude of a base-rate sine after up- and downsampling, once settled. */
double round_trip_amplitude(double hz) {
    auto o = design_oversampling_filter();
    const auto x = test_signals::sine(hz, 48000.0, 4800);
    double peak = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float y = o.downsample(o.upsample(x[i]));
        if (i > 1000) {
            peak = std::max(peak, std::fabs(static_cast<double>(y)));
        }
    }
    return peak;
}

TEST(Oversampler, PassesTheAudioBandAndDelaysByItsHalfLength) {
    const auto o = design_oversampling_filter();
    EXPECT_EQ(o.tap_count, 96);
    EXPECT_NEAR(std::accumulate(o.taps.begin(), o.taps.end(), 0.0), 1.0, 1e-6);
    for (std::size_t n = 0; n < 48; ++n) {
        EXPECT_EQ(o.taps[n], o.taps[95 - n]) << n; // linear phase
    }

    // A constant comes out as itself once both histories are full.
    auto dc = design_oversampling_filter();
    float y = 0;
    for (int i = 0; i < 200; ++i) {
        y = dc.downsample(dc.upsample(0.5f));
    }
    EXPECT_NEAR(y, 0.5f, 1e-5f);

    EXPECT_NEAR(round_trip_amplitude(1000), 1.0, 0.002);
    EXPECT_NEAR(round_trip_amplitude(15000), 1.0, 0.01);
    // Both filters at their cutoff: about half each.
    EXPECT_NEAR(round_trip_amplitude(0.95 * 24000), 0.25, 0.05);

    // An impulse comes out centred 23.75 base samples later: the largest
    // outputs are at 23 and 24.
    auto imp = design_oversampling_filter();
    std::array<float, 64> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = imp.downsample(imp.upsample(i == 0 ? 1.0f : 0.0f));
    }
    const auto largest = std::max_element(out.begin(), out.end()) - out.begin();
    EXPECT_TRUE(largest == 23 || largest == 24) << largest;

    // Clearing silences the filters and keeps the taps.
    auto cleared = dc;
    cleared.clear();
    EXPECT_EQ(cleared.taps, dc.taps);
    EXPECT_EQ(cleared.downsample(cleared.upsample(0.0f)), 0.0f);
}

TEST(Oversampler, TapsAndTheWholeSampleDelay) {
    auto o = design_oversampling_filter();
    double sum = 0.0;
    for (std::size_t n = 0; n < Oversampler::taps_length; ++n) {
        sum += o.taps[n];
        EXPECT_EQ(o.taps[n], o.taps[Oversampler::taps_length - 1 - n]) << n;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    float constant = 0.0f;
    for (int i = 0; i < 200; ++i) {
        constant = o.downsample(o.upsample(0.7f));
    }
    EXPECT_NEAR(constant, 0.7f, 1e-5f);

    // The decimated value is the fourth of its group: the pair delays a
    // whole 23 base-rate samples, which is what the wet paths build on.
    o.clear();
    const auto in = test_signals::sine(1000, 48000, 4800, 0.5);
    double err = 0.0, power = 0.0;
    for (std::size_t n = 0; n < in.size(); ++n) {
        const float y = o.downsample(o.upsample(in[n]));
        if (n >= 200) {
            err += std::pow(double(y) - in[n - 23], 2.0);
            power += double(in[n - 23]) * in[n - 23];
        }
    }
    EXPECT_LT(10.0 * std::log10(err / power), -70.0);
}

} // namespace
} // namespace orvella::dsp
