#include "limiter_stage.hpp"

#include <orvella/dsp/maximizer.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp::detail {
namespace {

std::uint32_t meter_window_for(std::uint32_t rate_hz) {
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(rate_hz * 40ull / 1000ull), 1u);
}

LoudnessMeter input_meter_for(std::uint32_t rate_hz) {
    return LoudnessMeter(rate_hz, LoudnessMeter::TruePeakReading::not_kept);
}

// The largest gain that keeps a peak at the ceiling.
inline float target_for(float peak, float ceiling) noexcept {
    return peak > ceiling ? ceiling / peak : 1.0f;
}

} // namespace

float next_compare_gain(float gain, float input_lufs, float output_lufs) noexcept {
    if (!(input_lufs > -70.0f && output_lufs > -70.0f)) {
        return gain;
    }
    const float difference_db = std::clamp(output_lufs - input_lufs, -24.0f, 24.0f);
    return gain + (std::pow(10.0f, difference_db / 20.0f) - gain) * 0.2f;
}

float release_coefficient(float ms, float rate) noexcept {
    return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate)) : 0.0f;
}

LimiterStage::LimiterStage(std::size_t core_size, std::uint32_t rate_hz)
    : core_(core_size), meter_window_(meter_window_for(rate_hz)), input_meter_(input_meter_for(rate_hz)),
      output_meter_(rate_hz), blank_input_meter_(input_meter_), blank_meter_(rate_hz),
      rate_(static_cast<float>(rate_hz)) {}

void LimiterStage::prepare(std::size_t core_size, std::uint32_t rate_hz) {
    rate_ = static_cast<float>(rate_hz);
    core_ = LimiterCore(core_size);
    blank_input_meter_ = input_meter_for(rate_hz);
    blank_meter_ = LoudnessMeter(rate_hz);
    input_meter_ = blank_input_meter_;
    output_meter_ = blank_meter_;
    meter_window_ = meter_window_for(rate_hz);
    running_reduction_ = 0.0f;
    held_reduction_ = 0.0f;
    meter_count_ = 0;
    true_peak_.reset();
}

void LimiterStage::configure(std::uint64_t window, std::uint64_t extra_delay) noexcept {
    core_.configure(window, extra_delay);
    true_peak_.reset();
}

void LimiterStage::clear() noexcept {
    core_.clear();
    true_peak_.reset();
    running_reduction_ = 0.0f;
    held_reduction_ = 0.0f;
    meter_count_ = 0;
    input_meter_ = blank_input_meter_;
    output_meter_ = blank_meter_;
}

void LimiterStage::process(std::span<float> left, std::span<float> right,
                           const LimiterStageSettings& s) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const float old_gain = compare_gain_;
    const float new_gain =
        next_compare_gain(old_gain, input_meter_.short_term(), output_meter_.short_term());
    compare_gain_ = new_gain;
    const float a = s.input_gain;
    const float c = s.ceiling;
    const float k = s.clip_amount;
    const auto clip = [k, c](float x) { return k != 0.0f ? maximizer_soft_clip(x, k, c) : x; };

    // A chunk at a time, each step over the whole chunk: a loop that keeps
    // only its own running values is one the compiler holds in registers.
    constexpr std::size_t chunk = 256;
    float in_l[chunk], in_r[chunk], x_l[chunk], x_r[chunk], g_l[chunk], g_r[chunk];
    float running = running_reduction_;
    float held = held_reduction_;
    std::uint32_t count = meter_count_;
    for (std::size_t done = 0; done < n; done += chunk) {
        const std::size_t m = std::min(chunk, n - done);
        float* const out_l = left.data() + done;
        float* const out_r = right.data() + done;
        std::copy(out_l, out_l + m, in_l);
        std::copy(out_r, out_r + m, in_r);
        for (std::size_t i = 0; i < m; ++i) {
            x_l[i] = a * in_l[i];
            x_r[i] = a * in_r[i];
        }
        for (std::size_t i = 0; i < m; ++i) {
            const float detect_l = clip(x_l[i]);
            const float detect_r = clip(x_r[i]);
            float peak_l = std::fabs(detect_l);
            float peak_r = std::fabs(detect_r);
            if (s.true_peak) {
                const StereoPeak peak = true_peak_.push(detect_l, detect_r);
                peak_l = peak.left;
                peak_r = peak.right;
            }
            float target_l = target_for(peak_l, c);
            float target_r = target_for(peak_r, c);
            const float lower = std::min(target_l, target_r);
            g_l[i] = target_l + (lower - target_l) * s.link;
            g_r[i] = target_r + (lower - target_r) * s.link;
        }

        // The core gets the unclipped signal: only the detection copy was shaped.
        core_.process_block(x_l, x_r, g_l, g_r, m, s.release);

        for (std::size_t i = 0; i < m; ++i) {
            running = std::max(running, 1.0f - std::min(g_l[i], g_r[i]));
            if (++count >= meter_window_) {
                held = running;
                running = 0.0f;
                count = 0;
            }
        }
        for (std::size_t i = 0; i < m; ++i) {
            // The last safety: whatever the gain, no sample passes the ceiling.
            const float y_l = std::clamp(g_l[i] * clip(x_l[i]), -c, c);
            const float y_r = std::clamp(g_r[i] * clip(x_r[i]), -c, c);
            const float o_l = s.audition ? (x_l[i] - y_l) * s.unity : y_l * s.unity;
            const float o_r = s.audition ? (x_r[i] - y_r) * s.unity : y_r * s.unity;
            if (s.compare) {
                output_meter_.push(o_l, o_r);
                const float ramp = old_gain + static_cast<float>(done + i) * (new_gain - old_gain) /
                                                  static_cast<float>(n);
                out_l[i] = x_l[i] * ramp / a;
                out_r[i] = x_r[i] * ramp / a;
            } else {
                out_l[i] = o_l;
                out_r[i] = o_r;
            }
        }
        // The meters read whole chunks exactly as frame by frame, in a
        // fraction of the time, both at once where the output is what was
        // written (the comparison writes something else, so it feeds frames).
        const std::span<const float> input_l(in_l, m), input_r(in_r, m);
        if (s.compare) {
            input_meter_.push_block(input_l, input_r);
        } else {
            LoudnessMeter::push_blocks(input_meter_, input_l, input_r, output_meter_,
                                       std::span<const float>(out_l, m), std::span<const float>(out_r, m));
        }
    }
    running_reduction_ = running;
    held_reduction_ = held;
    meter_count_ = count;
}

void LimiterStage::read_meters(std::span<float> out) const noexcept {
    limiter_meters(out, input_meter_, output_meter_, running_reduction_, held_reduction_);
}

} // namespace orvella::dsp::detail
