/*
 * Shapes the attack and sustain of a stereo signal in place, with a gain derived from three
 * envelope followers on one shared detector signal. Where the fast envelope leads the slow one the
 * attack term acts; where the long one hangs above the fast one the sustain term does. Both are
 * natural logarithms, added and turned into one smoothed gain for both channels, with an optional
 * clipper or limiter after it. prepare sets the rate before processing; envelopes and gains carry
 * over between blocks until reset.
 */
#include <orvella/dsp/transient.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

using enum Transient::Param;

constexpr float guard_ceiling = 0.989f;
constexpr float clip_knee = 0.891f;
// The knee's width as the f32 difference, not the decimal 0.098: with it the
// curve approaches 0.989 exactly.
constexpr float clip_width = guard_ceiling - clip_knee;
// 1 - e^-3: the sustain weight stops growing past a measure of 3.
constexpr float sustain_weight_cap = 0.95021296f;
// In natural-log units: 2.5 is a factor of about 12.2, or 21.7 dB, for each of the two terms.
constexpr float max_term = 2.5f;

// The share of the distance to the target that is left after one sample; after `ms` about 37 %
// remains. At 48 kHz, 1 ms gives about 0.979. Zero or less returns 0, so the follower jumps at
// once.
float coefficient(float ms, float rate) noexcept {
    return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate)) : 0.0f;
}

inline void follow(float& e, float d, float attack_k, float release_k) noexcept {
    e = d + (e - d) * (e < d ? attack_k : release_k);
}

// A NaN would stay in the recursive envelopes for good, so it counts as silence here.
inline float magnitude_or_zero(double x) noexcept {
    const float m = std::fabs(static_cast<float>(x));
    return std::isnan(m) ? 0.0f : m;
}

inline float keep_extreme(float current, float candidate) noexcept {
    return std::fabs(candidate) > std::fabs(current) ? candidate : current;
}

inline float to_db(float linear) noexcept {
    return 20.0f * std::log10(std::max(linear, 1e-10f));
}

} // namespace

Transient::Transient() {
    const auto& params = find_descriptor("transient")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    design_sidechain();
}

void Transient::design_sidechain() noexcept {
    const float cutoff = params_[sc_hpf];
    // Up to 21 Hz the detector stays unfiltered.
    sidechain_ = cutoff > 21.0f ? Biquad::design(FilterKind::high_pass, cutoff, 0.707, 0.0, rate_)
                                : Biquad{};
}

void Transient::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    design_sidechain();
    reset();
}

void Transient::set_param(std::size_t index, float value) noexcept {
    if (index >= param_count) {
        return;
    }
    params_[index] = value;
    if (index == sc_hpf) {
        design_sidechain();
    }
}

void Transient::reset() noexcept {
    fast_ = long_ = slow_ = 0.0f;
    gain_ = 1.0f;
    limiter_gain_ = 1.0f;
    sidechain_states_ = {};
}

void Transient::read_meters(std::span<float> out) const noexcept {
    std::copy(meters_.begin(), meters_.begin() + std::min(out.size(), meters_.size()),
              out.begin());
}

