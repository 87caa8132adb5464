#include <orvella/dsp/limiter_core.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {
constexpr std::uint64_t k_line_extra = 6;
} // namespace

GainWindow::GainWindow(std::size_t size)
    : targets_(std::max<std::size_t>(size, 1), 1.0f),
      queue_(std::max<std::size_t>(size, 1), 0),
      minima_(std::max<std::size_t>(size, 1), 1.0f) {}

void GainWindow::clear(std::uint64_t e) noexcept {
    std::fill(targets_.begin(), targets_.end(), 1.0f);
    std::fill(minima_.begin(), minima_.end(), 1.0f);
    head_ = 0;
    count_ = 0;
    sum_ = static_cast<double>(e);
}

void GainWindow::run(std::uint64_t j, std::uint64_t e, float* values, std::size_t n) noexcept {
    // Locals, not members: the stores into the rings could otherwise be
    // taken to change them, and every sample would reload them.
    float* const targets = targets_.data();
    float* const minima = minima_.data();
    std::uint64_t* const queue = queue_.data();
    std::uint64_t head = head_;
    std::uint64_t count = count_;
    double sum = sum_;
    // head < e and count <= e: a position wraps with one subtraction, which
    // costs a fraction of the division a modulo takes per sample.
    const auto wrap = [e](std::uint64_t at) { return at >= e ? at - e : at; };
    for (std::size_t i = 0; i < n; ++i) {
        const float t = values[i];
        targets[j] = t;
        // Every queued slot lies within the last e samples, oldest first, so
        // slot j (about to be forgotten) can only be at the head.
        if (count > 0 && queue[head] == j) {
            head = head + 1 == e ? 0 : head + 1;
            --count;
        }
        while (count > 0) {
            const std::uint64_t newest = wrap(head + count - 1);
            if (targets[queue[newest]] < t) {
                break;
            }
            --count;
        }
        queue[wrap(head + count)] = j;
        ++count;
        const float minimum = targets[queue[head]];

        // A running sum, not a re-summed window: O(1) per sample at any length.
        sum += static_cast<double>(minimum) - static_cast<double>(minima[j]);
        minima[j] = minimum;
        values[i] = static_cast<float>(sum / static_cast<double>(e));
        j = j + 1 == e ? 0 : j + 1;
    }
    head_ = head;
    count_ = count;
    sum_ = sum;
}

namespace {
// Falls at once, recovers exponentially with the coefficient.
inline float follow(float& state, float mean, float coefficient) noexcept {
    state = mean < state ? mean : mean + (state - mean) * coefficient;
    return state;
}
} // namespace

void LimiterCore::process_block(float* left, float* right, float* target_left, float* target_right,
                                std::size_t n, const ReleaseSettings& release) noexcept {
    left_window_.run(position_, window_, target_left, n);
    right_window_.run(position_, window_, target_right, n);
    position_ = (position_ + n % window_) % window_;

    float fast_l = fast_left_, slow_l = slow_left_, fast_r = fast_right_, slow_r = slow_right_;
    for (std::size_t i = 0; i < n; ++i) {
        const float fl = follow(fast_l, target_left[i], release.fast);
        const float sl = follow(slow_l, target_left[i], release.slow);
        const float fr = follow(fast_r, target_right[i], release.fast);
        const float sr = follow(slow_r, target_right[i], release.slow);
        target_left[i] = fl + (sl - fl) * release.blend;
        target_right[i] = fr + (sr - fr) * release.blend;
    }
    fast_left_ = fast_l;
    slow_left_ = slow_l;
    fast_right_ = fast_r;
    slow_right_ = slow_r;

    if (delay_ == 0) {
        return; // the samples pass unchanged
    }
    float* const line_l = left_line_.data();
    float* const line_r = right_line_.data();
    std::uint64_t at = delay_position_;
    for (std::size_t i = 0; i < n; ++i) {
        const float l = line_l[at];
        const float r = line_r[at];
        line_l[at] = left[i];
        line_r[at] = right[i];
        left[i] = l;
        right[i] = r;
        at = at + 1 == delay_ ? 0 : at + 1;
    }
    delay_position_ = at;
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
