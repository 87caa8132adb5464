/*
 * Measures the spread between the 10th and 95th percentiles of a series of loudness values, after
 * an absolute and then a relative gate; fewer than ten survivors at either gate give nullopt.
 */
#include "orvella/dsp/loudness_range.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::dsp {

std::optional<float> loudness_range_lu(std::span<const float> short_term_lufs) {
    constexpr std::size_t min_values = 10;
    std::vector<float> kept;
    kept.reserve(short_term_lufs.size());
    double energy = 0.0;
    for (float v : short_term_lufs) {
        if (v > -70.0f) {
            kept.push_back(v);
            energy += std::pow(10.0, v / 10.0);
        }
    }
    if (kept.size() < min_values)
        return std::nullopt;
    // The mean is taken over energies, not decibels: if every value is -23, the gate is -43.
    const double gate = 10.0 * std::log10(energy / static_cast<double>(kept.size())) - 20.0;
    std::erase_if(kept, [gate](float v) { return !(static_cast<double>(v) > gate); });
    if (kept.size() < min_values)
        return std::nullopt;
    std::sort(kept.begin(), kept.end());
    // Percentile indices in single precision, halves away from zero.
    const float last = static_cast<float>(kept.size() - 1);
    // With ten values last is 9, so 8.55 rounds to index 9 and 0.9 to index 1.
    const auto high = static_cast<std::size_t>(std::round(last * 0.95f));
    const auto low = static_cast<std::size_t>(std::round(last * 0.1f));
    return kept[high] - kept[low];
}

} // namespace orvella::dsp