void Transient::process(std::span<float> left, std::span<float> right) noexcept {
    const float t = params_[speed];
    const float attack_k = coefficient(0.5f, rate_);
    const float fast_release = coefficient(2.0f * t, rate_);
    const float long_release = coefficient(25.0f * t, rate_);
    const float slow_attack = coefficient(3.0f * t, rate_);
    const float slow_release = coefficient(6.0f * t, rate_);
    const float smoothing = coefficient(1.0f, rate_);
    const float limiter_release = coefficient(50.0f, rate_);
    const float ka = 1.6f * params_[attack] / 100.0f;
    const float ks = 1.6f * params_[sustain] / 100.0f;
    // The dead zone, in natural-log units: at 100 the envelopes must differ by more than a factor
    // of e^1.5, about 4.5, before a term reacts; at 0 any lead counts.
    const float q = 1.5f * params_[sensitivity] / 100.0f;
    const float output_gain = std::pow(10.0f, params_[output] / 20.0f);
    const float m = params_[mix] / 100.0f;
    const bool filtered = !(sidechain_ == Biquad{});
    const double guard = round_half_away(static_cast<double>(params_[clip]));

    float attack_extreme = 0.0f;
    float sustain_extreme = 0.0f;
    float gain_extreme = 0.0f;
    float input_peak = 0.0f;
    float output_peak = 0.0f;
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float x_l = left[i];
        const float x_r = right[i];
        // Unfiltered, the detector takes the samples as they are: the
        // identity section would give the same values but keep a NaN in
        // its state for good.
        const double hp_l = filtered ? sidechain_.step(sidechain_states_[0], x_l) : x_l;
        const double hp_r = filtered ? sidechain_.step(sidechain_states_[1], x_r) : x_r;
        // The louder channel drives both, so the stereo balance holds. The offset of 1e-6 keeps
        // the logarithms below finite in silence.
        const float d = std::max(magnitude_or_zero(hp_l), magnitude_or_zero(hp_r)) + 1e-6f;

        follow(fast_, d, attack_k, fast_release);
        follow(long_, d, attack_k, long_release);
        follow(slow_, d, slow_attack, slow_release);

        const float a = std::max(0.0f, std::log(fast_ / std::max(slow_, 1e-6f)) - q);
        const float s = std::max(0.0f, std::log(long_ / std::max(fast_, 1e-6f)) - q);
        // Fades the shaping out as the level falls: full at -60 dB, half at -65 dB, none at -70
        // dB, so quiet background noise is not pumped up.
        const float gate = std::clamp((to_db(long_) + 70.0f) / 10.0f, 0.0f, 1.0f);
        const float w = s <= 3.0f ? 1.0f - std::exp(-s) : sustain_weight_cap;
        // With attack at 50, ka is 0.8; if fast_ is twice slow_ and there is no dead zone, a is
        // 0.693 and the term 0.55, a gain of about 1.74 at full gate.
        const float attack_term = std::clamp(ka * a, -max_term, max_term) * gate;
        const float sustain_term = std::clamp(1.5f * ks * w, -max_term, max_term) * gate;

        const float target = std::exp(attack_term + sustain_term);
        gain_ = target + (gain_ - target) * smoothing;
        // The wet signal is the input times gain_, so blending dry and wet comes down to one
        // factor.
        const float f = (1.0f - m) + m * gain_;
        float y_l = x_l * f * output_gain;
        float y_r = x_r * f * output_gain;

        if (guard == 1.0) {
            const auto soft = [](float y) {
                const float magnitude = std::fabs(y);
                // Up to the knee the sample passes unchanged. Above it tanh starts with slope 1,
                // so the curve has no kink: 0.989 comes out at about 0.966.
                if (!(magnitude > clip_knee)) {
                    return y;
                }
                return std::copysign(
                    clip_knee + clip_width * std::tanh((magnitude - clip_knee) / clip_width), y);
            };
            y_l = soft(y_l);
            y_r = soft(y_r);
        } else if (guard == 2.0) {
            const float p = std::max(std::fabs(y_l), std::fabs(y_r));
            const float h = p > guard_ceiling ? guard_ceiling / p : 1.0f;
            // The gain drops at once and recovers over 50 ms without rising above h, so the louder
            // channel is held to the ceiling: a peak of 1.978 needs 0.5.
            limiter_gain_ = h < limiter_gain_ ? h : h + (limiter_gain_ - h) * limiter_release;
            y_l *= limiter_gain_;
            y_r *= limiter_gain_;
        }
        left[i] = y_l;
        right[i] = y_r;

        attack_extreme = keep_extreme(attack_extreme, attack_term);
        sustain_extreme = keep_extreme(sustain_extreme, sustain_term);
        gain_extreme = keep_extreme(gain_extreme, std::log(gain_));
        input_peak = std::max({ input_peak, std::fabs(x_l), std::fabs(x_r) });
        output_peak = std::max({ output_peak, std::fabs(y_l), std::fabs(y_r) });
    }
    // An empty block reads 0, 0, 0, -200, -200.
    meters_ = { to_db(std::exp(attack_extreme)), to_db(std::exp(sustain_extreme)),
                to_db(std::exp(gain_extreme)), to_db(input_peak), to_db(output_peak) };
}

} // namespace orvella::dsp
