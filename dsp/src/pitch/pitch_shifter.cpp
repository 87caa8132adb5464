/*
 * Shifts a stereo signal with two independently tuned voices, each running one PitchCore per
 * channel. The voices are panned, summed, low-passed and written to a wet ring, whose delayed
 * output is mixed with the input and also fed back into the cores on the next frame. The dry path
 * runs through its own ring, so that it lines up with the cores' latency. Most parameters are read
 * once per block, while the tone filter is redesigned only when its parameter or the rate changes.
 */
#include <orvella/dsp/pitch_shifter.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "pitch/sample_ring.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

using enum PitchShifter::Param;

// A 100 ms window plus a fixed margin, 4800 + 976 = 5776 samples at 48 kHz. At any rate the margin
// alone still holds the second head's resting delay of 964 and the two older samples its
// interpolation reads.
std::size_t core_length(float rate) {
    return static_cast<std::size_t>(0.1 * rate) + 976;
}

float voice_ratio(float semitones, float cents) noexcept {
    // Semitones snap to whole steps; cents stay continuous.
    const auto steps = static_cast<float>(round_half_away(static_cast<double>(semitones)));
    // 7 semitones and 50 cents give 2^(7.5 / 12), about 1.54.
    return std::exp2((steps + cents / 100.0f) / 12.0f);
}

} // namespace

PitchShifter::PitchShifter()
    : wet_(std::make_unique<detail::SampleRing[]>(2)),
      dry_(std::make_unique<detail::SampleRing[]>(2)) {
    // Defaults must be in place before prepare, which designs the tone filter from them. They are
    // copied by position, so the descriptor's order has to match Param.
    const auto& params = find_descriptor("pitch")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    prepare(48000, 0);
}

PitchShifter::~PitchShifter() = default;

void PitchShifter::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    const double r = sample_rate_hz;
    for (auto& core : cores_) {
        core = PitchCore(core_length(rate_));
    }
    const auto wet_length = static_cast<std::size_t>(r) + 4;
    // Long enough for the latency of the longest window, 100 ms.
    const auto dry_length =
        static_cast<std::size_t>(0.05 * r + 4.0 + std::min(0.05 * r, 768.0) / 2.0) + 4;
    for (std::size_t c = 0; c < 2; ++c) {
        wet_[c].resize(wet_length);
        dry_[c].resize(dry_length);
    }
    design_tone();
    reset();
}

void PitchShifter::design_tone() noexcept {
    // std::min with the limit first: a NaN takes the limit.
    const float cutoff = std::min(0.45f * rate_, params_[tone]);
    tone_ = Biquad::design(FilterKind::low_pass, cutoff, 0.707, 0.0, rate_);
}

void PitchShifter::set_param(std::size_t index, float value) noexcept {
    if (index >= param_count) {
        return;
    }
    params_[index] = value;
    if (index == tone) {
        design_tone();
    }
}

void PitchShifter::reset() noexcept {
    for (auto& core : cores_) {
        core.reset();
    }
    for (std::size_t c = 0; c < 2; ++c) {
        wet_[c].clear();
        dry_[c].clear();
    }
    feedback_ = {};
    tone_states_ = {};
}

std::uint32_t PitchShifter::latency() const noexcept {
    // The graph builder's formula, in the same f32 order.
    const float half = params_[window] * 0.001f * rate_ * 0.5f;
    // The mean delay of a sweeping head: 4 samples, half the window, and half the largest search
    // offset. A 100 ms window at 48 kHz gives 4 + 2400 + 384 = 2788.
    return round_to_u32(static_cast<double>(std::min(half, 768.0f) * 0.5f + (4.0f + half)));
}

void PitchShifter::process(std::span<float> left, std::span<float> right) noexcept {
    const float ratio_a = voice_ratio(params_[a_semis], params_[a_cents]);
    const float ratio_b = voice_ratio(params_[b_semis], params_[b_cents]);
    const float level_a = params_[a_level] / 100.0f;
    const float level_b = params_[b_level] / 100.0f;
    const float pan_a = params_[a_pan] / 100.0f;
    const float pan_b = params_[b_pan] / 100.0f;
    // A linear pan law without a boost at the centre.
    const std::array<float, 2> gain_a{ level_a * std::min(1.0f - pan_a, 1.0f),
                                       level_a * std::min(1.0f + pan_a, 1.0f) };
    const std::array<float, 2> gain_b{ level_b * std::min(1.0f - pan_b, 1.0f),
                                       level_b * std::min(1.0f + pan_b, 1.0f) };
    const bool voice_a = params_[a_level] > 0.0f;
    const bool voice_b = params_[b_level] > 0.0f;
    const float w = params_[window] * 0.001f * rate_;
    const float fb = params_[feedback] / 100.0f;
    const float d = params_[delay] * 0.001f * rate_;
    const float m = params_[mix] / 100.0f;
    const float g = std::pow(10.0f, params_[output] / 20.0f);
    // Distance 1 in the ring is the sample just written, so a lag of latency() samples is one
    // place further.
    const std::size_t dry_distance = static_cast<std::size_t>(latency()) + 1;

    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        float* io[2] = { &left[i], &right[i] };
        for (std::size_t c = 0; c < 2; ++c) {
            const float x = *io[c];
            const float u = x + fb * feedback_[c];
            // Both voices run on every frame, whatever their levels.
            const float va = cores_[c].process(u, ratio_a, w);
            const float vb = cores_[2 + c].process(u, ratio_b, w);
            // A level of 0 or less, or NaN, drops the voice by the branch, so its gain never
            // enters the sum.
            const float s = (voice_a ? gain_a[c] * va : 0.0f) + (voice_b ? gain_b[c] * vb : 0.0f);
            const auto y = static_cast<float>(tone_.step(tone_states_[c], s));

            auto& wet = wet_[c];
            wet.write(y);
            // Below one sample there is nothing to delay. The upper limit of length - 1 leaves
            // read its older neighbour.
            const float e =
                d >= 1.0f ? wet.read(std::clamp(d, 1.0f, static_cast<float>(wet.length() - 1)))
                          : y;
            // Bounds what goes round the loop, whatever the feedback amount.
            feedback_[c] = std::clamp(e, -2.0f, 2.0f);

            dry_[c].write(x);
            const float dry = dry_[c].at(dry_distance);
            *io[c] = (dry + (e - dry) * m) * g;
        }
    }
}

} // namespace orvella::dsp
