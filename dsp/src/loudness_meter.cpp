#include "orvella/dsp/loudness_meter.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {

namespace {

// The analogue design of BS.1770's K-weighting; at 48 kHz it reproduces the
// published coefficients, and every other rate gets the same curve.
constexpr double shelf_k_numerator = 5284.078578647628; // pi * 1681.97 Hz
constexpr double shelf_q = 0.7071752369554196;
constexpr double shelf_vh = 1.5848647011308556;
constexpr double shelf_vb = 1.2587209302325617;
constexpr double high_pass_k_numerator = 119.8061151453059; // pi * 38.14 Hz
constexpr double high_pass_q = 0.5003270373238773;

constexpr double lufs_offset = -0.691;
constexpr double absolute_gate_lufs = -70.0;
constexpr double relative_gate_lu = -10.0;

float energy_to_lufs(double mean) noexcept {
    if (!(mean > 0.0))
        return LoudnessMeter::silence_lufs;
    const auto lufs = static_cast<float>(10.0 * std::log10(mean) + lufs_offset);
    return std::fmax(lufs, LoudnessMeter::silence_lufs);
}

float linear_to_db(float x) noexcept {
    return 20.0f * std::log10(std::fmax(x, 1e-10f));
}

} // namespace

LoudnessMeter::LoudnessMeter(std::uint32_t rate_hz) noexcept {
    const double fs = rate_hz > 0 ? static_cast<double>(rate_hz) : 1.0;
    for (auto& w : weighting_) {
        {
            const double k = std::tan(shelf_k_numerator / fs);
            const double a0 = 1.0 + k / shelf_q + k * k;
            w.shelf.b0 = (shelf_vh + shelf_vb * k / shelf_q + k * k) / a0;
            w.shelf.b1 = 2.0 * (k * k - shelf_vh) / a0;
            w.shelf.b2 = (shelf_vh - shelf_vb * k / shelf_q + k * k) / a0;
            w.shelf.a1 = 2.0 * (k * k - 1.0) / a0;
            w.shelf.a2 = (1.0 - k / shelf_q + k * k) / a0;
        }
        {
            const double k = std::tan(high_pass_k_numerator / fs);
            const double a0 = 1.0 + k / high_pass_q + k * k;
            w.high_pass.b0 = 1.0;
            w.high_pass.b1 = -2.0;
            w.high_pass.b2 = 1.0;
            w.high_pass.a1 = 2.0 * (k * k - 1.0) / a0;
            w.high_pass.a2 = (1.0 - k / high_pass_q + k * k) / a0;
        }
    }
    block_length_ = std::max<std::uint32_t>(1, rate_hz / 10);
    // The hold period is computed in single precision, as the meters of
    // earlier builds did; truncation keeps 1920 frames at 48 kHz.
    const float hold = static_cast<float>(rate_hz) * 40.0f / 1000.0f;
    hold_frames_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(hold));
}

void LoudnessMeter::hold_peak(PeakHold& peak, float x) noexcept {
    // A comparison rather than fmax, which is a library call without
    // fast-math; a NaN is ignored all the same.
    const float magnitude = std::fabs(x);
    peak.running = magnitude > peak.running ? magnitude : peak.running;
    if (++peak.counter == hold_frames_) {
        peak.held = peak.running;
        peak.running = 0.0f;
        peak.counter = 0;
    }
}

void LoudnessMeter::push(float left, float right) noexcept {
    if (!std::isfinite(left))
        left = 0.0f;
    if (!std::isfinite(right))
        right = 0.0f;
    const StereoPeak tp = true_peak_.push(left, right);
    const float frame_peak = tp.left > tp.right ? tp.left : tp.right;
    largest_true_peak_ = frame_peak > largest_true_peak_ ? frame_peak : largest_true_peak_;

    hold_peak(peaks_[0], left);
    const double wl = weighting_[0].step(static_cast<double>(left));
    block_sum_ += wl * wl;
    hold_peak(peaks_[1], right);
    const double wr = weighting_[1].step(static_cast<double>(right));
    block_sum_ += wr * wr;

    if (++block_count_ == block_length_)
        close_block();
}

// The same arithmetic as `push` frame by frame, rearranged per pass: the true
// peak runs across frames in whole vectors, the peaks take the maximum of each
// hold window's part at once (a maximum does not depend on the order), and
// the filter states and the block sum live in locals, the two channels' filter
// chains overlapping. Every sum is still formed in the same order, so the
// readings are identical to pushing one frame at a time.
void LoudnessMeter::push_block(std::span<const float> left,
                               std::span<const float> right) noexcept {
    constexpr std::size_t pass = 256;
    float l[pass], r[pass];
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t done = 0; done < n;) {
        // A pass never crosses the end of an energy block.
        const std::size_t m = std::min({ pass, n - done,
                                         static_cast<std::size_t>(block_length_ - block_count_) });
        for (std::size_t i = 0; i < m; ++i) {
            const float x = left[done + i], y = right[done + i];
            l[i] = std::isfinite(x) ? x : 0.0f;
            r[i] = std::isfinite(y) ? y : 0.0f;
        }
        const float tp = true_peak_.push_block(l, r, m);
        largest_true_peak_ = tp > largest_true_peak_ ? tp : largest_true_peak_;
        hold_peaks(peaks_[0], l, m);
        hold_peaks(peaks_[1], r, m);

        KWeighting& wl = weighting_[0];
        KWeighting& wr = weighting_[1];
        BiquadState sl = wl.shelf_state, hl = wl.high_pass_state;
        BiquadState sr = wr.shelf_state, hr = wr.high_pass_state;
        double sum = block_sum_;
        for (std::size_t i = 0; i < m; ++i) {
            const double yl = wl.high_pass.step(hl, wl.shelf.step(sl, static_cast<double>(l[i])));
            const double yr = wr.high_pass.step(hr, wr.shelf.step(sr, static_cast<double>(r[i])));
            sum += yl * yl;
            sum += yr * yr;
        }
        wl.shelf_state = sl;
        wl.high_pass_state = hl;
        wr.shelf_state = sr;
        wr.high_pass_state = hr;
        block_sum_ = sum;
        block_count_ += static_cast<std::uint32_t>(m);
        if (block_count_ == block_length_)
            close_block();
        done += m;
    }
}

