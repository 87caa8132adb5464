/*
 * Turns down harsh high frequencies when a filtered copy of the mid signal gets louder than a
 * threshold. In process, each frame runs through the detector filter, two envelope followers and a
 * gain computer, and the resulting gain is applied to an optionally delayed signal, either over
 * the full band or just above a crossover. Both channels share one gain, so the stereo image does
 * not shift. update redesigns the filters from the parameters and the rate; times, threshold and
 * modes are read afresh at the start of each process call.
 */
#include <orvella/dsp/deesser.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

using enum Deesser::Param;

constexpr float max_lookahead_ms = 15.0f;

// One-pole factor per sample: 1 ms at 48 kHz gives exp(-1/48), about 0.979. A time of zero returns
// 0, which makes the envelope jump straight to its input and avoids the division.
float coefficient(float ms, float rate) noexcept {
    return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate)) : 0.0f;
}

// Rising with the attack, falling with the release.
inline void follow(float& e, float v, float attack_k, float release_k) noexcept {
    e = v + (e - v) * (e < v ? attack_k : release_k);
}

} // namespace

// Works from a plain parameter list, so a short one is allowed: without a first value the
// frequency is 6500 Hz, and with fewer than six values the high-pass is used.
Biquad Deesser::detector_filter(std::span<const float> params, double rate_hz) noexcept {
    const double f = params.empty() ? 6500.0 : static_cast<double>(params[0]);
    if (params.size() >= 6 && params[5] >= 0.5f) {
        return Biquad::design(FilterKind::band_pass, f, 1.4, 0.0, rate_hz);
    }
    return Biquad::design(FilterKind::high_pass, f, 1.2, 0.0, rate_hz);
}

Deesser::Deesser() {
    const auto& params = find_descriptor("deesser")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    update();
}

void Deesser::update() noexcept {
    detector_ = detector_filter(params_, rate_);
    // The crossover sits below the detector frequency, 4550 Hz for 6500 Hz. process runs each of
    // these Butterworth sections twice, which makes a fourth-order Linkwitz-Riley pair whose bands
    // add up to a flat magnitude.
    const double split_hz = 0.7 * static_cast<double>(params_[frequency]);
    split_low_ =
        Biquad::design(FilterKind::low_pass, split_hz, std::numbers::sqrt2 / 2.0, 0.0, rate_);
    split_high_ =
        Biquad::design(FilterKind::high_pass, split_hz, std::numbers::sqrt2 / 2.0, 0.0, rate_);
}

void Deesser::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    // Room for the longest lookahead even after rounding. At 44.1 kHz, 661.5 truncates to 661 and
    // the line gets 663 slots, so a latency of 662 still fits below the ring size.
    const std::size_t length = static_cast<std::size_t>(0.015 * sample_rate_hz) + 2;
    line_left_.assign(length, 0.0f);
    line_right_.assign(length, 0.0f);
    write_ = 0;
    update();
    detector_state_ = {};
    split_states_ = {};
    detector_envelope_ = 0.0f;
    full_envelope_ = 0.0f;
    gain_db_ = 0.0f;
}

void Deesser::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
        update();
    }
}

// write_ may stay where it is, because a line full of zeros reads the same from any position.
void Deesser::reset() noexcept {
    detector_state_ = {};
    split_states_ = {};
    detector_envelope_ = 0.0f;
    full_envelope_ = 0.0f;
    gain_db_ = 0.0f;
    std::fill(line_left_.begin(), line_left_.end(), 0.0f);
    std::fill(line_right_.begin(), line_right_.end(), 0.0f);
}

std::uint32_t Deesser::latency() const noexcept {
    // The graph builder's formula, in the same f32 order.
    return round_to_u32(static_cast<double>(std::clamp(params_[lookahead], 0.0f, max_lookahead_ms) *
                                            0.001f * rate_));
}

void Deesser::read_meters(std::span<float> out) const noexcept {
    const float values[2] = { gain_reduction_db_, sibilance_db_ };
    std::copy(values, values + std::min<std::size_t>(out.size(), 2), out.begin());
}

