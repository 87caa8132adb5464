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

float GainWindow::step(std::uint64_t j, std::uint64_t e, float t) noexcept {
    targets_[j] = t;
    // Every queued slot lies within the last e samples, oldest first, so slot
    // j (about to be forgotten) can only be at the head.
    if (count_ > 0 && queue_[head_] == j) {
        head_ = head_ + 1 == e ? 0 : head_ + 1;
        --count_;
    }
    // head_ < e and count_ <= e: a position wraps with one subtraction, which
    // costs a fraction of the division a modulo takes per sample.
    const auto wrap = [e](std::uint64_t at) { return at >= e ? at - e : at; };
    while (count_ > 0) {
        const std::uint64_t newest = wrap(head_ + count_ - 1);
        if (targets_[queue_[newest]] < t) {
            break;
        }
        --count_;
    }
    queue_[wrap(head_ + count_)] = j;
    ++count_;
    const float minimum = targets_[queue_[head_]];

    // A running sum, not a re-summed window: O(1) per sample at any length.
    sum_ += static_cast<double>(minimum) - static_cast<double>(minima_[j]);
    minima_[j] = minimum;
    return static_cast<float>(sum_ / static_cast<double>(e));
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
// Falls at once, recovers exponentially with the coefficient.
inline float follow(float& state, float mean, float coefficient) noexcept {
    state = mean < state ? mean : mean + (state - mean) * coefficient;
    return state;
}
} // namespace

LimiterFrame LimiterCore::process(float left, float right, float target_left, float target_right,
                                  const ReleaseSettings& release) noexcept {
    LimiterFrame out;
    const float mean_left = left_window_.step(position_, window_, target_left);
    const float mean_right = right_window_.step(position_, window_, target_right);
    const float fast_l = follow(fast_left_, mean_left, release.fast);
    const float slow_l = follow(slow_left_, mean_left, release.slow);
    const float fast_r = follow(fast_right_, mean_right, release.fast);
    const float slow_r = follow(slow_right_, mean_right, release.slow);
    out.gain_left = fast_l + (slow_l - fast_l) * release.blend;
    out.gain_right = fast_r + (slow_r - fast_r) * release.blend;

    if (delay_ > 0) {
        out.left = left_line_[delay_position_];
        out.right = right_line_[delay_position_];
        left_line_[delay_position_] = left;
        right_line_[delay_position_] = right;
        delay_position_ = delay_position_ + 1 == delay_ ? 0 : delay_position_ + 1;
    } else {
        out.left = left;
        out.right = right;
    }
    position_ = position_ + 1 == window_ ? 0 : position_ + 1;
    return out;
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
