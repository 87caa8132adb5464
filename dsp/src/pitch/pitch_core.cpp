#include <orvella/dsp/pitch_core.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {
constexpr std::size_t max_span = 768;   // the largest correlation search
constexpr std::size_t products = 48;    // per candidate, every other sample
constexpr float min_window = 16.0f;
constexpr float rest_delay_1 = 4.0f;
constexpr float rest_delay_2 = 964.0f;
} // namespace

PitchCore::PitchCore(std::size_t length)
    : length_(std::max<std::size_t>(length, extra_samples + 16)), line_(2 * length_, 0.0f) {}

void PitchCore::reset() noexcept {
    std::fill(line_.begin(), line_.end(), 0.0f);
    delay1_ = rest_delay_1;
    phase1_ = 0.0f;
    delay2_ = rest_delay_2;
    phase2_ = 0.5f;
}

// Place 1 is the sample just written; places run from 1 to the length.
const float* PitchCore::newest() const noexcept {
    // Each sample is stored twice, a length apart, so the length samples
    // before the write position lie one after another: no wrap, no modulo.
    return line_.data() + write_ + length_;
}

float PitchCore::read(float delay) const noexcept {
    const float whole = std::floor(delay);
    const float t = delay - whole;
    const auto i = static_cast<std::size_t>(whole);
    const float* at = newest() - i;
    const float y0 = at[1];
    const float y1 = at[0];
    const float y2 = at[-1];
    const float y3 = at[-2];
    return y1 + t * ((y2 - y0) / 2.0f +
                     t * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) +
                          t * ((y3 - y0) / 2.0f + 1.5f * (y1 - y2))));
}

std::size_t PitchCore::best_offset(std::size_t base, std::size_t span,
                                   std::size_t other) const noexcept {
    std::size_t best = 0;
    float best_sum = 0.0f;
    const float* reference = newest() - other;
    const auto consider = [&](std::size_t c, float sum) {
        // Strictly greater: among equal sums the smallest offset stays.
        if (c == 0 || sum > best_sum) {
            best = c;
            best_sum = sum;
        }
    };
    // Four candidates side by side, each summed in its own order: four
    // independent chains of adds instead of one.
    std::size_t c = 0;
    for (; c + 3 <= span; c += 4) {
        const float* candidate = newest() - (base + c);
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        for (std::size_t k = 0; k < products; ++k) {
            const auto back = -2 * static_cast<std::ptrdiff_t>(k);
            const float r = reference[back];
            s0 += candidate[back] * r;
            s1 += candidate[back - 1] * r;
            s2 += candidate[back - 2] * r;
            s3 += candidate[back - 3] * r;
        }
        consider(c, s0);
        consider(c + 1, s1);
        consider(c + 2, s2);
        consider(c + 3, s3);
    }
    for (; c <= span; ++c) {
        const float* candidate = newest() - (base + c);
        float sum = 0.0f;
        for (std::size_t k = 0; k < products; ++k) {
            const auto back = -2 * static_cast<std::ptrdiff_t>(k);
            sum += candidate[back] * reference[back];
        }
        consider(c, sum);
    }
    return best;
}

float PitchCore::process(float x, float ratio, float window) noexcept {
    if (!std::isfinite(ratio)) {
        ratio = 1.0f; // a NaN would stop the heads' phases for good
    }
    line_[write_] = x;
    line_[write_ + length_] = x;
    write_ = write_ + 1 == length_ ? 0 : write_ + 1;

    const auto limit = static_cast<float>(length_ - extra_samples);
    // std::max first: a NaN window takes the smallest.
    const float w = std::min(std::max(min_window, window), limit);
    const float longest = limit + static_cast<float>(max_span);
    const float move = 1.0f - ratio;
    const float step = std::fabs(move) / w;
    const float base = ratio > 1.0f ? w + 4.0f : 4.0f;
    const auto base_place = static_cast<std::size_t>(base);
    const std::size_t span = std::min(static_cast<std::size_t>(std::floor(0.5f * w)), max_span);

    // Head 1 first, searching against head 2 where it stands; head 2 then
    // searches against head 1's new place.
    delay1_ = std::clamp(delay1_ + move, rest_delay_1, longest);
    phase1_ += step;
    if (phase1_ >= 1.0f) {
        // One cycle at a time at any sane ratio; floor also settles absurd ones.
        phase1_ -= std::floor(phase1_);
        const auto other = static_cast<std::size_t>(std::floor(delay2_));
        delay1_ = base + static_cast<float>(best_offset(base_place, span, other));
    }
    delay2_ = std::clamp(delay2_ + move, rest_delay_1, longest);
    // Head 2's phase is head 1's plus half a cycle, derived rather than
    // summed on its own: two f32 sums would drift apart, and the weights
    // would no longer add up to 1.
    const float previous2 = phase2_;
    phase2_ = phase1_ + 0.5f;
    if (phase2_ >= 1.0f) {
        phase2_ -= 1.0f;
    }
    if (step > 0.0f && phase2_ < previous2) {
        const auto other = static_cast<std::size_t>(std::floor(delay1_));
        delay2_ = base + static_cast<float>(best_offset(base_place, span, other));
    }

    // Half a cycle apart, sin^2 of one phase is cos^2 of the other: the
    // weights are w and 1 - w.
    const float s1 = std::sin(std::numbers::pi_v<float> * phase1_);
    const float w1 = s1 * s1;
    return w1 * read(delay1_) + (1.0f - w1) * read(delay2_);
}

} // namespace orvella::dsp
