/*
 * Estimates the musical key of a stereo signal. detect_key folds the averaged spectrum into twelve
 * pitch-class strengths, and key_from_chroma correlates these with a major and a minor profile at
 * each tonic. The best match names the key and is returned with its lead over the runner-up; if no
 * strength is positive, the result is empty.
 */
#include "orvella/dsp/key_detection.hpp"

#include "orvella/dsp/audio_report.hpp"
#include "orvella/dsp/measure.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::dsp {
namespace {

// The published key profiles of Krumhansl and Kessler, tonic first.
constexpr std::array<float, 12> major_profile{ 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f,
                                               2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
constexpr std::array<float, 12> minor_profile{ 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f,
                                               2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };
constexpr std::array<const char*, 12> note_names{ "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

} // namespace

std::optional<KeyEstimate> detect_key(std::span<const float> left, std::span<const float> right, std::uint32_t rate) {
    const std::vector<double> p = average_spectrum(left, right);
    // Bins lie rate / 8192 apart: about 5.86 Hz at 48 kHz, where the band below keeps k = 10 to
    // 853.
    const float bw = static_cast<float>(rate) * 0.00012207031f;
    std::array<float, 12> chroma{};
    for (std::size_t k = 1; k <= 4096; ++k) {
        const float f = static_cast<float>(k) * bw;
        if (!(f >= 55.0f && f <= 5000.0f))
            continue;
        // Fractional MIDI note number: 440 Hz gives 69, and 69 % 12 = 9 is A in note_names. From
        // 55 Hz up, n is at least 33, so the remainder is never negative.
        const float m = 12.0f * std::log2(f / 440.0f) + 69.0f;
        const float n = std::round(m);
        const auto pitch_class = static_cast<std::size_t>(static_cast<long>(n) % 12);
        // The weight falls from 1 on the note to 0 a quarter tone off: 450 Hz gives m = 69.39 and
        // counts about 0.22 towards A.
        chroma[pitch_class] += std::max(0.0f, 1.0f - 2.0f * std::abs(m - n)) * static_cast<float>(std::sqrt(p[k]));
    }
    return key_from_chroma(chroma);
}

std::optional<KeyEstimate> key_from_chroma(const std::array<float, 12>& chroma) {
    if (std::none_of(chroma.begin(), chroma.end(), [](float v) { return v > 0.0f; }))
        return std::nullopt;

    struct Candidate {
        std::size_t tonic;
        bool minor;
        float score;
    };
    std::vector<Candidate> candidates;
    for (std::size_t t = 0; t < 12; ++t) {
        candidates.push_back({ t, false, profile_correlation(chroma, major_profile, t) });
        candidates.push_back({ t, true, profile_correlation(chroma, minor_profile, t) });
    }
    // Stable, so equal scores keep the order of insertion: lower tonic first, major before minor.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const Candidate& best = candidates[0];
    return KeyEstimate{ std::string(note_names[best.tonic]) + (best.minor ? " minor" : " major"),
                        std::clamp(best.score - candidates[1].score, 0.0f, 1.0f) };
}

} // namespace orvella::dsp
