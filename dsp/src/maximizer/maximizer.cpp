/*
 * Translates a small set of user parameters into limiter settings and leaves the audio work, the
 * meters and the delay to one owned LimiterStage. Parameters are only stored when set; process
 * reads them afresh for each block, so a change takes effect at the next block. The lookahead
 * window follows the sample rate and is set up in the constructor and again in prepare.
 */
#include <orvella/dsp/maximizer.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "limiter/limiter_stage.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

using enum Maximizer::Param;

constexpr std::uint64_t k_true_peak_delay = 6; // the detector reports 6 samples late

struct Style {
    float release_factor;
    float blend;
    float clip_amount;
};

constexpr std::array<Style, 3> k_styles{ {
    { 1.0f, 0.5f, 0.0f }, // Transparent
    { 0.5f, 0.3f, 0.3f }, // Punchy
    { 0.3f, 0.0f, 0.7f }, // Loud
} };

std::size_t style_index(float value) noexcept {
    const double r = round_half_away(static_cast<double>(value));
    // The negated test also catches NaN, which would otherwise reach the integer cast.
    if (!(r > 0.0)) {
        return 0; // negatives and NaN
    }
    return r >= 2.0 ? 2 : static_cast<std::size_t>(r);
}

bool on(float value) noexcept {
    return value >= 0.5f;
}

} // namespace

float maximizer_soft_clip(float x, float amount, float ceiling) noexcept {
    if (amount == 0.0f) {
        return x;
    }
    // The knee drops as amount grows: 0.7 puts it at 0.825 of the ceiling. Magnitudes up to the
    // knee, and NaN, return unchanged.
    const float knee = (1.0f - 0.25f * amount) * ceiling;
    const float width = std::max(2.0f * ceiling - knee, 0.000001f);
    const float magnitude = std::fabs(x);
    if (!(magnitude > knee)) {
        return x;
    }
    return std::copysign(knee + 0.5f * width * std::tanh((magnitude - knee) / width), x);
}

std::uint32_t maximizer_lookahead_samples(std::uint32_t rate_hz) noexcept {
    // 1.5 ms, truncated: 44100 Hz gives 66 samples. Very low rates still get a window of 2.
    const auto samples = static_cast<std::uint32_t>(0.0015 * rate_hz);
    return samples < 3 ? 2 : samples;
}

Maximizer::Maximizer()
    : stage_(std::make_unique<detail::LimiterStage>(maximizer_lookahead_samples(48000), 48000)) {
    const auto& params = find_descriptor("maximizer")->params;
    // Relies on the descriptor listing its parameters in the order of Param.
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    stage_->configure(maximizer_lookahead_samples(48000), k_true_peak_delay);
}

Maximizer::~Maximizer() = default;

void Maximizer::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    const std::uint32_t window = maximizer_lookahead_samples(sample_rate_hz);
    stage_->prepare(window, sample_rate_hz);
    stage_->configure(window, k_true_peak_delay);
}

void Maximizer::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
    }
}

void Maximizer::process(std::span<float> left, std::span<float> right) noexcept {
    const Style& st = k_styles[style_index(params_[style])];
    const float rate = stage_->rate();
    // The style scales the release time: 100 ms under Punchy becomes 50 ms, or 2400 samples at 48
    // kHz.
    const float t = params_[release] * st.release_factor;
    detail::LimiterStageSettings s;
    s.input_gain = std::pow(10.0f, params_[gain] / 20.0f);
    s.ceiling = std::pow(10.0f, params_[ceiling] / 20.0f);
    // A zero time gets coefficient 0 here, since the formula would divide by zero. The slow
    // release below runs eight times as long.
    s.release.fast = t > 0.0f ? std::exp(-1.0f / (0.001f * t * rate)) : 0.0f;
    s.release.slow = detail::release_coefficient(8.0f * t, rate);
    s.release.blend = st.blend;
    s.link = params_[link] / 100.0f;
    // The reciprocal of the input gain, so the two multiply to 1; 6 dB of gain gives about 0.5.
    s.unity = on(params_[unity]) ? 1.0f / s.input_gain : 1.0f;
    s.clip_amount = st.clip_amount;
    s.true_peak = true;
    s.audition = on(params_[audition]);
    s.compare = on(params_[compare]);
    stage_->process(left, right, s);
}

void Maximizer::reset() noexcept {
    stage_->clear();
}

std::uint32_t Maximizer::latency() const noexcept {
    return static_cast<std::uint32_t>(stage_->core().delay());
}

void Maximizer::read_meters(std::span<float> out) const noexcept {
    stage_->read_meters(out);
}

float Maximizer::compare_gain() const noexcept {
    return stage_->compare_gain();
}

} // namespace orvella::dsp
