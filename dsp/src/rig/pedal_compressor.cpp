/*
 * Compresses a stereo pair, steered by its own peaks or by a separate side signal. Per frame, the
 * louder side enters a sliding-window maximum of about 10 ms, the level over the threshold becomes
 * a wanted reduction in decibels, and that reduction is smoothed before it becomes a gain. prepare
 * sizes the window and allocates, so it belongs outside audio processing; the rest works in the
 * memory it leaves.
 */
#include <orvella/dsp/pedal_compressor.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

// Ordered by the parameter indices, so a change to that order must be made here too.
constexpr std::array<float, PedalCompressor::param_count> k_defaults{
    -18.0f, 4.0f, 10.0f, 120.0f, 6.0f, 0.0f, 100.0f,
};

float level_db(float x) noexcept {
    // The floor makes silence read -200 dB instead of minus infinity.
    return 20.0f * std::log10(std::max(x, 1e-10f));
}

float time_coefficient(float ms, float rate) noexcept {
    // A time of zero gives coefficient 0, which jumps to the target at once.
    return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate)) : 0.0f;
}

} // namespace

PedalCompressor::PedalCompressor() : params_(k_defaults) {
    size_window(480);
}

void PedalCompressor::size_window(std::uint64_t length) {
    window_length_ = length;
    // Every entry left after a push is younger than W frames, so W + 1 slots
    // always suffice and the audio thread never has to grow the ring.
    window_.assign(static_cast<std::size_t>(length) + 1, Peak{});
    head_ = 0;
    count_ = 0;
}

void PedalCompressor::update_coefficients() noexcept {
    attack_coefficient_ = time_coefficient(params_[attack], rate_);
    release_coefficient_ = time_coefficient(params_[release], rate_);
}

void PedalCompressor::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    rate_ = static_cast<float>(sample_rate_hz);
    update_coefficients();
    size_window(std::max<std::uint64_t>(saturate_u64(0.01 * static_cast<double>(sample_rate_hz)), 1));
    frame_ = 0;
    state_ = 0.0f;
}

void PedalCompressor::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
        update_coefficients();
    }
}

// The ring's old entries need no clearing, since a count of 0 puts them out of reach. Parameters
// and meters stay.
void PedalCompressor::reset() noexcept {
    state_ = 0.0f;
    head_ = 0;
    count_ = 0;
    frame_ = 0;
}

void PedalCompressor::read_meters(std::span<float> out) const noexcept {
    const std::array<float, meter_count> values{ reduction_, input_level_, output_level_ };
    std::copy_n(values.begin(), std::min(out.size(), values.size()), out.begin());
}

// Returns the largest of the last window_length_ peaks. The ring holds falling values, so the head
// is the maximum. With a window of 3, pushing 5, 2, 4 drops the 2 and returns 5; pushing 1 next
// expires the 5 and returns 4. An entry is added and removed once at most, so the average cost per
// frame stays constant.
float PedalCompressor::push_peak(float d) noexcept {
    const std::size_t cap = window_.size();
    const auto at = [&](std::size_t i) -> Peak& { return window_[(head_ + i) % cap]; };
    // Older values that a newer, larger one covers can never be the maximum again.
    while (count_ > 0 && at(count_ - 1).value <= d) {
        --count_;
    }
    if (count_ > 0) {
        while (count_ > 0 && window_[head_].frame + window_length_ <= frame_) {
            head_ = (head_ + 1) % cap;
            --count_;
        }
    }
    if (count_ == cap) {
        // Unreachable while W + 1 slots are kept (see size_window); dropping
        // the oldest keeps the audio thread from allocating regardless.
        head_ = (head_ + 1) % cap;
        --count_;
    }
    at(count_) = Peak{ frame_, d };
    ++count_;
    ++frame_;
    return window_[head_].value;
}

void PedalCompressor::process(std::span<float> left, std::span<float> right) noexcept {
    run(left, right, nullptr, nullptr);
}

void PedalCompressor::process_sidechain(std::span<float> left, std::span<float> right,
                                        std::span<const float> side_left,
                                        std::span<const float> side_right) noexcept {
    run(left, right, &side_left, &side_right);
}

void PedalCompressor::run(std::span<float> left, std::span<float> right,
                          const std::span<const float>* side_left,
                          const std::span<const float>* side_right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    if (n == 0) {
        // An empty block reports silence but leaves the smoothed reduction alone.
        reduction_ = 0.0f;
        input_level_ = -200.0f;
        output_level_ = -200.0f;
        return;
    }
    const float t = params_[threshold];
    const float k = params_[knee];
    const float makeup_gain = std::pow(10.0f, params_[makeup] / 20.0f);
    const float wet = params_[mix] / 100.0f;
    // Decibels of gain per decibel over the threshold: a ratio of 4 gives -0.75, so 12 dB over
    // asks for -9 dB. Ratios below 1 act as 1, which means no reduction.
    const float slope = 1.0f / std::max(params_[ratio], 1.0f) - 1.0f;
    const float attack_c = attack_coefficient_;
    const float release_c = release_coefficient_;
    float state = state_;
    float peak_in = 0.0f;
    float peak_out = 0.0f;
    float deepest = 0.0f;

    for (std::size_t i = 0; i < n; ++i) {
        float d;
        if (side_left != nullptr) {
            // A side signal shorter than the block counts as silence from its end on.
            const float sl = i < side_left->size() ? std::fabs((*side_left)[i]) : 0.0f;
            const float sr = i < side_right->size() ? std::fabs((*side_right)[i]) : 0.0f;
            d = std::max(sl, sr);
        } else {
            d = std::max(std::fabs(left[i]), std::fabs(right[i]));
        }
        peak_in = std::max(peak_in, d);
        const float over = level_db(push_peak(d)) - t;
        float target;
        // Within half a knee either side of the threshold, a parabola joins both lines: it is 0 at
        // the lower edge and slope × k / 2 at the upper, just like the straight part.
        if (k > 0.0f && 2.0f * std::fabs(over) <= k) {
            const float into = over + k / 2.0f;
            target = slope * into * into / (2.0f * k);
        } else {
            target = over > 0.0f ? slope * over : 0.0f;
        }
        // Reductions are negative, so a state at or below the target is recovering and takes the
        // release time.
        const float c = state <= target ? release_c : attack_c;
        state = target + (state - target) * c;
        deepest = std::min(deepest, state);
        // Make-up applies to the wet share only. One gain for both sides keeps the stereo balance.
        const float g = std::pow(10.0f, state / 20.0f) * makeup_gain * wet + (1.0f - wet);
        left[i] *= g;
        right[i] *= g;
        peak_out = std::max({ peak_out, std::fabs(left[i]), std::fabs(right[i]) });
    }
    state_ = state;
    reduction_ = deepest;
    input_level_ = level_db(peak_in);
    output_level_ = level_db(peak_out);
}

} // namespace orvella::dsp
