#include <orvella/dsp/limiter_core.hpp>

#include "all_widths.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::dsp {
namespace {
constexpr std::uint64_t k_line_extra = 6;

constexpr float k_no_minimum = std::numeric_limits<float>::infinity();

// Runs of at most this many samples at a time through the passes below.
constexpr std::size_t k_pass = 256;
// sums / length in f32, the quotients in as many lanes as the processor has:
// each lane divides exactly as one scalar division does.
ORVELLA_ALL_WIDTHS(void, divide, (const double* sums, double length, float* out, std::size_t n),
                   (sums, length, out, n)) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(sums[i] / length);
    }
}
} // namespace

GainWindow::GainWindow(std::size_t size)
    : targets_(std::max<std::size_t>(size, 1), 1.0f),
      tail_minima_(std::max<std::size_t>(size, 1) + 1, 1.0f),
      minima_(std::max<std::size_t>(size, 1), 1.0f) {}

void GainWindow::clear(std::uint64_t e) noexcept {
    std::fill(targets_.begin(), targets_.end(), 1.0f);
    std::fill(minima_.begin(), minima_.end(), 1.0f);
    // The run before the first is all targets of 1.
    std::fill(tail_minima_.begin(), tail_minima_.begin() + static_cast<std::ptrdiff_t>(e), 1.0f);
    tail_minima_[e] = k_no_minimum;
    head_minimum_ = k_no_minimum;
    sum_ = static_cast<double>(e);
    unit_run_ = 2 * e;
    tail_at_one_ = true;
}

GainWindow::Steady GainWindow::means(GainWindow& left, GainWindow& right, const float* targets_left,
                                     const float* targets_right, std::size_t n, std::uint64_t j,
                                     std::uint64_t e, float* means_left,
                                     float* means_right) noexcept {
    GainWindow* const windows[2] = { &left, &right };
    const float* const in[2] = { targets_left, targets_right };
    float* const out[2] = { means_left, means_right };
    float* targets[2];
    float* tail[2];
    float* minima[2];
    float head[2];
    double sum[2];
    std::uint64_t unit_run[2];
    bool steady[2] = { true, true };
    for (int c = 0; c < 2; ++c) {
        targets[c] = windows[c]->targets_.data();
        tail[c] = windows[c]->tail_minima_.data();
        minima[c] = windows[c]->minima_.data();
        head[c] = windows[c]->head_minimum_;
        sum[c] = windows[c]->sum_;
        unit_run[c] = windows[c]->unit_run_;
    }
    // With the last 2e - 1 targets at 1, every minimum of the last e
    // windows is 1: the rings already hold what the steps would store, each
    // change of the sum is 1 - 1 = 0, and the mean stays what it was.
    const std::uint64_t settled = 2 * e - 1;
    const double length = static_cast<double>(e);
    for (std::size_t done = 0; done < n;) {
        // Up to the end of the run or of the pass, whichever comes first.
        const std::size_t m = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::min<std::uint64_t>(n - done, k_pass), e - j));
        float minimum[2][k_pass];
        double sums[2][k_pass];
        bool quiet[2];
        for (int c = 0; c < 2; ++c) {
            const float* const t = in[c] + done;
            // The newest targets at 1: a test of all of them first, in
            // vectors, since that is what it comes to nearly always.
            int below = 0;
            for (std::size_t i = 0; i < m; ++i) {
                below |= t[i] != 1.0f ? 1 : 0;
            }
            std::size_t ones = m;
            if (below != 0) {
                ones = 0;
                while (t[m - 1 - ones] == 1.0f) {
                    ++ones;
                }
            }
            quiet[c] = ones == m && unit_run[c] >= settled;
            unit_run[c] = ones == m ? std::min(unit_run[c] + m, 2 * e) : ones;
            steady[c] = steady[c] && quiet[c];
        }
        if (quiet[0] && quiet[1]) {
            for (int c = 0; c < 2; ++c) {
                head[c] = std::min(head[c], 1.0f);
                std::fill(out[c] + done, out[c] + done + m, static_cast<float>(sum[c] / length));
            }
        } else {
            for (int c = 0; c < 2; ++c) {
                std::copy(in[c] + done, in[c] + done + m, targets[c] + j);
            }
            for (std::size_t i = 0; i < m; ++i) {
                for (int c = 0; c < 2; ++c) {
                    head[c] = std::min(head[c], in[c][done + i]);
                    minimum[c][i] = std::min(tail[c][j + i + 1], head[c]);
                }
            }
            // The moving average through a running sum: O(1) a sample at any length.
            for (int c = 0; c < 2; ++c) {
                for (std::size_t i = 0; i < m; ++i) {
                    sums[c][i] =
                        static_cast<double>(minimum[c][i]) - static_cast<double>(minima[c][j + i]);
                    minima[c][j + i] = minimum[c][i];
                }
            }
            for (std::size_t i = 0; i < m; ++i) {
                for (int c = 0; c < 2; ++c) {
                    sum[c] += sums[c][i];
                    sums[c][i] = sum[c];
                }
            }
            for (int c = 0; c < 2; ++c) {
                divide(sums[c], length, out[c] + done, m);
            }
        }
        j += m;
        done += m;
        if (j == e) {
            // The run is complete: its tails become the next run's, all 1
            // when every target of the run was.
            for (int c = 0; c < 2; ++c) {
                bool& at_one = windows[c]->tail_at_one_;
                if (unit_run[c] >= e) {
                    if (!at_one) {
                        std::fill(tail[c], tail[c] + e, 1.0f);
                        at_one = true;
                    }
                } else {
                    float tail_minimum = k_no_minimum;
                    for (std::uint64_t k = e; k-- > 0;) {
                        tail_minimum = std::min(tail_minimum, targets[c][k]);
                        tail[c][k] = tail_minimum;
                    }
                    at_one = false;
                }
            }
            head[0] = head[1] = k_no_minimum;
            j = 0;
        }
    }
    for (int c = 0; c < 2; ++c) {
        windows[c]->head_minimum_ = head[c];
        windows[c]->sum_ = sum[c];
        windows[c]->unit_run_ = unit_run[c];
    }
    return { steady[0], steady[1] };
}