void LoudnessMeter::hold_peaks(PeakHold& peak, const float* x, std::size_t frames) noexcept {
    for (std::size_t done = 0; done < frames;) {
        const std::size_t m = std::min<std::size_t>(frames - done, hold_frames_ - peak.counter);
        float running = peak.running;
        for (std::size_t i = 0; i < m; ++i) {
            const float magnitude = std::fabs(x[done + i]);
            running = magnitude > running ? magnitude : running;
        }
        peak.running = running;
        peak.counter += static_cast<std::uint32_t>(m);
        if (peak.counter == hold_frames_) {
            peak.held = peak.running;
            peak.running = 0.0f;
            peak.counter = 0;
        }
        done += m;
    }
}

void LoudnessMeter::reset_keeping_held_peaks() noexcept {
    for (auto& w : weighting_) {
        w.shelf_state = {};
        w.high_pass_state = {};
    }
    block_sum_ = 0.0;
    block_count_ = 0;
    ring_.fill(0.0);
    ring_write_ = 0;
    ring_filled_ = 0;
    bin_energy_.fill(0.0);
    bin_count_.fill(0);
    for (auto& p : peaks_) {
        p.running = 0.0f;
        p.counter = 0;
    }
    true_peak_.reset();
    largest_true_peak_ = 0.0f;
}

void LoudnessMeter::close_block() noexcept {
    ring_[ring_write_] = block_sum_ / block_count_;
    ring_write_ = (ring_write_ + 1) % ring_blocks;
    ring_filled_ = std::min(ring_filled_ + 1, ring_blocks);

    // Gating blocks are 400 ms long with 75 % overlap: the four newest
    // 100 ms blocks, the first once four blocks have closed.
    if (ring_filled_ >= 4) {
        double sum = 0.0;
        for (int i = 1; i <= 4; ++i)
            sum += ring_[(ring_write_ + ring_blocks - i) % ring_blocks];
        const double mean = sum / 4.0;
        if (mean > 0.0) {
            const double lufs = 10.0 * std::log10(mean) + lufs_offset;
            if (lufs > absolute_gate_lufs) {
                const double index = std::floor((lufs - absolute_gate_lufs) * 10.0);
                const int bin = index >= gate_bins - 1 ? gate_bins - 1 : static_cast<int>(index);
                bin_count_[bin] += 1;
                bin_energy_[bin] += mean;
            }
        }
    }
    block_sum_ = 0.0;
    block_count_ = 0;
}

float LoudnessMeter::momentary() const noexcept {
    const int n = std::min(ring_filled_, 4);
    if (n == 0)
        return silence_lufs;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += ring_[(ring_write_ + ring_blocks - i) % ring_blocks];
    return energy_to_lufs(sum / n);
}

float LoudnessMeter::short_term() const noexcept {
    if (ring_filled_ == 0)
        return silence_lufs;
    double sum = 0.0; // unfilled entries are zero
    for (double e : ring_)
        sum += e;
    return energy_to_lufs(sum / ring_filled_);
}

float LoudnessMeter::integrated() const noexcept {
    std::uint64_t count = 0;
    double energy = 0.0;
    for (int i = 0; i < gate_bins; ++i) {
        count += bin_count_[i];
        energy += bin_energy_[i];
    }
    if (count == 0)
        return silence_lufs;
    int start = 0;
    const double mean = energy / static_cast<double>(count);
    if (mean > 0.0) {
        const double gate = 10.0 * std::log10(mean) + lufs_offset + relative_gate_lu;
        const double index = std::floor(std::max(0.0, (gate - absolute_gate_lufs) * 10.0));
        start = index >= gate_bins - 1 ? gate_bins - 1 : static_cast<int>(index);
    }
    std::uint64_t kept_count = 0;
    double kept_energy = 0.0;
    for (int i = start; i < gate_bins; ++i) {
        kept_count += bin_count_[i];
        kept_energy += bin_energy_[i];
    }
    if (kept_count == 0)
        return silence_lufs;
    return energy_to_lufs(kept_energy / static_cast<double>(kept_count));
}

float LoudnessMeter::sample_peak_db(int channel) const noexcept {
    if (channel < 0 || channel > 1)
        return silence_db;
    const PeakHold& p = peaks_[channel];
    return linear_to_db(std::fmax(p.held, p.running));
}

float LoudnessMeter::true_peak_db() const noexcept {
    return linear_to_db(largest_true_peak_);
}

} // namespace orvella::dsp
