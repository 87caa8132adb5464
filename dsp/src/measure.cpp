/*
 * Provides two analysis helpers without shared state: a correlation between a pitch-class
 * distribution and a rotated key profile, and level readings of a test tone and its next two
 * harmonics.
 */
#include "orvella/dsp/measure.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {

float profile_correlation(const std::array<float, 12>& chroma, const std::array<float, 12>& profile,
                          std::size_t tonic) noexcept {
    float pm = 0.0f, cm = 0.0f;
    for (std::size_t j = 0; j < 12; ++j) {
        pm += profile[j];
        cm += chroma[j];
    }
    pm /= 12.0f;
    cm /= 12.0f;
    float num = 0.0f, pp = 0.0f, cc = 0.0f;
    for (std::size_t j = 0; j < 12; ++j) {
        // Only chroma is rotated: with tonic 9, profile[0] meets chroma[9]. Rotation leaves the
        // mean and the sum of squares unchanged, so pm, cm and cc need no tonic.
        num += (profile[j] - pm) * (chroma[(tonic + j) % 12] - cm);
        pp += (profile[j] - pm) * (profile[j] - pm);
        cc += (chroma[j] - cm) * (chroma[j] - cm);
    }
    // The lower limit prevents a division by zero when either input is flat.
    return num / std::max(std::sqrt(pp * cc), 1e-12f);
}

std::array<float, 3> tone_harmonics(std::span<const float> samples, std::size_t start, std::size_t count,
                                    float reference) noexcept {
    std::array<double, 3> amplitude{};
    if (count > 0 && start + count <= samples.size()) {
        const double cycles = static_cast<double>(count) * 100.0 / 48000.0;
        for (std::size_t h = 0; h < 3; ++h) {
            // Goertzel recurrence at 100, 200 and 300 Hz for audio at 48 kHz. A count that is a
            // multiple of 480 holds whole cycles of all three.
            const double c = 2.0 * std::cos(2.0 * std::numbers::pi * static_cast<double>(h + 1) * cycles /
                                            static_cast<double>(count));
            double s1 = 0.0, s2 = 0.0;
            for (std::size_t i = start; i < start + count; ++i) {
                const double s = c * s1 - s2 + static_cast<double>(samples[i]);
                s2 = s1;
                s1 = s;
            }
            // Rounding can push the power slightly below zero, hence the clamp before the root.
            amplitude[h] = 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - c * s1 * s2, 0.0)) / static_cast<double>(count);
        }
    }
    const double a1 = std::max(amplitude[0], 1e-12);
    const auto db = [](double ratio) {
        const double v = 20.0 * std::log10(std::max(ratio, 1e-12));
        return std::isnan(v) ? -200.0f : std::max(static_cast<float>(v), -200.0f);
    };
    // The fundamental is relative to the reference, the harmonics to the fundamental: a second
    // harmonic at 0.01 of it reads -40 dB. An invalid range leaves zero amplitudes, so the
    // harmonics read -200.
    return { db(a1 / static_cast<double>(reference)), db(amplitude[1] / a1), db(amplitude[2] / a1) };
}

} // namespace orvella::dsp