namespace {

// One channel's delay line over n samples in place, from position `at`.
void delay_through(float* line, std::uint64_t length, std::uint64_t at, float* x,
                   std::size_t n) noexcept {
    for (std::size_t done = 0; done < n;) {
        const std::size_t m =
            static_cast<std::size_t>(std::min<std::uint64_t>(n - done, length - at));
        float* const span = x + done;
        float* const slot = line + at;
        for (std::size_t i = 0; i < m; ++i) {
            const float out = slot[i];
            slot[i] = span[i];
            span[i] = out;
        }
        at = at + m == length ? 0 : at + m;
        done += m;
    }
}
} // namespace

GainWindow::Steady LimiterCore::means_in_place(float* target_left, float* target_right, std::size_t n) noexcept {
    const GainWindow::Steady steady =
        GainWindow::means(left_window_, right_window_, target_left, target_right, n, position_, window_,
                          target_left, target_right);
    position_ = (position_ + n) % window_;
    return steady;
}

void LimiterCore::delay(float* left, float* right, std::size_t n) noexcept {
    if (delay_ == 0) {
        return; // the samples pass unchanged
    }
    delay_through(left_line_.data(), delay_, delay_position_, left, n);
    delay_through(right_line_.data(), delay_, delay_position_, right, n);
    delay_position_ = (delay_position_ + n) % delay_;
}

void LimiterCore::window_means(float* left, float* right, float* target_left, float* target_right,
                               std::size_t n) noexcept {
    (void)means_in_place(target_left, target_right, n);
    delay(left, right, n);
}