void Deesser::process(std::span<float> left, std::span<float> right) noexcept {
    const float attack_k = coefficient(params_[attack], rate_);
    const float release_k = coefficient(params_[release], rate_);
    const float smoothing = std::exp(-1.0f / (0.0003f * rate_));
    // With empty lines the ring counts as 1 and the delay becomes 0, so the loop never indexes
    // them and the modulo stays valid.
    const std::uint64_t ring = std::max<std::uint64_t>(line_left_.size(), 1);
    const std::uint64_t delay = std::min<std::uint64_t>(latency(), ring - 1);
    const float limit_db = params_[range];
    const float threshold_db = params_[threshold];
    const bool wide = params_[mode] >= 0.5f;
    const bool relative_level = params_[relative] >= 0.5f;
    const double listen_rounded = round_half_away(static_cast<double>(params_[listen]));
    const bool trigger = listen_rounded == 1.0;
    const bool delta = listen_rounded == 2.0;

    float level_max = -120.0f;
    float gain_min = 0.0f;
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float x_l = left[i];
        const float x_r = right[i];
        const float mid = (x_l + x_r) * 0.5f;
        const auto y = static_cast<float>(detector_.step(detector_state_, mid));

        follow(detector_envelope_, std::fabs(y), attack_k, release_k);
        follow(full_envelope_, std::fabs(mid), attack_k, release_k);
        // The floors keep log10 away from zero. In silence the level is -200 dB, or -80 dB in
        // relative mode, where the -120 dB floor of the full-band envelope is subtracted.
        float level = 20.0f * std::log10(std::max(detector_envelope_, 1e-10f));
        if (relative_level) {
            level -= 20.0f * std::log10(std::max(full_envelope_, 1e-6f));
        }
        // Each dB over the threshold takes off 0.75 dB, up to the range. A level of -20 dB against
        // a threshold of -30 dB asks for 7.5 dB, and a range of 6 dB holds it at 6.
        const float reduction = std::min(std::max(level - threshold_db, 0.0f) * 0.75f, limit_db);
        // Glides towards -reduction with a 0.3 ms time constant, so that gain steps do not click.
        gain_db_ = -reduction + (gain_db_ + reduction) * smoothing;
        const float j = std::pow(10.0f, gain_db_ / 20.0f);

        // The detector is never delayed: the gain leads the audio.
        float a_l = x_l;
        float a_r = x_r;
        if (delay > 0) {
            // The slot is read before the new sample is stored, and adding ring first keeps the
            // unsigned difference from wrapping below zero.
            const std::uint64_t read = (write_ + ring - delay) % ring;
            a_l = line_left_[read];
            a_r = line_right_[read];
            line_left_[write_] = x_l;
            line_right_[write_] = x_r;
            write_ = write_ + 1 == ring ? 0 : write_ + 1;
        }

        if (trigger) {
            left[i] = y;
            right[i] = y;
        } else if (!wide) {
            float* out[2] = { &left[i], &right[i] };
            const float in[2] = { a_l, a_r };
            for (std::size_t c = 0; c < 2; ++c) {
                // Four states per channel: 0 and 1 belong to the two low-pass passes, 2 and 3 to
                // the high-pass passes. Delta gives the part taken away, high * (1 - j), which
                // added to the normal output restores low + high.
                auto& s = split_states_[c];
                const double x = in[c];
                const double low = split_low_.step(s[1], split_low_.step(s[0], x));
                const double high = split_high_.step(s[3], split_high_.step(s[2], x));
                *out[c] = delta ? static_cast<float>(high * (1.0 - double{ j }))
                                : static_cast<float>(low + high * double{ j });
            }
        } else {
            left[i] = delta ? a_l * (1.0f - j) : a_l * j;
            right[i] = delta ? a_r * (1.0f - j) : a_r * j;
        }
        level_max = std::max(level_max, level);
        gain_min = std::min(gain_min, gain_db_);
    }
    // The meters hold the deepest gain and the highest level of the latest call; a call without
    // frames leaves 0 dB and -120 dB.
    gain_reduction_db_ = gain_min;
    sibilance_db_ = level_max;
}

} // namespace orvella::dsp
