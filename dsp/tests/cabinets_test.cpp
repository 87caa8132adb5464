/*
 * Checks the built-in cabinet impulse responses and their conversion to other sample rates.
 * Lengths and sample values are compared directly, while tone is judged by evaluating a response
 * at single frequencies. Indices 0 to 5 are treated as guitar cabinets and those from 6 up as bass
 * cabinets, so the tests depend on that order.
 */
#include <orvella/dsp/cabinets.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace orvella::dsp {
namespace {

// Evaluates the Fourier sum at one frequency, so hz need not fall on an FFT bin. The rate must be
// the one h is sampled at, or the result belongs to another frequency.
std::complex<double> response_at(const std::vector<float>& h, double hz, double rate) {
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * n / rate);
    return sum;
}

double level_db(const std::vector<float>& h, double hz, double rate) {
    return 20.0 * std::log10(std::abs(response_at(h, hz, rate)));
}

TEST(Cabinets, EmbeddedAtTheirLengths) {
    for (std::size_t i = 0; i < k_cabinet_count; ++i) {
        SCOPED_TRACE(i);
        const auto h = builtin_cabinet(i);
        EXPECT_EQ(h.size(), k_cabinet_lengths[i]);
        for (const float x : h)
            ASSERT_TRUE(std::isfinite(x));
    }
}

TEST(Cabinets, LengthsFollowTheRate) {
    constexpr std::array<std::size_t, k_cabinet_count> at_44k { 916, 918, 823, 176, 176, 705, 176, 823, 469 };
    for (std::size_t i = 0; i < k_cabinet_count; ++i) {
        SCOPED_TRACE(i);
        const auto h = builtin_cabinet(i);
        EXPECT_EQ(cabinet_at_rate(h, 44100).size(), at_44k[i]);
        EXPECT_EQ(cabinet_at_rate(h, 48000).size(), k_cabinet_lengths[i]);
        EXPECT_EQ(cabinet_at_rate(h, 96000).size(), 2 * k_cabinet_lengths[i]);
    }
}

TEST(Cabinets, UnitMagnitudeOverTheGuitarRangeAndDarkAbove) {
    for (const std::uint32_t rate : { 44100u, 48000u, 96000u }) {
        for (std::size_t i = 0; i < k_cabinet_count; ++i) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, cabinet " << i);
            const auto h = cabinet_at_rate(builtin_cabinet(i), rate);
            // The 32 points are spaced evenly in pitch from 100 Hz (k = 0) to 100 * 50 = 5000 Hz
            // (k = 31). Their root mean square must be 1, not the magnitude at each point.
            double power = 0.0;
            for (int k = 0; k < 32; ++k)
                power += std::norm(response_at(h, 100.0 * std::pow(50.0, k / 31.0), rate));
            EXPECT_NEAR(std::sqrt(power / 32.0), 1.0, 1e-4);
            // Guitar speakers fall away above about 5 kHz.
            if (i < 6) {
                EXPECT_LE(level_db(h, 10000, rate) - level_db(h, 1000, rate), -20.0);
            }
        }
    }
}

TEST(Cabinets, BassCabinetsFallEarlierThanGuitarCabinets) {
    for (std::size_t bass = 6; bass < k_cabinet_count; ++bass) {
        const auto b = cabinet_at_rate(builtin_cabinet(bass), 48000);
        for (std::size_t guitar = 0; guitar < 6; ++guitar) {
            SCOPED_TRACE(testing::Message() << bass << " against " << guitar);
            const auto g = cabinet_at_rate(builtin_cabinet(guitar), 48000);
            // Each level is taken against the same cabinet's 1 kHz, so overall loudness cancels
            // out.
            EXPECT_LT(level_db(b, 4000, 48000) - level_db(b, 1000, 48000),
                      level_db(g, 4000, 48000) - level_db(g, 1000, 48000));
        }
    }
}

TEST(Cabinets, LinearInterpolationHoldsTheLastSample) {
    // At 96 kHz every second sample falls half way; past the end the last
    // sample is held rather than read beyond the response.
    const std::vector<float> ramp { 1.0f, 2.0f, 3.0f, 4.0f };
    const auto up = cabinet_at_rate(ramp, 96000);
    ASSERT_EQ(up.size(), 8u);
    const std::vector<float> shape { 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.0f };
    // Dividing by the first sample removes any overall scaling. Output 1 reads position 0.5,
    // giving 1.5; output 7 reads position 3.5, past the last index 3, and holds 4.
    for (std::size_t i = 0; i < up.size(); ++i)
        EXPECT_NEAR(up[i] / up[0], shape[i], 1e-6) << i;

    // At 24 kHz every second sample is dropped.
    const auto down = cabinet_at_rate(ramp, 24000);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_NEAR(down[1] / down[0], 3.0f, 1e-6);
}

TEST(Cabinets, SilentResponseStaysSilent) {
    const auto h = cabinet_at_rate(std::vector<float>(64, 0.0f), 44100);
    // 64 * 44100 / 48000 = 58.8, cut to 58. Scaling by the inverse of a zero level would give NaN,
    // which never compares equal.
    EXPECT_EQ(h, std::vector<float>(58, 0.0f));
}

} // namespace
} // namespace orvella::dsp