void LimiterCore::process_block(float* left, float* right, float* target_left, float* target_right,
                                std::size_t n, const ReleaseSettings& release) noexcept {
    float fast_l = fast_left_, slow_l = slow_left_, fast_r = fast_right_, slow_r = slow_right_;
    const float fast = release.fast, slow = release.slow, blend = release.blend;
    for (std::size_t done = 0; done < n; done += k_pass) {
        const std::size_t m = std::min(k_pass, n - done);
        float* const tl = target_left + done;
        float* const tr = target_right + done;
        const GainWindow::Steady steady = means_in_place(tl, tr, m);
        if (steady.left && steady.right && m > 0) {
            // One mean per channel for the whole pass: followers that one
            // step leaves where they are stay there, and so does the gain.
            float f_l = fast_l, s_l = slow_l, f_r = fast_r, s_r = slow_r;
            follow(f_l, tl[0], fast);
            follow(s_l, tl[0], slow);
            follow(f_r, tr[0], fast);
            follow(s_r, tr[0], slow);
            if (f_l == fast_l && s_l == slow_l && f_r == fast_r && s_r == slow_r) {
                std::fill(tl, tl + m, gain(f_l, s_l, blend));
                std::fill(tr, tr + m, gain(f_r, s_r, blend));
                continue;
            }
        }
        // Both channels' followers in one loop: their chains of dependent
        // steps overlap instead of following one another.
        if (blend == 0.0f) {
            // F + (S - F) * 0 is F (both are finite): the slow followers
            // only carry on.
            for (std::size_t i = 0; i < m; ++i) {
                const float mean_l = tl[i], mean_r = tr[i];
                tl[i] = follow(fast_l, mean_l, fast);
                tr[i] = follow(fast_r, mean_r, fast);
                follow(slow_l, mean_l, slow);
                follow(slow_r, mean_r, slow);
            }
        } else {
            for (std::size_t i = 0; i < m; ++i) {
                const float fl = follow(fast_l, tl[i], fast);
                const float sl = follow(slow_l, tl[i], slow);
                const float fr = follow(fast_r, tr[i], fast);
                const float sr = follow(slow_r, tr[i], slow);
                tl[i] = gain(fl, sl, blend);
                tr[i] = gain(fr, sr, blend);
            }
        }
    }
    fast_left_ = fast_l;
    slow_left_ = slow_l;
    fast_right_ = fast_r;
    slow_right_ = slow_r;
    delay(left, right, n);
}

LimiterCore::LimiterCore(std::size_t size)
    : size_(std::max<std::size_t>(size, 1)), left_window_(size_), right_window_(size_),
      left_line_(size_ + k_line_extra, 0.0f), right_line_(size_ + k_line_extra, 0.0f) {
    configure(1, 0);
}

std::uint64_t LimiterCore::delay_for(std::uint64_t size, std::uint64_t window,
                                     std::uint64_t extra_delay) noexcept {
    const std::uint64_t e = std::clamp<std::uint64_t>(window, 1, std::max<std::uint64_t>(size, 1));
    const std::uint64_t line = std::max<std::uint64_t>(size, 1) + k_line_extra;
    // Saturating: an absurd extra delay is held at the line length.
    const std::uint64_t wanted = extra_delay > line ? line : extra_delay + e - 1;
    return std::min(wanted, line);
}

void LimiterCore::configure(std::uint64_t window, std::uint64_t extra_delay) noexcept {
    window_ = std::clamp<std::uint64_t>(window, 1, size_);
    extra_delay_ = extra_delay;
    delay_ = delay_for(size_, window_, extra_delay_);
    left_window_.clear(window_);
    right_window_.clear(window_);
    std::fill(left_line_.begin(), left_line_.end(), 0.0f);
    std::fill(right_line_.begin(), right_line_.end(), 0.0f);
    position_ = 0;
    delay_position_ = 0;
    fast_left_ = fast_right_ = slow_left_ = slow_right_ = 1.0f;
}

namespace {
inline float to_db(float linear) noexcept {
    return 20.0f * std::log10(std::max(linear, 1e-10f));
}
} // namespace

void limiter_meters(std::span<float> out, const LoudnessMeter& input, const LoudnessMeter& output,
                    float running, float held) noexcept {
    const float reduction = std::isnan(held) ? running : std::max(running, held);
    const float output_left = output.sample_peak_db(0);
    const float output_right = output.sample_peak_db(1);
    const float values[10] = {
        to_db(1.0f - reduction),
        std::max(output_left, output_right),
        input.sample_peak_db(0),
        input.sample_peak_db(1),
        output_left,
        output_right,
        input.short_term(),
        output.short_term(),
        output.integrated(),
        output.true_peak_db(),
    };
    const std::size_t n = std::min<std::size_t>(out.size(), 10);
    std::copy(values, values + n, out.begin());
}

} // namespace orvella::dsp
