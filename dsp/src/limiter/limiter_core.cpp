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

namespace {
// Falls at once, recovers exponentially with the coefficient.
inline float follow(float& state, float mean, float coefficient) noexcept {
    state = mean < state ? mean : mean + (state - mean) * coefficient;
    return state;
}
} // namespace

void LimiterCore::process_block(float* left, float* right, float* target_left, float* target_right,
                                std::size_t n, const ReleaseSettings& release) noexcept {
    // Both channels' windows and followers in one loop: their chains of
    // dependent steps overlap instead of following one another.
    GainWindow::Pass window_l(left_window_, window_);
    GainWindow::Pass window_r(right_window_, window_);
    const std::uint64_t e = window_;
    std::uint64_t j = position_;
    float fast_l = fast_left_, slow_l = slow_left_, fast_r = fast_right_, slow_r = slow_right_;
    for (std::size_t i = 0; i < n; ++i) {
        const float mean_l = window_l.step(j, target_left[i]);
        const float mean_r = window_r.step(j, target_right[i]);
        j = j + 1 == e ? 0 : j + 1;
        const float fl = follow(fast_l, mean_l, release.fast);
        const float sl = follow(slow_l, mean_l, release.slow);
        const float fr = follow(fast_r, mean_r, release.fast);
        const float sr = follow(slow_r, mean_r, release.slow);
        target_left[i] = fl + (sl - fl) * release.blend;
        target_right[i] = fr + (sr - fr) * release.blend;
    }
    window_l.finish(left_window_);
    window_r.finish(right_window_);
    position_ = j;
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
