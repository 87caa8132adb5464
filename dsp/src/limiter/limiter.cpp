/*
 * Turns stored parameters into the settings of a limiter stage that does the audio work. set_param
 * only stores a value; process converts the values afresh for each block. The look-ahead window
 * and the true-peak delay go through apply_lookahead, which reconfigures the stage when either
 * changes. The stage starts out at 48 kHz, so prepare must come first for another rate.
 */
#include <orvella/dsp/limiter.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "limiter_stage.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

using enum Limiter::Param;

constexpr std::uint64_t k_true_peak_delay = 6; // the detector reports 6 samples late

// 5 ms of samples, the longest look-ahead that limiter_lookahead_samples allows, cut to a whole
// number: 220 at 44.1 kHz.
std::size_t core_size_for(std::uint32_t rate_hz) {
    return std::max<std::size_t>(static_cast<std::size_t>(0.005 * rate_hz), 1);
}

bool on(float value) noexcept {
    return value >= 0.5f;
}

} // namespace

std::uint32_t limiter_lookahead_samples(float lookahead_ms, float rate) noexcept {
    // The graph builder asks the same question without a processor: the same
    // f32 products in the same order give the same answer to the sample.
    const float samples = std::clamp(lookahead_ms, 0.1f, 5.0f) * 0.001f * rate;
    return std::max<std::uint32_t>(saturate_u32(static_cast<double>(samples)), 1);
}

Limiter::Limiter() : stage_(std::make_unique<detail::LimiterStage>(core_size_for(48000), 48000)) {
    const auto& params = find_descriptor("limiter")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    apply_lookahead();
}

Limiter::~Limiter() = default;

void Limiter::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    stage_->prepare(core_size_for(sample_rate_hz), sample_rate_hz);
    // The look-ahead is at least 1 sample, so 0 differs from it at every setting.
    window_ = 0; // force a configure for the new core
    apply_lookahead();
}

void Limiter::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
    }
}

void Limiter::apply_lookahead() noexcept {
    const std::uint64_t window = limiter_lookahead_samples(params_[lookahead], stage_->rate());
    const std::uint64_t extra = on(params_[true_peak]) ? k_true_peak_delay : 0;
    // configure empties the delay lines and sets the followers back to 1, so repeating it with
    // unchanged values would break up the sound at each block.
    if (window != window_ || extra != extra_delay_) {
        window_ = window;
        extra_delay_ = extra;
        stage_->configure(window, extra);
    }
}

void Limiter::process(std::span<float> left, std::span<float> right) noexcept {
    apply_lookahead();
    const float rate = stage_->rate();
    const float release_ms = params_[release];
    const bool automatic = on(params_[auto_release]);
    detail::LimiterStageSettings s;
    s.input_gain = std::pow(10.0f, params_[input] / 20.0f);
    s.ceiling = std::pow(10.0f, params_[ceiling] / 20.0f);
    // With a release of 100 ms, automatic mode mixes followers of 50 and 800 ms equally; otherwise
    // blend 0 leaves the 100 ms one alone in the gain.
    s.release.fast = detail::release_coefficient(automatic ? release_ms / 2.0f : release_ms, rate);
    s.release.slow = detail::release_coefficient(8.0f * release_ms, rate);
    s.release.blend = automatic ? 0.5f : 0.0f;
    s.link = params_[link] / 100.0f;
    s.unity = on(params_[unity]) ? 1.0f / s.input_gain : 1.0f;
    s.true_peak = on(params_[true_peak]);
    s.audition = on(params_[audition]);
    s.compare = on(params_[compare]);
    // The comparison gain comes from both meters' loudness, so they must run for it even without a
    // display.
    s.loudness = display_ || s.compare;
    stage_->process(left, right, s);
}

void Limiter::reset() noexcept {
    stage_->clear();
}

std::uint32_t Limiter::latency() const noexcept {
    // Taken from the parameters, so a set_param counts here before the next process applies it. A
    // window of 240 with true peak on gives 6 + 240 - 1 = 245 samples.
    const std::uint64_t window = limiter_lookahead_samples(params_[lookahead], stage_->rate());
    const std::uint64_t extra = on(params_[true_peak]) ? k_true_peak_delay : 0;
    return static_cast<std::uint32_t>(
        LimiterCore::delay_for(stage_->core().size(), window, extra));
}

void Limiter::read_meters(std::span<float> out) const noexcept {
    stage_->read_meters(out);
}

// A linear factor, updated once per process call; reset leaves it as it is.
float Limiter::compare_gain() const noexcept {
    return stage_->compare_gain();
}

} // namespace orvella::dsp
