/*
 * Estimates the pitch of the two channels' average while the audio passes through unchanged, or
 * zeroed when muted. process gathers samples in ring_; when it fills, start_analysis copies it to
 * window_, and the blocks that follow work through the lags in slices with advance_analysis, which
 * spreads the cost. The last slice turns the difference curve into frequency_ and clarity_ for
 * read_meters. A running analysis must end before the window is replaced, or one curve would mix
 * two windows.
 */
#include "orvella/dsp/tuner.hpp"

#include "orvella/dsp/yin_period.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvella::dsp {

namespace {
constexpr float silence_mean_square = 1e-7f;
// Readings less than this far apart are smoothed, larger jumps are taken at once. A reading 20
// cents away moves the display by 0.35 * 20 = 7 cents.
constexpr float smoothing_cents = 50.0f;
constexpr float smoothing_share = 0.35f;
} // namespace

Tuner::Tuner()
    : ring_(ring_length, 0.0f), window_(window_length, 0.0f),
      difference_(difference_length, 0.0f) {}

void Tuner::prepare(std::uint32_t rate_hz, std::size_t /*max_block*/) noexcept {
    rate_ = static_cast<float>(rate_hz);
    write_ = 0;
    running_ = false;
}

void Tuner::set_param(std::size_t index, float value) noexcept {
    switch (index) {
    case 0: reference_ = value; break;
    case 1: mute_ = value; break;
    case 2: view_ = value; break;
    default: break;
    }
}

void Tuner::start_analysis() noexcept {
    std::copy(ring_.begin(), ring_.end(), window_.begin());
    double energy = 0.0;
    for (float x : window_)
        energy += static_cast<double>(x) * x;
    const float mean_square = static_cast<float>(energy / window_length);
    const float max_lag = std::floor(rate_ / 28.0f);
    // The cap holds the largest lag summed, last_lag_ + 1, at 2047. At 48000 Hz the limit is
    // floor(48000 / 28) = 1714; at 96000 Hz 3428 is cut to 2046.
    last_lag_ = max_lag > 0.0f ? std::min<std::size_t>(static_cast<std::size_t>(max_lag), 2046) : 0;
    // Silence clears only the clarity; frequency_ keeps its last value, from which the next
    // reading is smoothed.
    if (mean_square < silence_mean_square || last_lag_ < 3) {
        clarity_ = 0.0f;
        return;
    }
    difference_[0] = 1.0f;
    next_lag_ = 1;
    running_sum_ = 0.0f;
    running_ = true;
}

void Tuner::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        ring_[write_++] = (left[i] + right[i]) * 0.5f;
        if (write_ < ring_length)
            continue;
        // A late analysis is finished at once rather than dropped: the display
        // must not skip a reading.
        advance_analysis(std::numeric_limits<std::size_t>::max());
        start_analysis();
        constexpr std::size_t keep = ring_length / 2;
        std::memmove(ring_.data(), ring_.data() + (ring_length - keep), keep * sizeof(float));
        write_ = keep;
    }
    // The block's share of last_lag_ + 1 lags: at 48000 Hz, 512 frames take 512 * 1715 / 2048 + 1
    // = 429, so four blocks cover all 1715. The + 1 keeps very short blocks advancing.
    if (running_)
        advance_analysis(n * (last_lag_ + 1) / 2048 + 1);
    if (muted()) {
        std::fill_n(left.begin(), left.size(), 0.0f);
        std::fill_n(right.begin(), right.size(), 0.0f);
    }
}

void Tuner::advance_analysis(std::size_t lags) noexcept {
    if (!running_)
        return;
    // Saturates, because process asks for the largest size_t to finish everything and a plain sum
    // would wrap round.
    const std::size_t sum = lags > std::numeric_limits<std::size_t>::max() - next_lag_
                                ? std::numeric_limits<std::size_t>::max()
                                : next_lag_ + lags;
    const std::size_t end = std::min(sum, last_lag_ + 2);
    const float* w = window_.data();
    for (std::size_t tau = next_lag_; tau < end; ++tau) {
        float d = 0.0f;
        for (std::size_t j = 0; j < difference_length; ++j) {
            const float diff = w[j] - w[j + tau];
            d += diff * diff;
        }
        running_sum_ += d;
        // Dividing by the mean of the differences so far makes the curve independent of loudness,
        // so a period shows as a dip well below 1.
        difference_[tau] =
            running_sum_ > 0.0f ? d * static_cast<float>(tau) / running_sum_ : 1.0f;
    }
    if (end < last_lag_ + 2) {
        next_lag_ = end;
        return;
    }
    running_ = false;
    const auto min_lag = static_cast<std::size_t>(std::max(0.0f, std::floor(rate_ / 1400.0f)));
    const auto found = yin_period(difference_, min_lag, last_lag_);
    if (!found) {
        clarity_ = 0.0f;
        return;
    }
    const float f = rate_ / found->period;
    const float previous = frequency_;
    if (previous > 0.0f) {
        const float cents = 1200.0f * std::log2(f / std::max(previous, 1.0f));
        frequency_ = std::fabs(cents) < smoothing_cents
                         ? previous * std::exp2(smoothing_share * cents / 1200.0f)
                         : f;
    } else {
        frequency_ = f;
    }
    clarity_ = found->confidence;
}

std::size_t Tuner::read_meters(std::span<float> out) const noexcept {
    const float values[2] = { frequency_, clarity_ };
    const std::size_t n = std::min<std::size_t>(out.size(), 2);
    std::copy_n(values, n, out.begin());
    return n;
}

} // namespace orvella::dsp
